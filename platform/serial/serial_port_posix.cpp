#include "platform/serial/serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/serial.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/serial/comm_api_names.h"
#include "platform/serial/dcb_posix.h"
#include "platform/serial/fresh_port_settings.h"
#include "platform/serial/line_errors_posix.h"
#include "platform/serial/line_rate_posix.h"
#include "platform/serial/output_drain_watch.h"
#include "platform/serial/readiness.h"
#include "platform/serial/system_calls_posix.h"

namespace platform {
namespace {

DWORD OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    // EBUSY, EWOULDBLOCK: a port that is already open, which Windows
    // refuses the same way.
    case EBUSY:
    case EWOULDBLOCK:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// The errors that mean the device has left: a USB adapter pulled, the far
// side of a pseudo-terminal closed.
bool DeviceGone(int err) {
  return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE;
}

// A call the driver does not have (pseudo-terminals have no modem lines).
bool NotSupported(int err) {
  return err == ENOTTY || err == EINVAL;
}

// The driver's counters, where it keeps them. False with errno set.
bool ReadCounters(PosixSystemCalls& sys, int fd, LineCounters& out) {
#if defined(TIOCGICOUNT)
  serial_icounter_struct ic{};
  if (sys.Ioctl(fd, TIOCGICOUNT, &ic) != 0) return false;
  out = {ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
  return true;
#else
  (void)sys, (void)fd, (void)out;
  errno = ENOTTY;
  return false;
#endif
}

class PosixSerialPort final : public SerialBackend {
 public:
  PosixSerialPort(int fd, std::string path, PosixPortOptions options, DCB state,
                  const termios& original, unsigned originalRate)
      : sys_(*options.calls),
        fd_(fd),
        path_(std::move(path)),
        options_(options),
        kept_(state),
        original_(original),
        originalRate_(originalRate) {
    // Errors are reported from here on: what happened before the open is
    // not this program's.
    hasCounters_ = ReadCounters(sys_, fd_, last_);
  }
  ~PosixSerialPort() override { Close(); }
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool Setup(DWORD, DWORD) override { return Alive(); }

  bool Purge(DWORD flags) override {
    if (!Alive()) return false;
    const bool rx = (flags & (PURGE_RXABORT | PURGE_RXCLEAR)) != 0;
    const bool tx = (flags & (PURGE_TXABORT | PURGE_TXCLEAR)) != 0;
    if (!rx && !tx) return true;
    const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    if (sys_.TcFlush(fd_, queue) != 0) return Fail(errno);
    if (tx) drain_.Emptied();
    return true;
  }

  bool GetState(DCB& dcb) override {
    if (!Alive()) return false;
    termios tio{};
    if (sys_.TcGetAttr(fd_, &tio) != 0) return Fail(errno);
    unsigned rate = 0;
    if ((tio.c_cflag & CBAUD) == kOtherSpeed && !ReadLineRate(fd_, rate)) return Fail(errno);
    dcb = TermiosToDcb(tio, rate, kept_);
    return true;
  }

  bool SetState(const DCB& dcb) override {
    if (!Alive()) return false;
    termios old{};
    if (sys_.TcGetAttr(fd_, &old) != 0) return Fail(errno);
    std::string reason;
    const auto next = DcbToTermios(dcb, old, &reason);
    if (!next) {
      SetLastError(ERROR_INVALID_PARAMETER, path_ + ": " + reason);
      return false;
    }
    const bool applied = next->customRate != 0 ? ApplyWithRate(fd_, next->tio, next->customRate)
                                               : sys_.TcSetAttr(fd_, TCSANOW, &next->tio) == 0;
    if (!applied) return Fail(errno);
    kept_ = dcb;
    kept_.DCBlength = sizeof(DCB);
    // Like the Windows driver, the DTR and RTS modes set the lines now.
    if (dcb.fDtrControl == DTR_CONTROL_ENABLE || dcb.fDtrControl == DTR_CONTROL_DISABLE) {
      if (!SetLine(TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE, true)) return false;
    }
    if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE) {
      if (!SetLine(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE, true)) return false;
    }
    return true;
  }

  bool Escape(DWORD function) override {
    if (!Alive()) return false;
    switch (function) {
      case SETDTR:
        return SetLine(TIOCM_DTR, true, false);
      case CLRDTR:
        return SetLine(TIOCM_DTR, false, false);
      case SETRTS:
        return SetLine(TIOCM_RTS, true, false);
      case CLRRTS:
        return SetLine(TIOCM_RTS, false, false);
      case SETBREAK:
        return sys_.Ioctl(fd_, TIOCSBRK, nullptr) == 0 || FailCall(errno);
      case CLRBREAK:
        return sys_.Ioctl(fd_, TIOCCBRK, nullptr) == 0 || FailCall(errno);
      case SETXOFF:
        return sys_.TcFlow(fd_, TCOOFF) == 0 || FailCall(errno);
      case SETXON:
        return sys_.TcFlow(fd_, TCOON) == 0 || FailCall(errno);
      default:
        SetLastError(ERROR_INVALID_PARAMETER,
                     path_ + ": unknown line function " + std::to_string(function));
        return false;
    }
  }

  bool ClearError(DWORD& errors, COMSTAT& stat) override {
    errors = 0;
    stat = COMSTAT{};
    // The poll also moves bytes the driver has taken in onto the queue that
    // FIONREAD counts.
    bool writable = true;
    if (!Alive() || HungUp(&writable)) return false;
    int in = 0;
    if (sys_.Ioctl(fd_, FIONREAD, &in) != 0) return Fail(errno);
    int out = 0;
    if (sys_.Ioctl(fd_, TIOCOUTQ, &out) != 0) return Fail(errno);
    stat.cbInQue = static_cast<DWORD>(in > 0 ? in : 0);
    stat.cbOutQue = static_cast<DWORD>(out > 0 ? out : 0);
    drain_.Seen(out, sys_.MonotonicMs());
    // A line with no room for output holds what it was given, even where
    // the driver does not count it (a pseudo-terminal whose peer stopped
    // reading): the output is reported as waiting.
    if (!writable && stat.cbOutQue == 0) stat.cbOutQue = 1;
    if (hasCounters_) {
      LineCounters now;
      if (!ReadCounters(sys_, fd_, now)) {
        if (!NotSupported(errno)) return Fail(errno);
        hasCounters_ = false;
        return true;
      }
      errors = LineErrorsBetween(last_, now);
      last_ = now;
    }
    return true;
  }

  bool GetModemStatus(DWORD& status) override {
    status = 0;
    if (!Alive()) return false;
    int lines = 0;
    if (sys_.Ioctl(fd_, TIOCMGET, &lines) != 0) return FailCall(errno);
    if ((lines & TIOCM_CTS) != 0) status |= MS_CTS_ON;
    if ((lines & TIOCM_DSR) != 0) status |= MS_DSR_ON;
    if ((lines & TIOCM_RNG) != 0) status |= MS_RING_ON;
    if ((lines & TIOCM_CAR) != 0) status |= MS_RLSD_ON;
    return true;
  }

  bool Read(void* buffer, DWORD count, DWORD& got) override {
    got = 0;
    if (!Alive()) return false;
    if (count == 0) return true;
    for (;;) {
      const ssize_t n = sys_.Read(fd_, buffer, count);
      if (n > 0) {
        got = static_cast<DWORD>(n);
        return true;
      }
      // Raw reads return 0 when nothing is queued, and also once the line
      // has hung up; only the poll tells the two apart.
      if (n == 0) return !HungUp();
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return Fail(errno);
    }
  }

  bool Write(const void* buffer, DWORD count, DWORD& written) override {
    written = 0;
    if (!Alive()) return false;
    if (OutputNotDraining()) {
      SetLastError(ERROR_COUNTER_TIMEOUT, path_ + ": output has not drained for " +
                                              std::to_string(options_.writeStallMs) +
                                              " ms, the line takes no data");
      return false;
    }
    const bool ok = WriteAll(static_cast<const unsigned char*>(buffer), count, written);
    drain_.Wrote(written, sys_.MonotonicMs());
    return ok;
  }

  bool ArmWake(std::function<void()> wake) override {
    DisarmWake();
    const ReadinessHooks& loop = Readiness();
    if (!loop.watchDescriptor || !loop.cancel || !Alive()) return false;
    // Bytes already queued, or a hang-up: the poll has work now.
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      r = sys_.Poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r != 0) return false;
    wakeToken_ = loop.watchDescriptor(fd_, [this, wake = std::move(wake)] {
      wakeToken_ = 0;
      wake();
    });
    return wakeToken_ != 0;
  }

