// Windows: real ports are the system's own. Our comm calls translate their
// structures to the system's and report its error codes and texts. Our comm
// API's constants have names of their own, so the system header may come
// first; below, INVALID_HANDLE_VALUE and the like are the system's.
#include <windows.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "platform/serial/com_name.h"
#include "platform/serial/comm_api.h"
#include "platform/serial/dcb_rules.h"
#include "platform/serial/fresh_port_settings.h"
#include "platform/serial/serial_backend.h"
#include "platform/serial/stalled_output_probe.h"

namespace platform {
namespace {

// The system's text for an error code, without its line break.
std::string SystemText(::DWORD code) {
  char* text = nullptr;
  const ::DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n > 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  if (out.empty()) out = "error " + std::to_string(code);
  return out;
}

// Keeps the system's last error as ours, with the device's name in front.
bool Fail(const std::string& device) {
  const ::DWORD code = ::GetLastError();
  SetLastError(static_cast<DWORD>(code), device + ": " + SystemText(code));
  return false;
}

::DCB ToSystem(const DCB& d) {
  ::DCB s{};
  s.DCBlength = sizeof(::DCB);
  s.BaudRate = d.BaudRate;
  s.fBinary = d.fBinary & 1u;
  s.fParity = d.fParity & 1u;
  s.fOutxCtsFlow = d.fOutxCtsFlow & 1u;
  s.fOutxDsrFlow = d.fOutxDsrFlow & 1u;
  s.fDtrControl = d.fDtrControl & 3u;
  s.fDsrSensitivity = d.fDsrSensitivity & 1u;
  s.fTXContinueOnXoff = d.fTXContinueOnXoff & 1u;
  s.fOutX = d.fOutX & 1u;
  s.fInX = d.fInX & 1u;
  s.fErrorChar = d.fErrorChar & 1u;
  s.fNull = d.fNull & 1u;
  s.fRtsControl = d.fRtsControl & 3u;
  s.fAbortOnError = d.fAbortOnError & 1u;
  s.XonLim = d.XonLim;
  s.XoffLim = d.XoffLim;
  s.ByteSize = d.ByteSize;
  s.Parity = d.Parity;
  s.StopBits = d.StopBits;
  s.XonChar = d.XonChar;
  s.XoffChar = d.XoffChar;
  s.ErrorChar = d.ErrorChar;
  s.EofChar = d.EofChar;
  s.EvtChar = d.EvtChar;
  return s;
}

DCB FromSystem(const ::DCB& s) {
  DCB d;
  d.DCBlength = sizeof(DCB);
  d.BaudRate = static_cast<DWORD>(s.BaudRate);
  d.fBinary = s.fBinary;
  d.fParity = s.fParity;
  d.fOutxCtsFlow = s.fOutxCtsFlow;
  d.fOutxDsrFlow = s.fOutxDsrFlow;
  d.fDtrControl = s.fDtrControl;
  d.fDsrSensitivity = s.fDsrSensitivity;
  d.fTXContinueOnXoff = s.fTXContinueOnXoff;
  d.fOutX = s.fOutX;
  d.fInX = s.fInX;
  d.fErrorChar = s.fErrorChar;
  d.fNull = s.fNull;
  d.fRtsControl = s.fRtsControl;
  d.fAbortOnError = s.fAbortOnError;
  d.XonLim = s.XonLim;
  d.XoffLim = s.XoffLim;
  d.ByteSize = s.ByteSize;
  d.Parity = s.Parity;
  d.StopBits = s.StopBits;
  d.XonChar = s.XonChar;
  d.XoffChar = s.XoffChar;
  d.ErrorChar = s.ErrorChar;
  d.EofChar = s.EofChar;
  d.EvtChar = s.EvtChar;
  return d;
}

// The ports this program holds, by normalised name. Windows refuses a second
// open of a port with ERROR_ACCESS_DENIED; Wine lets it through, so the
// refusal is made here as well, for this program's own handles.
std::set<std::string>& HeldPorts() {
  static std::set<std::string> held;
  return held;
}

// The system's write calls on one handle, for the probe of a stalled line.
class SystemWrites final : public TimedWriteCalls {
 public:
  SystemWrites(::HANDLE handle, const std::string& name) : handle_(handle), name_(name) {}

