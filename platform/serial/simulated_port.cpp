#include "platform/serial/simulated_port.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/serial/dcb_rules.h"
#include "platform/serial/fresh_port_settings.h"
#include "platform/serial/stalled_output_probe.h"

namespace platform {

// The per-open view of the port: what CreateFileA hands out.
class SimulatedPort::Handle : public SerialBackend, private TimedWriteCalls {
 public:
  explicit Handle(std::shared_ptr<SimulatedPort> port)
      : port_(std::move(port)), openedMs_(TickCountMs()), probe_(*this, {10, 2000}, port_->name_) {
    probe_.SetBaudRate(port_->dcb_.BaudRate);
  }
  ~Handle() override {
    if (!closed_) Close();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool Setup(DWORD in, DWORD out) override {
    if (Gone("SetupComm", {in, out})) return false;
    const bool ok = !port_->setupFails_;
    if (ok) {
      port_->inQueueSize_ = in;
      port_->outQueueSize_ = out;
    } else {
      SetLastError(ERROR_INVALID_PARAMETER, "The queue sizes were refused.");
    }
    port_->Log("SetupComm", {in, out}, ok);
    return ok;
  }

  bool Purge(DWORD flags) override {
    if (Gone("PurgeComm", {flags})) return false;
    // Only what has arrived is dropped; bytes still on their way arrive
    // after the purge, as on a real line.
    if (flags & PURGE_RXCLEAR) {
      auto& input = port_->input_;
      input.erase(input.begin(),
                  input.begin() + static_cast<std::ptrdiff_t>(port_->ReadableCount()));
    }
    if (flags & PURGE_TXCLEAR) port_->heldOut_.clear();
    port_->Log("PurgeComm", {flags}, true);
    return true;
  }

  bool GetState(DCB& dcb) override {
    if (Gone("GetCommState", {})) return false;
    dcb = port_->dcb_;
    port_->Log("GetCommState", {}, true);
    return true;
  }

  bool SetState(const DCB& dcb) override {
    if (Gone("SetCommState", {})) return false;
    if (const std::string broken = BrokenDcbRule(dcb); !broken.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER, broken);
      port_->Log("SetCommState", {dcb.BaudRate}, false);
      return false;
    }
    port_->dcb_ = dcb;
    port_->statesWritten_.push_back(dcb);
    probe_.SetBaudRate(dcb.BaudRate);
    port_->FollowLineSettings();
    port_->Log("SetCommState", {dcb.BaudRate}, true);
    return true;
  }

  bool Escape(DWORD function) override {
    if (Gone("EscapeCommFunction", {function})) return false;
    bool ok = true;
    switch (function) {
      case SETDTR:
        port_->dtr_ = true;
        break;
      case CLRDTR:
        port_->dtr_ = false;
        break;
      case SETRTS:
        port_->rts_ = true;
        break;
      case CLRRTS:
        port_->rts_ = false;
        break;
      case SETXON:
      case SETXOFF:
      case SETBREAK:
      case CLRBREAK:
        break;
      default:
        ok = false;
        SetLastError(ERROR_INVALID_PARAMETER, "Unknown escape function.");
    }
    port_->Log("EscapeCommFunction", {function}, ok);
    return ok;
  }

  bool ClearError(DWORD& errors, COMSTAT& stat) override {
    if (Gone("ClearCommError", {})) return false;
    errors = port_->errors_;
    port_->errors_ = 0;
    stat = COMSTAT{};
    stat.cbInQue = static_cast<DWORD>(port_->ReadableCount());
    if (port_->OutputHeld() && !port_->likeWindows_) {
      stat.fCtsHold = 1;
      stat.cbOutQue = 1;
    }
    port_->Log("ClearCommError", {errors, stat.cbInQue}, true);
    return true;
  }

  bool GetModemStatus(DWORD& status) override {
    if (Gone("GetCommModemStatus", {})) return false;
    if (port_->modemFails_) {
      SetLastError(ERROR_BAD_COMMAND, "The device has no modem lines.");
      port_->Log("GetCommModemStatus", {}, false);
      return false;
    }
    status = port_->modem_;
    port_->Log("GetCommModemStatus", {status}, true);
    return true;
  }

