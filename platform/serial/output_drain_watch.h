// Whether output the driver has taken is still leaving the line. A write on
// POSIX succeeds as soon as the kernel has queued the bytes, so a real UART
// with CTS held, or a peer that stopped reading behind a large queue, shows
// up only as a transmit queue that does not get shorter. Pure: the caller
// gives the queue's length and the time it was seen.
#pragma once

#include <cstdint>

namespace platform {

class OutputDrainWatch {
 public:
  // The driver reports `queued` bytes not yet sent, at `nowMs`.
  void Seen(std::int64_t queued, std::int64_t nowMs) {
    if (queued <= 0) {
      *this = OutputDrainWatch();
      return;
    }
    // Fewer bytes than were known to be waiting: some went out.
    if (!waiting_ || queued < expected_) sinceMs_ = nowMs;
    waiting_ = true;
    expected_ = queued;
  }

  // `count` more bytes were handed to the driver at `nowMs`.
  void Wrote(std::int64_t count, std::int64_t nowMs) {
    if (count <= 0) return;
    if (!waiting_) sinceMs_ = nowMs;
    waiting_ = true;
    expected_ += count;
  }

  // The queue was emptied (flushed, or the port closed).
  void Emptied() { *this = OutputDrainWatch(); }

  // Output has waited for `limitMs` or longer without a byte leaving.
  bool Stalled(std::int64_t nowMs, std::int64_t limitMs) const {
    return waiting_ && nowMs - sinceMs_ >= limitMs;
  }

 private:
  bool waiting_ = false;
  // What the queue holds if nothing has left it since the last progress.
  std::int64_t expected_ = 0;
  // When output began to wait, or last got shorter.
  std::int64_t sinceMs_ = 0;
};

}  // namespace platform