  bool SetWriteTimeout(DWORD perByteMs, DWORD constantMs) override {
    ::COMMTIMEOUTS t{};
    if (::GetCommTimeouts(handle_, &t) == 0) return false;
    t.WriteTotalTimeoutMultiplier = perByteMs;
    t.WriteTotalTimeoutConstant = constantMs;
    return ::SetCommTimeouts(handle_, &t) != 0;
  }

  bool WriteBytes(const void* buffer, DWORD count, DWORD& written) override {
    ::DWORD n = 0;
    const bool ok = ::WriteFile(handle_, buffer, count, &n, nullptr) != 0;
    written = static_cast<DWORD>(n);
    return ok || Fail(name_);
  }

  bool DropOutput() override { return ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR) != 0; }

 private:
  ::HANDLE handle_;
  const std::string& name_;
};

WriteTimeout FullWriteTimeout() {
  const PortTimeouts t = BoundedTimeouts();
  return {t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
}

class Win32SerialPort final : public SerialBackend {
 public:
  // `original`: the settings the port had before this program changed any,
  // put back at close.
  Win32SerialPort(::HANDLE handle, std::string name, const ::DCB& original)
      : handle_(handle),
        name_(std::move(name)),
        key_(NormalizeDeviceName(name_)),
        original_(original),
        writes_(handle, name_),
        probe_(writes_, FullWriteTimeout(), name_) {
    probe_.SetBaudRate(static_cast<DWORD>(original.BaudRate));
    HeldPorts().insert(key_);
  }
  ~Win32SerialPort() override { Close(); }
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool Setup(DWORD inQueue, DWORD outQueue) override {
    if (!Alive()) return false;
    return ::SetupComm(handle_, inQueue, outQueue) != 0 || Fail(name_);
  }

  bool Purge(DWORD flags) override {
    if (!Alive()) return false;
    return ::PurgeComm(handle_, flags) != 0 || Fail(name_);
  }

  bool GetState(DCB& dcb) override {
    if (!Alive()) return false;
    ::DCB s{};
    s.DCBlength = sizeof(::DCB);
    if (::GetCommState(handle_, &s) == 0) return Fail(name_);
    dcb = FromSystem(s);
    return true;
  }

  bool SetState(const DCB& dcb) override {
    if (!Alive()) return false;
    const std::string broken = BrokenDcbRule(dcb);
    if (!broken.empty()) {
      SetLastError(ErrorInvalidParameter, name_ + ": " + broken);
      return false;
    }
    ::DCB s = ToSystem(dcb);
    if (::SetCommState(handle_, &s) == 0) return Fail(name_);
    probe_.SetBaudRate(dcb.BaudRate);
    return true;
  }

  bool Escape(DWORD function) override {
    if (!Alive()) return false;
    return ::EscapeCommFunction(handle_, function) != 0 || Fail(name_);
  }

  bool ClearError(DWORD& errors, COMSTAT& stat) override {
    errors = 0;
    stat = COMSTAT{};
    if (!Alive()) return false;
    ::DWORD e = 0;
    ::COMSTAT s{};
    if (::ClearCommError(handle_, &e, &s) == 0) return Fail(name_);
    errors = static_cast<DWORD>(e);
    stat.fCtsHold = s.fCtsHold;
    stat.fDsrHold = s.fDsrHold;
    stat.fRlsdHold = s.fRlsdHold;
    stat.fXoffHold = s.fXoffHold;
    stat.fXoffSent = s.fXoffSent;
    stat.fEof = s.fEof;
    stat.fTxim = s.fTxim;
    stat.cbInQue = static_cast<DWORD>(s.cbInQue);
    stat.cbOutQue = static_cast<DWORD>(s.cbOutQue);
    return true;
  }

  bool GetModemStatus(DWORD& status) override {
    status = 0;
    if (!Alive()) return false;
    ::DWORD s = 0;
    if (::GetCommModemStatus(handle_, &s) == 0) return Fail(name_);
    status = static_cast<DWORD>(s);
    return true;
  }

  bool Read(void* buffer, DWORD count, DWORD& got) override {
    got = 0;
    if (!Alive()) return false;
    ::DWORD n = 0;
    const bool ok = ::ReadFile(handle_, buffer, count, &n, nullptr) != 0;
    got = static_cast<DWORD>(n);
    return ok || Fail(name_);
  }

  // A write that the time-out cut short fails (WriteFile itself reports
  // success with fewer bytes), and the component takes the line for stalled,
  // as it does for the same time-out on POSIX. From then on each write probes
  // the line with a short time-out, until one goes through whole.
  bool Write(const void* buffer, DWORD count, DWORD& written) override {
    written = 0;
    if (!Alive()) return false;
    return probe_.Write(buffer, count, written);
  }

  // The transmit queue reads empty after a write that its time-out ended,
  // held line or not.
  bool ShowsOutputDrain() const override { return false; }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // Output still held (flow control, a stopped peer) is dropped, not
    // waited for; then the port gets back the settings it had. On a device
    // that has gone these fail, and nothing is lost by that.
    ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    ::SetCommState(handle_, &original_);
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    HeldPorts().erase(key_);
  }

 private:
  // After Close the system handle is gone; the value must not reach the
  // system, where it might name another object by then.
  bool Alive() {
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    SetLastError(ErrorInvalidHandle, name_ + ": the port is closed");
    return false;
  }

  ::HANDLE handle_;
  std::string name_;
  std::string key_;
  ::DCB original_;
  SystemWrites writes_;
  StalledOutputProbe probe_;
};

// Brings a port just opened, whose settings are `reported`, to a fresh
// port's settings and gives it bounded time-outs, whatever the last program
// left in the driver. False with the system's error kept.
bool StartFresh(::HANDLE h, const ::DCB& reported) {
  ::DCB fresh = ToSystem(FreshPortSettings(FromSystem(reported)));
  if (::SetCommState(h, &fresh) == 0) return false;
  const PortTimeouts t = BoundedTimeouts();
  ::COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = t.ReadIntervalTimeout;
  timeouts.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutMultiplier;
  timeouts.ReadTotalTimeoutConstant = t.ReadTotalTimeoutConstant;
  timeouts.WriteTotalTimeoutMultiplier = t.WriteTotalTimeoutMultiplier;
  timeouts.WriteTotalTimeoutConstant = t.WriteTotalTimeoutConstant;
  return ::SetCommTimeouts(h, &timeouts) != 0;
}

}  // namespace

std::unique_ptr<SerialBackend> OpenSystemDevice(const std::string& name) {
  if (HeldPorts().count(NormalizeDeviceName(name)) != 0) {
    SetLastError(ErrorAccessDenied, name + ": " + SystemText(ErrorAccessDenied));
    return nullptr;
  }
  // COM ports need the device namespace from COM10 on; the system accepts it
  // for every number.
  const std::string path = ComPortDigits(name).empty() ? name : "\\\\.\\" + name;
  ::HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail(name);
    return nullptr;
  }
  // What the port has now is what closing puts back, so it is read before
  // anything is changed.
  ::DCB original{};
  original.DCBlength = sizeof(::DCB);
  if (::GetCommState(h, &original) == 0 || !StartFresh(h, original)) {
    Fail(name);
    ::CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32SerialPort>(h, name, original);
}

}  // namespace platform
