// A serial port that exists only in memory. A test registers it under a
// device name ("COM3"); CreateFileA of that name then opens it. The test sets
// its modem lines and error flags, queues bytes for the near side to read
// (each due at a time on the platform clock, so replies arrive in virtual
// time), reads what the near side wrote, and sees the calls that were made
// (the latest ones: the record drops its oldest calls beyond a limit, so a
// long run does not grow it without end).
// A far side (a scripted or simulated device) can be attached to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/comm_api_names.h"
#include "platform/serial/readiness.h"
#include "platform/serial/serial_backend.h"

namespace platform {

class SimulatedPort;

// The device at the far end of the line.
class FarSide {
 public:
  virtual ~FarSide() = default;
  // The near side wrote these bytes at the given tick; the device answers
  // with port.Deliver(...).
  virtual void Received(SimulatedPort& port, const std::vector<BYTE>& bytes,
                        std::uint64_t nowMs) = 0;
  // The near side opened the port at the given tick.
  virtual void Opened(SimulatedPort& port, std::uint64_t nowMs) {
    (void)port;
    (void)nowMs;
  }
};

class SimulatedPort : public std::enable_shared_from_this<SimulatedPort> {
 public:
  struct Call {
    std::string name;
    std::vector<DWORD> args;  // the call's numeric arguments, in order
    std::vector<BYTE> bytes;  // bytes written (WriteFile) or read (ReadFile)
    bool result = false;
    std::uint64_t atMs = 0;  // the platform tick when the call was made
  };

  using CallRecord = std::deque<Call>;
  static constexpr std::size_t kDefaultCallLimit = 65536;

  static std::shared_ptr<SimulatedPort> Create();

  // CreateFileA(name) opens this port from now on; the port is exclusive.
  void RegisterAs(const std::string& name);
  void Unregister();
  // Opens the port as CreateFileA does, without a comm-API handle: the
  // device itself, for tests of the device contract.
  std::unique_ptr<SerialBackend> Open();

  // --- the line, as a test drives it ---
  // Bytes that become readable once the platform tick reaches dueMs. They
  // queue behind every byte due by then and ahead of any due later.
  void Deliver(const std::vector<BYTE>& bytes, std::uint64_t dueMs = 0);
  void Deliver(const std::string& bytes, std::uint64_t dueMs = 0);
  std::size_t ReadableCount() const;  // bytes due by now
  std::size_t PendingCount() const;   // all bytes queued, due or not
  const std::vector<BYTE>& Written() const { return written_; }
  void ClearWritten() { written_.clear(); }
  void SetModemStatus(DWORD bits) { modem_ = bits; }
  // Error flags are added up until the next ClearCommError returns them.
  void RaiseErrors(DWORD flags);
  void Attach(FarSide* device) { far_ = device; }

  // --- failures a test can force ---
  void SetOpenFailure(DWORD error) { openFailure_ = error; }
  void SetSetupFails(bool fails) { setupFails_ = fails; }
  void SetWriteFails(bool fails) { writeFails_ = fails; }
  void SetReadFails(bool fails) { readFails_ = fails; }
  void SetModemStatusFails(bool fails) { modemFails_ = fails; }
  // The line holds output back (flow control, a peer that stopped reading):
  // each WriteFile waits `timeoutMs` on the platform clock (virtual in tests),
  // as a port's write time-out does, then fails with ERROR_COUNTER_TIMEOUT,
  // and ClearCommError reports output waiting. Off again, the line drains.
  void HoldOutput(bool held, DWORD timeoutMs = 2000) {
    outputHeld_ = held;
    holdTimeoutMs_ = timeoutMs;
  }
  // The same, between two moments on the platform clock.
  void HoldOutputBetween(std::uint64_t fromMs, std::uint64_t untilMs, DWORD timeoutMs = 2000) {
    holdFromMs_ = fromMs;
    holdUntilMs_ = untilMs;
    holdTimeoutMs_ = timeoutMs;
  }
  // Writes as a Windows port makes them: ClearCommError shows no held
  // output (the queue of a write cut short reads empty), a held line takes
  // up to `roomBytes` more bytes into the driver before it holds (dropped
  // by a purge, sent once the line is let go), and a write waits its total
  // time-out (SetCommTimeouts: 10 ms per byte plus 2000 ms at first) on the
  // platform clock. After a write cut short the line is probed, as the
  // Win32 backend does (stalled_output_probe.h).
  void WriteLikeWindows(DWORD roomBytes = 0) {
    likeWindows_ = true;
    heldRoom_ = roomBytes;
  }
  // What the driver holds of the output, not yet on the line.
  const std::vector<BYTE>& HeldOutput() const { return heldOut_; }
  // The device is unplugged at `atMs` (a handle open then fails from then on)
  // and can be opened again from `backMs`, as a device plugged back.
  void UnplugBetween(std::uint64_t atMs, std::uint64_t backMs) {
    unplugAtMs_ = atMs;
    replugAtMs_ = backMs;
    ScheduleWake(atMs);
  }
  // The device went away: every call on an open handle fails from now on.
  void Vanish();
  void Reappear() { vanished_ = false; }