  void DisarmWake() override {
    if (wakeToken_ != 0 && Readiness().cancel) Readiness().cancel(wakeToken_);
    wakeToken_ = 0;
  }

  void Close() override {
    DisarmWake();
    if (fd_ < 0) return;
    // Output the line holds back (flow control, a stopped peer) is dropped,
    // not waited for: the driver would otherwise hold the close for up to
    // its closing wait, 30 s by default. Then the port gets back the
    // settings it had before this program opened it. On a device that has
    // gone these fail, and nothing is lost by that.
    sys_.TcFlush(fd_, TCOFLUSH);
    if (originalRate_ != 0) {
      ApplyWithRate(fd_, original_, originalRate_);
    } else {
      sys_.TcSetAttr(fd_, TCSANOW, &original_);
    }
    sys_.Ioctl(fd_, TIOCNXCL, nullptr);
    sys_.Close(fd_);
    fd_ = -1;
  }

 private:
  // Writes every byte, waiting while the driver's queue is full; gives up
  // when it takes none for the stall time.
  bool WriteAll(const unsigned char* bytes, DWORD count, DWORD& written) {
    std::int64_t giveUp = sys_.MonotonicMs() + options_.writeStallMs;
    while (written < count) {
      const ssize_t n = sys_.Write(fd_, bytes + written, count - written);
      if (n > 0) {
        written += static_cast<DWORD>(n);
        giveUp = sys_.MonotonicMs() + options_.writeStallMs;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail(errno);
      // The driver's queue is full: wait until it takes more, or give up.
      const std::int64_t left = giveUp - sys_.MonotonicMs();
      pollfd p{fd_, POLLOUT, 0};
      const int r = left <= 0 ? 0 : sys_.Poll(&p, 1, static_cast<int>(left));
      if (r == 0) {
        SetLastError(ERROR_COUNTER_TIMEOUT, path_ + ": write timed out, the line takes no data");
        return false;
      }
      if (r < 0 && errno != EINTR) return Fail(errno);
      if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return MarkGone(EIO);
    }
    return true;
  }

  // Output given to the driver earlier has not got shorter for the stall
  // time: the line holds it (CTS held, a peer that stopped reading), though
  // the kernel still has room. Writing more would only queue frames that
  // may never leave. A driver that keeps no count is left to the full-queue
  // rule of WriteAll.
  bool OutputNotDraining() {
    int out = 0;
    if (sys_.Ioctl(fd_, TIOCOUTQ, &out) != 0) return false;
    const std::int64_t now = sys_.MonotonicMs();
    drain_.Seen(out, now);
    return drain_.Stalled(now, options_.writeStallMs);
  }

  // False, with the error kept, once the device has gone or been closed.
  bool Alive() {
    if (fd_ < 0) {
      SetLastError(ERROR_INVALID_HANDLE, path_ + ": the port is closed");
      return false;
    }
    if (gone_) {
      SetLastError(ERROR_DEVICE_REMOVED, goneText_);
      return false;
    }
    return true;
  }

  // A zero-timeout look at the line: true (after the error is set) when the
  // far side has hung up. `writable`, when given, tells whether the line has
  // room for output, from the same look.
  bool HungUp(bool* writable = nullptr) {
    pollfd p{fd_, static_cast<short>(POLLIN | (writable != nullptr ? POLLOUT : 0)), 0};
    int r;
    do {
      r = sys_.Poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      Fail(errno);
      return true;
    }
    if (writable != nullptr) *writable = (p.revents & POLLOUT) != 0;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      goneText_ = path_ + ": the device hung up";
      gone_ = true;
      SetLastError(ERROR_DEVICE_REMOVED, goneText_);
      return true;
    }
    return false;
  }

