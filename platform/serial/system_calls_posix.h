// The system calls the termios backend makes, behind one small interface, so
// that a test can stand in for a driver and reach what a pseudo-terminal
// cannot show: line-error counters, modem lines, a transmit queue that fills
// and drains, and the time that passes while it does not. Each call behaves
// as its namesake: -1 with errno on failure.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>

namespace platform {

class PosixSystemCalls {
 public:
  virtual ~PosixSystemCalls() = default;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Flock(int fd, int operation) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  virtual int TcGetAttr(int fd, termios* tio) = 0;
  virtual int TcSetAttr(int fd, int when, const termios* tio) = 0;
  virtual int TcFlush(int fd, int queue) = 0;
  virtual int TcFlow(int fd, int action) = 0;
  // The monotonic clock, in milliseconds.
  virtual std::int64_t MonotonicMs() = 0;
};

// The real calls of this system.
PosixSystemCalls& SystemCalls();

}  // namespace platform