  // --- what was done to it ---
  const CallRecord& Calls() const { return calls_; }
  void ClearCalls() {
    calls_.clear();
    droppedCalls_ = 0;
  }
  // How many calls the record keeps; the oldest go first. With 0 it keeps
  // none and costs the calls nothing (a benchmark measures the near side).
  void SetCallLimit(std::size_t limit);
  // Calls dropped from the record since it was last cleared.
  std::size_t DroppedCalls() const { return droppedCalls_; }
  std::size_t CountCalls(const std::string& name) const;
  const std::vector<DCB>& StatesWritten() const { return statesWritten_; }
  const DCB& State() const { return dcb_; }
  // What the driver reports from now on. Set while the port is closed, it
  // is what the next open finds, in place of the fresh start that an open
  // otherwise makes of what the last user left.
  void SetState(const DCB& dcb) {
    dcb_ = dcb;
    reportAtOpen_ = !open_;
  }
  // What another program left in the driver: the next open starts fresh from
  // it and puts it back at close, as the real backends do.
  void LeaveState(const DCB& dcb) { dcb_ = dcb; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  bool IsOpen() const { return open_; }
  DWORD InQueueSize() const { return inQueueSize_; }
  // A resting poll waits on the port: it is woken when bytes become due, an
  // error is raised or the device vanishes (through the loop's callAt).
  bool WakeArmed() const { return wake_ != nullptr; }
  DWORD OutQueueSize() const { return outQueueSize_; }

 private:
  class Handle;
  friend class Handle;
  SimulatedPort() = default;
  void Log(const char* name, std::initializer_list<DWORD> args, bool result,
           std::vector<BYTE> bytes = {});
  bool KeepsCalls() const { return callLimit_ > 0; }
  bool Gone(const char* call, std::initializer_list<DWORD> args);
  bool ArmWake(std::function<void()> wake);
  void DisarmWake();
  // Schedules the armed wake for the moment something can be seen.
  void ScheduleWake(std::uint64_t atMs);

  struct Pending {
    BYTE byte;
    std::uint64_t due;
  };
  std::deque<Pending> input_;
  std::vector<BYTE> written_;
  CallRecord calls_;
  std::size_t callLimit_ = kDefaultCallLimit;
  std::size_t droppedCalls_ = 0;
  std::vector<DCB> statesWritten_;
  DCB dcb_{};
  DCB foundAtOpen_{};  // put back at close
  std::string name_;
  FarSide* far_ = nullptr;
  DWORD modem_ = 0;
  DWORD errors_ = 0;
  DWORD openFailure_ = 0;
  DWORD inQueueSize_ = 0;
  DWORD outQueueSize_ = 0;
  bool setupFails_ = false;
  bool writeFails_ = false;
  bool readFails_ = false;
  bool modemFails_ = false;
  bool vanished_ = false;
  bool outputHeld_ = false;
  std::uint64_t holdFromMs_ = 0;
  std::uint64_t holdUntilMs_ = 0;
  std::uint64_t unplugAtMs_ = UINT64_MAX;
  std::uint64_t replugAtMs_ = UINT64_MAX;
  bool OutputHeld() const;
  // DTR and RTS as a driver sets them from the line settings.
  void FollowLineSettings();
  DWORD holdTimeoutMs_ = 2000;
  bool likeWindows_ = false;
  DWORD heldRoom_ = 0;
  std::vector<BYTE> heldOut_;
  bool open_ = false;
  bool reportAtOpen_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  std::function<void()> wake_;
  WakeToken wakeToken_ = 0;
  std::uint64_t wakeAt_ = 0;
};

}  // namespace platform