  bool Read(void* buffer, DWORD count, DWORD& got) override {
    got = 0;
    if (Gone("ReadFile", {count})) return false;
    if (port_->readFails_) {
      SetLastError(ERROR_GEN_FAILURE, "The read failed.");
      port_->Log("ReadFile", {count}, false);
      return false;
    }
    auto& input = port_->input_;
    const std::size_t n = std::min<std::size_t>(count, port_->ReadableCount());
    auto* out = static_cast<BYTE*>(buffer);
    for (std::size_t i = 0; i < n; ++i) out[i] = input[i].byte;
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
    got = static_cast<DWORD>(n);
    port_->Log("ReadFile", {count}, true,
               port_->KeepsCalls() ? std::vector<BYTE>(out, out + n) : std::vector<BYTE>{});
    return true;
  }

  // A write refused before the line is looked at: the device gone, or
  // writes made to fail.
  bool WriteRefused(DWORD count, const std::vector<BYTE>& bytes) {
    if (Gone("WriteFile", {count})) return true;
    if (!port_->writeFails_) return false;
    SetLastError(ERROR_GEN_FAILURE, "The write failed.");
    port_->Log("WriteFile", {count}, false, bytes);
    return true;
  }

  bool Write(const void* buffer, DWORD count, DWORD& written) override {
    if (port_->likeWindows_) return probe_.Write(buffer, count, written);
    written = 0;
    const auto* p = static_cast<const BYTE*>(buffer);
    std::vector<BYTE> bytes(p, p + count);
    if (WriteRefused(count, bytes)) return false;
    if (port_->OutputHeld() && count > 0) {
      Sleep(port_->holdTimeoutMs_);
      SetLastError(ERROR_COUNTER_TIMEOUT, "The write timed out, the line takes no data.");
      port_->Log("WriteFile", {count}, false, bytes);
      return false;
    }
    written = count;
    port_->written_.insert(port_->written_.end(), bytes.begin(), bytes.end());
    port_->Log("WriteFile", {count}, true, bytes);
    if (port_->far_ != nullptr && !bytes.empty()) {
      port_->far_->Received(*port_, bytes, TickCountMs());
    }
    return true;
  }

  bool ShowsOutputDrain() const override { return !port_->likeWindows_; }

  bool ArmWake(std::function<void()> wake) override {
    if (closed_) return false;
    if (UnpluggedSinceOpen()) return false;
    return port_->ArmWake(std::move(wake));
  }
  void DisarmWake() override { port_->DisarmWake(); }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    port_->open_ = false;
    // The driver drops the modem lines when the port is released, and the
    // port gets back the settings it had before this open.
    port_->dtr_ = false;
    port_->rts_ = false;
    port_->dcb_ = port_->foundAtOpen_;
    port_->Log("CloseHandle", {}, true);
  }

 private:
  // The clock is read only when an unplug is to come: every call asks.
  bool UnpluggedSinceOpen() const {
    return port_->unplugAtMs_ != UINT64_MAX && openedMs_ < port_->unplugAtMs_ &&
           TickCountMs() >= port_->unplugAtMs_;
  }

  // Gone for good once the device was unplugged after this handle was opened;
  // refused once this handle was closed.
  // The arguments are recorded only for a call that fails here.
  bool Gone(const char* call, std::initializer_list<DWORD> args) {
    if (closed_) {
      SetLastError(ERROR_INVALID_HANDLE, "The handle is invalid.");
      return true;
    }
    if (UnpluggedSinceOpen()) {
      SetLastError(ERROR_DEVICE_REMOVED, "Input/output error");
      port_->Log(call, args, false);
      return true;
    }
    return port_->Gone(call, args);
  }

  // --- the writes of a Windows port ---
  bool SetWriteTimeout(DWORD perByteMs, DWORD constantMs) override {
    if (Gone("SetCommTimeouts", {perByteMs, constantMs})) return false;
    timeout_ = {perByteMs, constantMs};
    port_->Log("SetCommTimeouts", {perByteMs, constantMs}, true);
    return true;
  }

