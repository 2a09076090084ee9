// One contract for every serial backend: TComm and the comm calls on the
// simulated port, and on this system's real backend (termios on Linux, the
// system's own calls under Windows, where Wine maps COM3 to a Linux
// pseudo-terminal). The console's tests trust the simulated port to behave as
// the real ones do; these checks hold all of them to one behaviour.
// On a real line bytes cross in real time, so waits for them are bounded on
// the wall clock; the component's poll always runs in virtual time.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "comm/comm.h"
#include "platform/serial/comm_api_names.h"
#include "platform/serial/serial_backend.h"
#include "tests/real_port/line_under_test.h"
#include "tests/real_port/status_exchange.h"
#include "toolkit/virtual_event_loop.h"

namespace real_port_test {
namespace {

using comm::TComm;
using namespace platform;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Hex(const std::string& bytes) {
  return protocol::HexLine(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct Backend {
  const char* name;
  std::unique_ptr<LineUnderTest> (*make)();
};

void PrintTo(const Backend& b, std::ostream* os) {
  *os << b.name;
}

class RealPort : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { ASSERT_EQ(line_->Connect(), ""); }
  void TearDown() override { line_->Disconnect(); }

  // The COM3/19200 example: port list position 2, baud list position 4.
  TComm& OpenCom3() {
    TComm& comm = *new TComm(&owner, {2, 4});
    comm.SetPortOpen(true);
    EXPECT_TRUE(comm.PortOpen()) << comm.LastOpenError();
    return comm;
  }

  static void SendStatus(TComm& comm) {
    for (std::uint8_t b : StatusFrame()) EXPECT_TRUE(comm.OutputChar(static_cast<char>(b)));
  }

  // Sends a Status frame and returns what the receive event hands over until
  // a reply's ten bytes have come (or the wait ends).
  std::string ExchangeStatus(TComm& comm) {
    std::string received;
    comm.SetRThreshold(1);
    comm.OnReceiveData = [&](toolkit::TObject*) { received += comm.ReadInputData(); };
    SendStatus(comm);
    EXPECT_TRUE(PollUntil([&] { return received.size() >= 10; })) << Hex(received);
    comm.OnReceiveData = nullptr;
    return received;
  }

  // Runs the component's 10 ms poll until `done`, for at most `limit` of
  // real time while the peer answers.
  bool PollUntil(const std::function<bool()>& done,
                 std::chrono::seconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      loop.RunFor(10);
      if (line_->AnswersInRealTime()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Destroyed after the components below, which may still hold the port.
  std::unique_ptr<LineUnderTest> line_ = GetParam().make();
  toolkit::VirtualEventLoop loop;
  toolkit::TComponent owner{nullptr};
};

TEST_P(RealPort, StatusFrameGetsItsReplyThroughThePoll) {
  ASSERT_EQ(protocol::HexLine(StatusFrame()), "02 30 30 53 30 30 30 30 75 03 ");
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());

  DCB dcb;
  ASSERT_TRUE(GetCommState(comm.PortHandle(), &dcb)) << LastErrorText();
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fBinary, 1u);

  std::string received;
  int events = 0;
  comm.SetRThreshold(1);
  comm.OnReceiveData = [&](toolkit::TObject*) {
    ++events;
    received += comm.ReadInputData();
  };
  SendStatus(comm);
  ASSERT_TRUE(PollUntil([&] { return received.size() >= 10; })) << Hex(received);
  EXPECT_EQ(Hex(received), protocol::HexLine(StatusReply()));
  EXPECT_GE(events, 1);
  EXPECT_EQ(comm.ReadCommError(), 0u);
  EXPECT_FALSE(comm.LineLost()) << comm.LineLostReason();

  // Nothing more comes, and the poll raises nothing more.
  const int before = events;
  loop.RunFor(100);
  EXPECT_EQ(events, before);
  EXPECT_EQ(comm.ReadInDataCount(), 0u);
  comm.SetPortOpen(false);
}

TEST_P(RealPort, SettingsTheApiCallsInvalidAreRefused) {
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  const HANDLE h = comm.PortHandle();
  DCB good;
  ASSERT_TRUE(GetCommState(h, &good)) << LastErrorText();
  const struct {
    const char* name;
    void (*change)(DCB&);
  } cases[] = {
      {"5 bits, 2 stop", [](DCB& d) { d.ByteSize = 5, d.StopBits = TWOSTOPBITS; }},
      {"8 bits, 1.5 stop", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
      {"7 bits, 1.5 stop", [](DCB& d) { d.ByteSize = 7, d.StopBits = ONE5STOPBITS; }},
      {"XON is XOFF", [](DCB& d) { d.XoffChar = d.XonChar; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DCB bad = good;
    c.change(bad);
    EXPECT_FALSE(SetCommState(h, &bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << LastErrorText();
    DCB now;
    ASSERT_TRUE(GetCommState(h, &now)) << LastErrorText();
    EXPECT_EQ(now.ByteSize, 8);
    EXPECT_EQ(now.StopBits, ONESTOPBIT);
    EXPECT_EQ(now.BaudRate, 19200u);
  }
  comm.SetPortOpen(false);
}

TEST_P(RealPort, FlowControlAnotherProgramLeftIsGoneAtTheNextOpen) {
  // Another program leaves COM3 with CTS flow control and XON/XOFF both ways,
  // which the component keeps as the port reports them.
  LineSettings left;
  left.ctsFlow = true;
  left.xonXoff = true;
  ASSERT_EQ(line_->Leave(left), "");
  LineSettings found;
  ASSERT_EQ(line_->Read(found), "");
  ASSERT_EQ(found, left);

  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  DCB dcb;
  ASSERT_TRUE(GetCommState(comm.PortHandle(), &dcb)) << LastErrorText();
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.BaudRate, 19200u);

  // And the line works without any handshake.
  EXPECT_EQ(Hex(ExchangeStatus(comm)), protocol::HexLine(StatusReply()));
  comm.SetPortOpen(false);
}

// A pseudo-terminal keeps no character size or parity of its own (Linux
// holds it at 8 bits without parity), so the settings left are those it does
// keep.
TEST_P(RealPort, ClosingPutsBackTheSettingsThePortHad) {
  const LineSettings left{2400, 8, NOPARITY, true, true, true};
  ASSERT_EQ(line_->Leave(left), "");
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  DCB dcb;
  ASSERT_TRUE(GetCommState(comm.PortHandle(), &dcb)) << LastErrorText();
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  comm.SetPortOpen(false);

  LineSettings back;
  ASSERT_EQ(line_->Read(back), "");
  EXPECT_EQ(back, left);
  ASSERT_EQ(line_->Leave(LineSettings{}), "");
}

// The far side stops reading (the peer's hold): the line's queues fill, and
// a write gives up after a bounded time instead of blocking the program. The
// component takes the line for stalled once; further output costs little (on
// POSIX it is refused at once; on Windows, where the queue reads empty after
// such a write, each write probes the line with a short time-out), and the
// line is not taken for drained while the peer still does not read. Once the
// peer reads again, the line works as before.
TEST_P(RealPort, AWriteToALineThatStoppedReadingIsBounded) {
  if (!line_->AnswersInRealTime()) {
    GTEST_SKIP() << "the simulated line's write time-out passes in virtual time, not on the "
                    "wall clock this check measures; tests/console/output_stall_test.cpp holds "
                    "it there";
  }
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  int stalled = 0;
  int resumed = 0;
  comm.OnOutputStalled = [&](toolkit::TObject*) { ++stalled; };
  comm.OnOutputResumed = [&](toolkit::TObject*) { ++resumed; };
  std::string received;
  comm.SetRThreshold(1);
  comm.OnReceiveData = [&](toolkit::TObject*) { received += comm.ReadInputData(); };

  for (std::uint8_t b : HoldFrame(100)) ASSERT_TRUE(comm.OutputChar(static_cast<char>(b)));
  ASSERT_TRUE(PollUntil([&] { return received == "\x06"; })) << Hex(received);

  // No STX among the filler, so the peer takes none of it for a frame. Byte
  // by byte, so that the write that finds the line full takes nothing of
  // its bytes and leaves the queue as it is.
  std::size_t taken = 0;
  Clock::duration refusal{};
  const auto filling = Clock::now();
  for (int i = 0; i < (1 << 20); ++i) {
    const auto start = Clock::now();
    if (!comm.OutputChar('x')) {
      refusal = Clock::now() - start;
      break;
    }
    ++taken;
  }
  std::printf(
      "the line took %zu bytes in %lld ms; the write that found it full gave up after %lld ms\n",
      taken, ms(Clock::now() - filling), ms(refusal));
  ASSERT_TRUE(comm.OutputStalled()) << "the line took " << taken << " bytes and never stalled";
  EXPECT_EQ(stalled, 1);
  EXPECT_GE(ms(refusal), 1000);

  const std::string chunk(16, 'x');
  auto start = Clock::now();
  EXPECT_FALSE(comm.OutputChar('x'));
  EXPECT_FALSE(comm.OutputString(chunk));
  const long long probes = ms(Clock::now() - start);
  std::printf("two writes to the held line took %lld ms\n", probes);
  EXPECT_LT(probes, 500);
  // The poll goes on while the peer still holds: the line is not taken for
  // drained, and nothing is told again.
  start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(300)) {
    loop.RunFor(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(received == "\x06\x06") << "the peer read again too early for this check";
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(comm.OutputStalled());
  EXPECT_EQ(stalled, 1);

  // The peer reads again after its hold, and the line takes output again:
  // seen by the poll on POSIX, by the next write on Windows (a write while
  // stalled is refused at once on POSIX).
  start = Clock::now();
  ASSERT_TRUE(PollUntil(
      [&] {
        if (comm.OutputStalled()) comm.OutputChar('x');
        return received == "\x06\x06" && resumed == 1;
      },
      std::chrono::seconds(30)))
      << Hex(received) << ", resumed " << resumed;
  std::printf("resumed %lld ms after the check\n", ms(Clock::now() - start));
  received.clear();
  SendStatus(comm);
  ASSERT_TRUE(PollUntil([&] { return received.size() >= 10; })) << Hex(received);
  EXPECT_EQ(Hex(received), protocol::HexLine(StatusReply()));
  EXPECT_EQ(stalled, 1);
  EXPECT_EQ(resumed, 1);
  comm.SetPortOpen(false);
}

TEST_P(RealPort, ClearCommErrorCountsTheQueueAndPurgeEmptiesIt) {
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  const HANDLE h = comm.PortHandle();
  // No receive threshold: the reply stays queued.
  SendStatus(comm);
  ASSERT_TRUE(PollUntil([&] { return comm.ReadInDataCount() >= 10; }));

  DWORD errors = 0xFFFF;
  COMSTAT stat;
  ASSERT_TRUE(ClearCommError(h, &errors, &stat)) << LastErrorText();
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(stat.cbInQue, 10u);
  EXPECT_EQ(stat.cbOutQue, 0u);
  // Both results are optional.
  EXPECT_TRUE(ClearCommError(h, nullptr, nullptr)) << LastErrorText();

  comm.SetInDataCount(0);
  EXPECT_EQ(comm.ReadInDataCount(), 0u);
  EXPECT_TRUE(PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
      << LastErrorText();
  EXPECT_TRUE(PurgeComm(h, 0)) << LastErrorText();

  // The line goes on working after the purge.
  EXPECT_EQ(Hex(ExchangeStatus(comm)), protocol::HexLine(StatusReply()));
  comm.SetPortOpen(false);
}

TEST_P(RealPort, AnOpenPortIsNotOpenedTwice) {
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  const HANDLE second =
      CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << LastErrorText();

  TComm& other = *new TComm(&owner, {2, 4});
  other.SetPortOpen(true);
  EXPECT_FALSE(other.PortOpen());
  EXPECT_FALSE(other.LastOpenError().empty());

  // Closing releases the port to the next opener.
  comm.SetPortOpen(false);
  other.SetPortOpen(true);
  EXPECT_TRUE(other.PortOpen()) << other.LastOpenError();
  other.SetPortOpen(false);
}

TEST_P(RealPort, AClosedPortRefusesEveryCall) {
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  const HANDLE h = comm.PortHandle();
  SendStatus(comm);
  ASSERT_TRUE(PollUntil([&] { return comm.ReadInDataCount() >= 10; }));
  const std::string block = comm.ReadInputData();
  EXPECT_EQ(Hex(block), protocol::HexLine(StatusReply()));
  comm.SetPortOpen(false);

  // The component: no handle, no output, nothing queued, the last block kept.
  EXPECT_FALSE(comm.PortOpen());
  EXPECT_EQ(comm.PortHandle(), nullptr);
  EXPECT_FALSE(comm.OutputChar(0x02));
  EXPECT_EQ(comm.ReadInDataCount(), 0u);
  EXPECT_EQ(comm.ReadInputData(), block);

  // The handle it had.
  DWORD errors = 0;
  COMSTAT stat;
  EXPECT_FALSE(ClearCommError(h, &errors, &stat));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(PurgeComm(h, PURGE_RXCLEAR));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The backend itself, once closed.
  std::unique_ptr<SerialBackend> port = line_->OpenBackend();
  ASSERT_TRUE(port) << LastErrorText();
  port->Close();
  EXPECT_FALSE(port->ClearError(errors, stat));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(port->Purge(PURGE_RXCLEAR));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD n = 7;
  unsigned char byte = 0x02;
  EXPECT_FALSE(port->Write(&byte, 1, n));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  port->Close();
}

TEST_P(RealPort, ARefusedSecondOpenNamesThePort) {
  if (!line_->AnswersInRealTime()) {
    GTEST_SKIP() << "the simulated port gives the driver's bare text, as the console's tests "
                    "expect; the console names the port itself";
  }
  TComm& comm = OpenCom3();
  ASSERT_TRUE(comm.PortOpen());
  const HANDLE second =
      CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  // The operator's text names the port ("COM3: ..." or ".../com3 (...)").
  EXPECT_NE(Lower(LastErrorText()).find("com3"), std::string::npos) << LastErrorText();
  comm.SetPortOpen(false);
}

TEST_P(RealPort, DtrAndRtsFollowTheSettings) {
  if (!line_->Lines())
    GTEST_SKIP() << "the far side is a pseudo-terminal, which has no modem lines";
  HANDLE h =
      CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << LastErrorText();
  DCB dcb;
  ASSERT_TRUE(GetCommState(h, &dcb)) << LastErrorText();
  const struct {
    DWORD dtrControl;
    DWORD rtsControl;
    bool dtr;
    bool rts;
  } cases[] = {
      {DTR_CONTROL_ENABLE, RTS_CONTROL_DISABLE, true, false},
      {DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE, false, true},
      {DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE, true, true},
      // Toggled RTS is raised only while bytes go out.
      {DTR_CONTROL_DISABLE, RTS_CONTROL_TOGGLE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "DTR mode " << c.dtrControl << ", RTS mode " << c.rtsControl);
    dcb.fDtrControl = c.dtrControl;
    dcb.fRtsControl = c.rtsControl;
    ASSERT_TRUE(SetCommState(h, &dcb)) << LastErrorText();
    EXPECT_EQ(line_->Lines()->dtr, c.dtr);
    EXPECT_EQ(line_->Lines()->rts, c.rts);
  }

  // Released, the port drops both; opened again, it starts fresh with both
  // raised, whatever the last user left.
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(h, &dcb)) << LastErrorText();
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(line_->Lines()->dtr);
  EXPECT_FALSE(line_->Lines()->rts);
  h = CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << LastErrorText();
  EXPECT_TRUE(line_->Lines()->dtr);
  EXPECT_TRUE(line_->Lines()->rts);
  CloseHandle(h);
}

#ifdef _WIN32
constexpr const char* kSystemBackend = "Win32";
#else
constexpr const char* kSystemBackend = "Posix";
#endif

INSTANTIATE_TEST_SUITE_P(Backends, RealPort,
                         ::testing::Values(Backend{"Simulated", &SimulatedLine},
                                           Backend{kSystemBackend, &SystemLine}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace real_port_test
