// The termios backend against a stand-in driver: what a pseudo-terminal
// cannot show (line-error counters, modem lines set from the line settings,
// a transmit queue that fills and drains, the order of the calls at close).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/serial/comm_api_names.h"
#include "platform/serial/serial_port_posix.h"
#include "platform/serial/system_calls_posix.h"
#include "tests/platform/fake_posix_driver.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

using FakeDriver = FakePosixDriver;

class PosixPortCalls : public ::testing::Test {
 protected:
  std::unique_ptr<SerialBackend> Open() {
    auto port = OpenPosixSerialPort("/dev/ttyFAKE0", PosixPortOptions{2000, &driver});
    EXPECT_TRUE(port) << LastErrorText();
    driver.calls.clear();
    return port;
  }
  FakeDriver driver;
};

// Settings another program may leave on the port, one each. The open brings
// every one of them to a fresh port's (the rule the Windows backend follows
// too), keeping only the rate.
TEST_F(PosixPortCalls, OpenBringsWhatAnotherProgramLeftToAFreshPortsSettings) {
  struct LeftOver {
    const char* what;
    void (*apply)(termios&);
    speed_t rate;
  };
  const LeftOver leftOvers[] = {
      {"nothing", [](termios&) {}, B9600},
      {"CTS flow control", [](termios& t) { t.c_cflag |= CRTSCTS; }, B9600},
      {"XON/XOFF both ways, any character restarts",
       [](termios& t) { t.c_iflag |= IXON | IXOFF | IXANY; }, B9600},
      {"the same XON and XOFF character", [](termios& t) { t.c_cc[VSTART] = t.c_cc[VSTOP] = 0x13; },
       B9600},
      {"5 data bits, 2 stop bits",
       [](termios& t) { t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS5 | CSTOPB; },
       B9600},
      {"7 data bits, odd parity checked",
       [](termios& t) {
         t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | PARODD;
         t.c_iflag |= INPCK | ISTRIP;
       },
       B9600},
      {"a cooked terminal",
       [](termios& t) {
         t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
         t.c_iflag |= ICRNL | BRKINT;
         t.c_oflag |= OPOST | ONLCR;
         t.c_cc[VMIN] = 1;
       },
       B9600},
      {"no receiver, modem control on",
       [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CREAD | CLOCAL); }, B9600},
      {"rate 1200 kept",
       [](termios& t) { t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CBAUD)) | B1200; }, B1200},
      {"hung-up rate B0", [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CBAUD); }, B9600},
  };
  for (const LeftOver& c : leftOvers) {
    SCOPED_TRACE(c.what);
    FakeDriver fresh;
    c.apply(fresh.tio);
    const termios left = fresh.tio;
    auto port = OpenPosixSerialPort("/dev/ttyFAKE0", PosixPortOptions{2000, &fresh});
    ASSERT_TRUE(port) << LastErrorText();
    const termios& t = fresh.tio;
    EXPECT_EQ(t.c_cflag & CBAUD, c.rate);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(fresh.lines, TIOCM_DTR | TIOCM_RTS);
    // What the port reports is a fresh port's settings, fields termios
    // cannot hold included.
    DCB dcb;
    ASSERT_TRUE(port->GetState(dcb));
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
    EXPECT_EQ(dcb.XonLim, 2048);
    EXPECT_EQ(dcb.XoffLim, 512);
    // Closing puts back exactly what was left.
    port->Close();
    EXPECT_EQ(fresh.tio.c_cflag, left.c_cflag);
    EXPECT_EQ(fresh.tio.c_iflag, left.c_iflag);
    EXPECT_EQ(fresh.tio.c_oflag, left.c_oflag);
    EXPECT_EQ(fresh.tio.c_lflag, left.c_lflag);
    EXPECT_EQ(fresh.tio.c_cc[VSTART], left.c_cc[VSTART]);
  }
}

TEST_F(PosixPortCalls, MovedCountersRaiseTheirErrorFlagsOnce) {
  driver.counters.frame = 3;  // before the open: not this program's
  auto port = Open();
  DWORD errors = 0;
  COMSTAT stat;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(errors, 0u);

  driver.counters.frame = 4;
  driver.counters.overrun = 1;
  driver.counters.parity = 2;
  driver.counters.brk = 1;
  driver.counters.buf_overrun = 5;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(errors, CE_FRAME | CE_OVERRUN | CE_RXPARITY | CE_BREAK | CE_RXOVER);
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(errors, 0u);

  // A driver without counters reports no errors and no failure.
  driver.hasCounters = false;
  driver.counters.frame = 9;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(errors, 0u);
}

TEST_F(PosixPortCalls, ModemLinesFollowTheDtrAndRtsModes) {
  struct Case {
    DWORD dtr, rts;
    int linesAfter;
    bool rtscts;
  };
  const Case cases[] = {
      {DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, TIOCM_DTR | TIOCM_RTS, false},
      {DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE, TIOCM_RTS, false},
      {DTR_CONTROL_ENABLE, RTS_CONTROL_DISABLE, TIOCM_DTR, false},
      // Handshake modes leave the lines to the driver.
      {DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE, TIOCM_DTR | TIOCM_RTS, true},
  };
  auto port = Open();
  for (const Case& c : cases) {
    driver.lines = TIOCM_DTR | TIOCM_RTS;
    DCB dcb;
    ASSERT_TRUE(port->GetState(dcb));
    dcb.fDtrControl = c.dtr;
    dcb.fRtsControl = c.rts;
    ASSERT_TRUE(port->SetState(dcb)) << LastErrorText();
    EXPECT_EQ(driver.lines, c.linesAfter) << c.dtr << "/" << c.rts;
    EXPECT_EQ((driver.tio.c_cflag & CRTSCTS) != 0, c.rtscts) << c.dtr << "/" << c.rts;
  }
  driver.lines = TIOCM_CTS | TIOCM_CAR;
  DWORD status = 0;
  ASSERT_TRUE(port->GetModemStatus(status));
  EXPECT_EQ(status, MS_CTS_ON | MS_RLSD_ON);
}