  bool MarkGone(int err) {
    gone_ = true;
    goneText_ = path_ + ": " + std::strerror(err);
    SetLastError(ERROR_DEVICE_REMOVED, goneText_);
    return false;
  }

  bool Fail(int err) {
    if (DeviceGone(err)) return MarkGone(err);
    SetLastError(ERROR_GEN_FAILURE, path_ + ": " + std::strerror(err));
    return false;
  }

  // A failed call that the driver may simply not have.
  bool FailCall(int err) {
    if (!NotSupported(err)) return Fail(err);
    SetLastError(ERROR_BAD_COMMAND, path_ + ": " + std::strerror(err));
    return false;
  }

  // Raises or drops a modem control line. With `quiet`, a driver without
  // modem lines is no failure.
  bool SetLine(int line, bool on, bool quiet) {
    if (sys_.Ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    if (quiet && NotSupported(errno)) return true;
    return FailCall(errno);
  }

  PosixSystemCalls& sys_;
  int fd_;
  std::string path_;
  PosixPortOptions options_;
  DCB kept_;
  termios original_;
  unsigned originalRate_;
  bool gone_ = false;
  std::string goneText_;
  bool hasCounters_ = false;
  LineCounters last_;
  WakeToken wakeToken_ = 0;
  OutputDrainWatch drain_;
};

// The path as opened, and the device it leads to when that is another name
// ("…/dosdevices/com3 (/dev/ttyUSB0)"), for the operator's error texts.
std::string DisplayName(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr || path == real) return path;
  return path + " (" + real + ")";
}

std::unique_ptr<SerialBackend> Refuse(PosixSystemCalls& sys, int fd, DWORD code,
                                      const std::string& text) {
  if (fd >= 0) sys.Close(fd);
  SetLastError(code, text);
  return nullptr;
}

}  // namespace

