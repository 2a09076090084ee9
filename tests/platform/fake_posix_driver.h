// A stand-in for the driver behind the termios backend's system calls:
// line-error counters, modem lines, a transmit queue that fills and drains,
// and a clock the test moves.
#pragma once

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial/system_calls_posix.h"

namespace platform {

// The descriptor the stand-in hands out.
inline constexpr int kFakeFd = 4242;

class FakePosixDriver final : public PosixSystemCalls {
 public:
  FakePosixDriver() {
    tio.c_cflag = B9600 | CS8 | CREAD | CLOCAL;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
  }

  int Open(const char*, int) override { return kFakeFd; }
  int Close(int) override {
    calls.push_back("close");
    return 0;
  }
  int Flock(int, int) override { return 0; }
  int Ioctl(int, unsigned long request, void* arg) override {
    switch (request) {
      case TIOCGICOUNT:
        if (!hasCounters) return Failed(ENOTTY);
        *static_cast<serial_icounter_struct*>(arg) = counters;
        return 0;
      case TIOCMBIS:
        lines |= *static_cast<int*>(arg);
        return 0;
      case TIOCMBIC:
        lines &= ~*static_cast<int*>(arg);
        return 0;
      case TIOCMGET:
        *static_cast<int*>(arg) = lines;
        return 0;
      case FIONREAD:
        *static_cast<int*>(arg) = 0;
        return 0;
      case TIOCOUTQ:
        *static_cast<int*>(arg) = outQueue;
        return 0;
      default:
        return 0;
    }
  }
  ssize_t Read(int, void*, size_t) override { return 0; }
  // Each write takes what the next entry of `room` allows (all when none is
  // left); 0 room is a full queue.
  ssize_t Write(int, const void* buffer, size_t count) override {
    size_t n = count;
    if (!room.empty()) {
      n = std::min(count, room.front());
      room.pop_front();
    }
    if (n == 0) return Failed(EAGAIN);
    const auto* b = static_cast<const unsigned char*>(buffer);
    sent.insert(sent.end(), b, b + n);
    if (queueWrites) outQueue += static_cast<int>(n);
    return static_cast<ssize_t>(n);
  }
  int Poll(pollfd* fds, nfds_t, int timeoutMs) override {
    if (timeoutMs > 0) ++waits;
    fds[0].revents = static_cast<short>(fds[0].events & (writable ? POLLOUT : 0));
    return fds[0].revents != 0 ? 1 : 0;
  }
  int TcGetAttr(int, termios* t) override {
    *t = tio;
    return 0;
  }
  int TcSetAttr(int, int, const termios* t) override {
    tio = *t;
    calls.push_back("tcsetattr");
    return 0;
  }
  int TcFlush(int, int queue) override {
    calls.push_back(queue == TCOFLUSH ? "tcflush out" : "tcflush");
    return 0;
  }
  int TcFlow(int, int) override { return 0; }
  std::int64_t MonotonicMs() override { return clock ? clock() : nowMs; }

  termios tio{};
  int lines = 0;
  bool hasCounters = true;
  serial_icounter_struct counters{};
  int outQueue = 0;
  // Written bytes stay in the transmit queue until the test lets them go.
  bool queueWrites = false;
  std::int64_t nowMs = 1000;
  // Another clock to follow, such as a virtual event loop's.
  std::function<std::int64_t()> clock;
  bool writable = true;
  std::deque<size_t> room;
  std::vector<unsigned char> sent;
  int waits = 0;
  std::vector<std::string> calls;

 private:
  static int Failed(int e) {
    errno = e;
    return -1;
  }
};

}  // namespace platform
