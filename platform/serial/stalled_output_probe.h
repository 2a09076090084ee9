// Writes on a port whose driver cannot show that a held line drained. On
// Windows a write that its time-out cut short leaves nothing pending, so the
// transmit queue reads empty while the peer still takes nothing; only a write
// can tell. After such a write the line is probed: each later write gets a
// short time-out (the bytes' time at the line's rate, plus a little), so a
// driver with room takes it at once and a held line costs the caller a few
// milliseconds, not the full time-out again. A write that goes through whole
// ends the probing and brings the full time-out back.
#pragma once

#include <string>

#include "platform/serial/comm_api.h"

namespace platform {

// The comm calls a write makes; the Win32 backend gives the system's, tests
// give a line of their own.
class TimedWriteCalls {
 public:
  virtual ~TimedWriteCalls() = default;
  // Sets the total write time-out: `perByteMs` for each byte plus `constantMs`.
  virtual bool SetWriteTimeout(DWORD perByteMs, DWORD constantMs) = 0;
  // One synchronous write; false (with the last error set) when it failed
  // outright. A write that its time-out ended returns true with fewer bytes.
  virtual bool WriteBytes(const void* buffer, DWORD count, DWORD& written) = 0;
  // Drops what the driver still holds of the output.
  virtual bool DropOutput() = 0;
};

// The time-outs of a write, in milliseconds.
struct WriteTimeout {
  DWORD perByteMs = 0;
  DWORD constantMs = 0;
};

// The probe's time-out at `baudRate` bit/s: a byte's time at that rate (12
// bits: start, 8 data, parity, 2 stop bits), rounded up, per byte, plus 10 ms.
WriteTimeout ProbeTimeout(DWORD baudRate);

class StalledOutputProbe {
 public:
  // `full`: the time-out in force while the line takes output.
  StalledOutputProbe(TimedWriteCalls& calls, WriteTimeout full, std::string device)
      : calls_(calls), full_(full), device_(std::move(device)) {}

  // The rate in use, for the probe's time-out.
  void SetBaudRate(DWORD baudRate) { baudRate_ = baudRate; }

  // A write as SerialBackend::Write: false with ERROR_COUNTER_TIMEOUT when its
  // time-out cut it short. Bytes that such a write left half sent are
  // dropped, so that the device never gets half a frame ahead of the next.
  bool Write(const void* buffer, DWORD count, DWORD& written);

  // The last write was cut short: the next is a probe.
  bool Probing() const { return probing_; }

 private:
  TimedWriteCalls& calls_;
  WriteTimeout full_;
  std::string device_;
  DWORD baudRate_ = 9600;
  bool probing_ = false;
};

}  // namespace platform