  bool WriteBytes(const void* buffer, DWORD count, DWORD& written) override {
    written = 0;
    const auto* p = static_cast<const BYTE*>(buffer);
    std::vector<BYTE> bytes(p, p + count);
    if (WriteRefused(count, bytes)) return false;
    if (port_->OutputHeld()) {
      const DWORD taken = std::min(count, port_->heldRoom_);
      port_->heldRoom_ -= taken;
      port_->heldOut_.insert(port_->heldOut_.end(), bytes.begin(), bytes.begin() + taken);
      if (taken < count) Sleep(timeout_.perByteMs * count + timeout_.constantMs);
      written = taken;
      port_->Log("WriteFile", {count, taken}, true, bytes);
      return true;
    }
    // The line was let go: what the driver held goes out first.
    bytes.insert(bytes.begin(), port_->heldOut_.begin(), port_->heldOut_.end());
    port_->heldOut_.clear();
    written = count;
    port_->written_.insert(port_->written_.end(), bytes.begin(), bytes.end());
    port_->Log("WriteFile", {count, count}, true, bytes);
    if (port_->far_ != nullptr) port_->far_->Received(*port_, bytes, TickCountMs());
    return true;
  }

  bool DropOutput() override { return Purge(PURGE_TXABORT | PURGE_TXCLEAR); }

  std::shared_ptr<SimulatedPort> port_;
  std::uint64_t openedMs_;
  bool closed_ = false;
  WriteTimeout timeout_{10, 2000};
  StalledOutputProbe probe_;
};

std::shared_ptr<SimulatedPort> SimulatedPort::Create() {
  return std::shared_ptr<SimulatedPort>(new SimulatedPort());
}

void SimulatedPort::RegisterAs(const std::string& name) {
  name_ = name;
  std::weak_ptr<SimulatedPort> weak = shared_from_this();
  RegisterDevice(name, [weak]() -> std::unique_ptr<SerialBackend> {
    auto port = weak.lock();
    if (!port) {
      SetLastError(ERROR_FILE_NOT_FOUND, "No such device.");
      return nullptr;
    }
    return port->Open();
  });
}

void SimulatedPort::Unregister() {
  if (!name_.empty()) UnregisterDevice(name_);
  name_.clear();
}

bool SimulatedPort::OutputHeld() const {
  const std::uint64_t now = TickCountMs();
  return outputHeld_ || (now >= holdFromMs_ && now < holdUntilMs_);
}

std::unique_ptr<SerialBackend> SimulatedPort::Open() {
  const std::uint64_t now = TickCountMs();
  const bool unplugged = now >= unplugAtMs_ && now < replugAtMs_;
  if (openFailure_ != 0 || vanished_ || unplugged) {
    const DWORD error = vanished_ || unplugged ? ERROR_FILE_NOT_FOUND : openFailure_;
    SetLastError(error, error == ERROR_ACCESS_DENIED       ? "Permission denied"
                        : error == ERROR_SHARING_VIOLATION ? "Device or resource busy"
                                                           : "No such file or directory");
    Log("CreateFileA", {error}, false);
    return nullptr;
  }
  if (open_) {
    // Windows answers a second open of a port with "access denied".
    SetLastError(ERROR_ACCESS_DENIED, "Device or resource busy");
    Log("CreateFileA", {ERROR_ACCESS_DENIED}, false);
    return nullptr;
  }
  open_ = true;
  // As the real backends do, an open clears what the last user left in the
  // way (flow control, odd framing); the rate stays.
  foundAtOpen_ = dcb_;
  if (!reportAtOpen_) dcb_ = FreshPortSettings(dcb_);
  reportAtOpen_ = false;
  FollowLineSettings();
  Log("CreateFileA", {}, true);
  if (far_ != nullptr) far_->Opened(*this, TickCountMs());
  return std::make_unique<Handle>(shared_from_this());
}

void SimulatedPort::Deliver(const std::vector<BYTE>& bytes, std::uint64_t dueMs) {
  // The line carries bytes in the order they are sent: bytes due earlier than
  // some already queued go before those, after everything due by then.
  auto at = std::upper_bound(input_.begin(), input_.end(), dueMs,
                             [](std::uint64_t due, const Pending& p) { return due < p.due; });
  if (at == input_.end()) {
    // Nearly always: bytes due after all that wait go at the end, in one go.
    const std::size_t before = input_.size();
    input_.resize(before + bytes.size());
    auto slot = input_.begin() + static_cast<std::ptrdiff_t>(before);
    for (BYTE b : bytes) *slot++ = {b, dueMs};
  } else {
    for (BYTE b : bytes) at = std::next(input_.insert(at, {b, dueMs}));
  }
  if (!bytes.empty()) ScheduleWake(input_.front().due);
}

