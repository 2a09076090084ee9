// Linux: the test holds the peer itself and links COM3 to its pseudo-terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tests/real_port/line_under_test.h"
#include "tests/real_port/pty_peer.h"
#include "tests/support/environment.h"

namespace real_port_test {
namespace {

// Read from RM460_PREFIX on every call: the link is com3 in that prefix's dosdevices folder.
std::filesystem::path Com3Link() {
  return std::filesystem::path(testing_support::Environment("RM460_PREFIX")) / "dosdevices" /
         "com3";
}

struct Rate {
  unsigned bps;
  speed_t speed;
};
// Only these six rates translate: Leave ignores any other rate and Read reports it as 0.
constexpr Rate kRates[] = {{1200, B1200}, {2400, B2400},   {4800, B4800},
                           {9600, B9600}, {19200, B19200}, {38400, B38400}};

class PtyLine final : public LineUnderTest {
 public:
  // A new peer for each connection, and whatever stood at the link is removed first. ec is reused
  // and each call resets it, so only the symlink step's outcome reaches the returned message.
  std::string Connect() override {
    peer_ = std::make_unique<PtyPeer>();
    if (!peer_->Ok()) return peer_->Failure();
    std::error_code ec;
    std::filesystem::create_directories(Com3Link().parent_path(), ec);
    std::filesystem::remove(Com3Link(), ec);
    std::filesystem::create_symlink(peer_->SlavePath(), Com3Link(), ec);
    return ec ? "cannot link " + Com3Link().string() + ": " + ec.message() : "";
  }
  // The link goes before the peer, whose destruction stops its thread and closes the master side.
  void Disconnect() override {
    std::error_code ec;
    std::filesystem::remove(Com3Link(), ec);
    peer_.reset();
  }
  // byteSize must lie in 5 to 8, as it indexes sizes directly. Parity 0 is none, 1 is odd and any
  // other value is even, so parity 2 sets PARENB alone. The size, parity, stop and flow bits are
  // cleared before any is set.
  std::string Leave(const LineSettings& settings) override {
    return WithTerminal(true, [&](termios& t) {
      const LineSettings& s = settings;
      for (const Rate& r : kRates) {
        if (r.bps == s.rate) ::cfsetspeed(&t, r.speed);
      }
      const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
      t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
      t.c_cflag |= sizes[s.byteSize - 5];
      if (s.parity != 0) t.c_cflag |= PARENB | (s.parity == 1 ? PARODD : 0);
      if (s.twoStopBits) t.c_cflag |= CSTOPB;
      if (s.ctsFlow) t.c_cflag |= CRTSCTS;
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
      if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
    });
  }
  // Reverses Leave: an output speed missing from kRates gives rate 0, and xonXoff holds only when
  // both IXON and IXOFF are set.
  std::string Read(LineSettings& settings) override {
    return WithTerminal(false, [&](termios& t) {
      LineSettings& s = settings;
      s.rate = 0;
      for (const Rate& r : kRates) {
        if (r.speed == ::cfgetospeed(&t)) s.rate = r.bps;
      }
      const tcflag_t size = t.c_cflag & CSIZE;
      s.byteSize = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
      s.parity = (t.c_cflag & PARENB) == 0 ? 0 : (t.c_cflag & PARODD) != 0 ? 1 : 2;
      s.twoStopBits = (t.c_cflag & CSTOPB) != 0;
      s.ctsFlow = (t.c_cflag & CRTSCTS) != 0;
      s.xonXoff = (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
    });
  }
  std::unique_ptr<platform::SerialBackend> OpenBackend() override {
    return platform::OpenSystemDevice("COM3");
  }
  bool AnswersInRealTime() const override { return true; }
  // The peer's pseudo-terminal has no modem lines to report.
  std::optional<ModemLines> Lines() const override { return std::nullopt; }

 private:
  // Runs `use` on the terminal's settings, opened as another program would.
  template <typename Use>
  std::string WithTerminal(bool write, Use use) {
    // O_NOCTTY keeps the slave from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting on the line.
    const int fd = ::open(peer_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return peer_->SlavePath() + ": " + std::strerror(errno);
    termios t{};
    std::string failure;
    if (::tcgetattr(fd, &t) != 0) failure = std::strerror(errno);
    // use runs only on settings that were read, and they are written back only when write is true,
    // as Leave asks.
    if (failure.empty()) use(t);
    if (failure.empty() && write && ::tcsetattr(fd, TCSANOW, &t) != 0) {
      failure = std::strerror(errno);
    }
    ::close(fd);
    return failure;
  }

  // Null until Connect; WithTerminal dereferences it, so Leave and Read need a connected line.
  std::unique_ptr<PtyPeer> peer_;
};

}  // namespace

std::unique_ptr<LineUnderTest> SystemLine() {
  return std::make_unique<PtyLine>();
}

}  // namespace real_port_test