std::unique_ptr<SerialBackend> OpenPosixSerialPort(const std::string& path,
                                                   PosixPortOptions options) {
  if (options.calls == nullptr) options.calls = &SystemCalls();
  PosixSystemCalls& sys = *options.calls;
  const int fd = sys.Open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const std::string name = DisplayName(path);
  if (fd < 0) {
    const int e = errno;
    return Refuse(sys, -1, OpenErrorCode(e), name + ": " + std::strerror(e));
  }
  // TIOCEXCL turns away other openers but not the superuser; the lock
  // turns away anyone who asks for it, so both are taken.
  if (sys.Flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return Refuse(sys, fd, ERROR_ACCESS_DENIED, name + ": " + std::strerror(EBUSY));
  }
  termios tio{};
  if (sys.TcGetAttr(fd, &tio) != 0) {
    const int e = errno;
    return Refuse(sys, fd, ERROR_GEN_FAILURE, name + ": " + std::strerror(e));
  }
  if (sys.Ioctl(fd, TIOCEXCL, nullptr) != 0) {
    const int e = errno;
    return Refuse(sys, fd, ERROR_GEN_FAILURE, name + ": " + std::strerror(e));
  }

  // Whatever another program left on the port (flow control, XON/XOFF, odd
  // characters, size, parity and stop bits) is first brought to what a
  // freshly opened port has, by the same rule as on Windows; the component
  // then sets what it needs. Raw, so binary traffic keeps its 0x11 and 0x13
  // bytes, and never refused for a setting that is about to be replaced.
  unsigned rate = 0;
  if ((tio.c_cflag & CBAUD) == kOtherSpeed) ReadLineRate(fd, rate);
  const DCB dcb = FreshPortSettings(TermiosToDcb(tio, rate, DCB{}));
  const auto raw = DcbToTermios(dcb, tio);
  const bool applied = raw && (raw->customRate != 0 ? ApplyWithRate(fd, raw->tio, raw->customRate)
                                                    : sys.TcSetAttr(fd, TCSANOW, &raw->tio) == 0);
  if (!applied) {
    const int e = raw ? errno : EINVAL;
    return Refuse(sys, fd, ERROR_GEN_FAILURE, name + ": " + std::strerror(e));
  }
  // A fresh port has DTR and RTS on, as the Windows driver sets them from
  // the same settings; a device without modem lines is no failure.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (sys.Ioctl(fd, TIOCMBIS, &lines) != 0 && !NotSupported(errno)) {
    const int e = errno;
    return Refuse(sys, fd, ERROR_GEN_FAILURE, name + ": " + std::strerror(e));
  }
  return std::make_unique<PosixSerialPort>(fd, name, options, dcb, tio, rate);
}

}  // namespace platform