void SimulatedPort::RaiseErrors(DWORD flags) {
  errors_ |= flags;
  if (flags != 0) ScheduleWake(TickCountMs());
}

void SimulatedPort::Vanish() {
  vanished_ = true;
  ScheduleWake(TickCountMs());
}

bool SimulatedPort::ArmWake(std::function<void()> wake) {
  DisarmWake();
  const ReadinessHooks& loop = Readiness();
  if (!loop.callAt || !loop.cancel || vanished_ || errors_ != 0 || ReadableCount() > 0) {
    return false;
  }
  wake_ = std::move(wake);
  if (!input_.empty()) ScheduleWake(input_.front().due);
  // An unplug to come is something the poll will see.
  if (unplugAtMs_ != UINT64_MAX && unplugAtMs_ > TickCountMs()) ScheduleWake(unplugAtMs_);
  return true;
}

void SimulatedPort::DisarmWake() {
  if (wakeToken_ != 0 && Readiness().cancel) Readiness().cancel(wakeToken_);
  wakeToken_ = 0;
  wake_ = nullptr;
}

void SimulatedPort::ScheduleWake(std::uint64_t atMs) {
  if (!wake_) return;
  // An earlier moment replaces a later one; a later one changes nothing.
  if (wakeToken_ != 0 && wakeAt_ <= atMs) return;
  if (wakeToken_ != 0 && Readiness().cancel) Readiness().cancel(wakeToken_);
  if (!Readiness().callAt) return;
  wakeAt_ = atMs;
  wakeToken_ = Readiness().callAt(atMs, [this] {
    wakeToken_ = 0;
    std::function<void()> wake = std::move(wake_);
    wake_ = nullptr;
    if (wake) wake();
  });
}

void SimulatedPort::Deliver(const std::string& bytes, std::uint64_t dueMs) {
  Deliver(std::vector<BYTE>(bytes.begin(), bytes.end()), dueMs);
}

std::size_t SimulatedPort::ReadableCount() const {
  // Bytes arrive in order: a byte is readable only when it and all before it are due.
  if (input_.empty()) return 0;
  const std::uint64_t now = TickCountMs();
  if (input_.back().due <= now) return input_.size();
  std::size_t n = 0;
  for (const Pending& p : input_) {
    if (p.due > now) break;
    ++n;
  }
  return n;
}

std::size_t SimulatedPort::PendingCount() const {
  return input_.size();
}

std::size_t SimulatedPort::CountCalls(const std::string& name) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

void SimulatedPort::FollowLineSettings() {
  // Enabled and handshake lines are raised (the queue always has room and
  // nothing waits to be sent); toggled RTS rests low. A port keeps its
  // settings between opens, so an open raises what they enable.
  dtr_ = dcb_.fDtrControl == DTR_CONTROL_ENABLE || dcb_.fDtrControl == DTR_CONTROL_HANDSHAKE;
  rts_ = dcb_.fRtsControl == RTS_CONTROL_ENABLE || dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE;
}

void SimulatedPort::SetCallLimit(std::size_t limit) {
  callLimit_ = limit;
  while (calls_.size() > callLimit_) {
    calls_.pop_front();
    ++droppedCalls_;
  }
}

void SimulatedPort::Log(const char* name, std::initializer_list<DWORD> args, bool result,
                        std::vector<BYTE> bytes) {
  // A record that keeps no call (a benchmark's port) only counts them.
  if (!KeepsCalls()) {
    ++droppedCalls_;
    return;
  }
  calls_.push_back({name, std::vector<DWORD>(args), std::move(bytes), result, TickCountMs()});
  SetCallLimit(callLimit_);
}

bool SimulatedPort::Gone(const char* call, std::initializer_list<DWORD> args) {
  if (!vanished_) return false;
  SetLastError(ERROR_DEVICE_REMOVED, "Input/output error");
  Log(call, args, false);
  return true;
}

}  // namespace platform
