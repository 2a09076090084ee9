/*
 * Gives the termios backend the real system calls: each override passes its arguments straight to
 * the POSIX call of the same name and hands back its result unchanged, and SystemCalls returns one
 * shared instance of them.
 */
#include "platform/serial/system_calls_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

class RealSystemCalls final : public PosixSystemCalls {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Close(int fd) override { return ::close(fd); }
  int Flock(int fd, int operation) override { return ::flock(fd, operation); }
  int Ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
  ssize_t Read(int fd, void* buffer, size_t count) override { return ::read(fd, buffer, count); }
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    return ::write(fd, buffer, count);
  }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return ::poll(fds, count, timeoutMs);
  }
  int TcGetAttr(int fd, termios* tio) override { return ::tcgetattr(fd, tio); }
  int TcSetAttr(int fd, int when, const termios* tio) override {
    return ::tcsetattr(fd, when, tio);
  }
  int TcFlush(int fd, int queue) override { return ::tcflush(fd, queue); }
  int TcFlow(int fd, int action) override { return ::tcflow(fd, action); }
  std::int64_t MonotonicMs() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds become milliseconds and the nanoseconds are cut down to whole milliseconds by
    // truncation, so 5 s and 999,999,999 ns give 5999.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
};

}  // namespace

PosixSystemCalls& SystemCalls() {
  // A function-local static is built on the first call, and every later caller gets that same
  // object.
  static RealSystemCalls calls;
  return calls;
}

}  // namespace platform