TEST_F(PosixPortCalls, AWriteResumesWhenAFullQueueTakesMore) {
  auto port = Open();
  const std::string frame = "0123456789";
  driver.room = {4, 0, 0, 6};
  DWORD written = 0;
  ASSERT_TRUE(port->Write(frame.data(), 10, written)) << LastErrorText();
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(std::string(driver.sent.begin(), driver.sent.end()), frame);
  EXPECT_EQ(driver.waits, 2);

  // A queue that stays full: the write gives up after its stall time.
  driver.room = {3, 0};
  driver.writable = false;
  driver.sent.clear();
  EXPECT_FALSE(port->Write(frame.data(), 10, written));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(GetLastError(), ERROR_COUNTER_TIMEOUT);

  // The poll reports output waiting while the line has no room, also where
  // the driver counts none.
  DWORD errors = 0;
  COMSTAT stat;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(stat.cbOutQue, 1u);
  driver.outQueue = 40;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(stat.cbOutQue, 40u);
  driver.outQueue = 0;
  driver.writable = true;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(stat.cbOutQue, 0u);
}

// A write goes into the kernel's transmit queue at once, also when the line
// holds it (CTS held on a real UART): only a queue that does not get shorter
// shows the stall. Each case sends a frame, lets time pass with the queue at
// the given length, and tries the next frame.
TEST_F(PosixPortCalls, OutputThatDoesNotDrainForTheStallTimeStopsTheNextWrite) {
  struct Step {
    std::int64_t afterMs;  // since the step before
    int queued;            // what the driver holds then, before the write
    bool written;          // the frame goes out
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"drains in time", {{0, 0, true}, {1999, 0, true}, {2000, 0, true}}},
      {"never drains", {{0, 0, true}, {1999, 10, true}, {1, 20, false}, {5000, 20, false}}},
      {"drains late",
       {{0, 0, true}, {2000, 10, false}, {500, 10, false}, {1, 0, true}, {1999, 10, true}}},
      // Bytes leaving, however slowly, are no stall; the count is judged
      // against what was written since.
      {"drains slowly", {{0, 0, true}, {1500, 5, true}, {1900, 14, true}, {2000, 24, false}}},
      {"part of a frame left, then nothing", {{0, 0, true}, {100, 7, true}, {2000, 17, false}}},
  };
  const std::string frame = "0123456789";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriver line;
    auto port = OpenPosixSerialPort("/dev/ttyFAKE0", PosixPortOptions{2000, &line});
    ASSERT_TRUE(port) << LastErrorText();
    line.queueWrites = true;
    std::size_t sent = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      line.nowMs += step.afterMs;
      line.outQueue = step.queued;
      DWORD written = 99;
      EXPECT_EQ(port->Write(frame.data(), 10, written), step.written) << LastErrorText();
      if (step.written) {
        sent += 10;
        EXPECT_EQ(written, 10u);
      } else {
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(GetLastError(), ERROR_COUNTER_TIMEOUT);
        EXPECT_NE(LastErrorText().find("has not drained"), std::string::npos) << LastErrorText();
      }
      EXPECT_EQ(line.sent.size(), sent);
      // The refusal costs no wait.
      EXPECT_EQ(line.waits, 0);
    }
  }
}

// The poll's look at the queue counts as well: a queue seen draining between
// two frames is no stall, and a flushed queue starts afresh.
TEST_F(PosixPortCalls, PollsAndFlushesTellTheDrainWatchToo) {
  driver.queueWrites = true;
  auto port = Open();
  const std::string frame = "0123456789";
  DWORD written = 0;
  DWORD errors = 0;
  COMSTAT stat;
  ASSERT_TRUE(port->Write(frame.data(), 10, written));
  driver.nowMs += 1500;
  driver.outQueue = 4;
  ASSERT_TRUE(port->ClearError(errors, stat));
  EXPECT_EQ(stat.cbOutQue, 4u);
  driver.nowMs += 1500;
  EXPECT_TRUE(port->Write(frame.data(), 10, written)) << LastErrorText();

  driver.nowMs += 2000;
  ASSERT_TRUE(port->Purge(PURGE_TXCLEAR));
  driver.outQueue = 0;
  EXPECT_TRUE(port->Write(frame.data(), 10, written)) << LastErrorText();
  driver.nowMs += 2000;
  EXPECT_FALSE(port->Write(frame.data(), 10, written));
}

TEST_F(PosixPortCalls, CloseDropsHeldOutputThenPutsBackTheSettings) {
  const termios before = driver.tio;
  auto port = Open();
  DCB dcb;
  ASSERT_TRUE(port->GetState(dcb));
  dcb.BaudRate = 19200;
  ASSERT_TRUE(port->SetState(dcb));
  driver.calls.clear();
  port->Close();
  EXPECT_THAT(driver.calls, ElementsAre("tcflush out", "tcsetattr", "close"));
  EXPECT_EQ(driver.tio.c_cflag, before.c_cflag);
  EXPECT_EQ(driver.tio.c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace platform
