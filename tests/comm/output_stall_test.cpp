// A line that does not take output (flow control held, a peer that stopped
// reading): one write time-out per stall, then the output operations fail at
// once until a poll finds the line drained.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/comm/comm_fixture.h"

namespace comm_test {
namespace {

using namespace comm;
using namespace platform;

class CommOutputStallTest : public CommTest {
 protected:
  CommOutputStallTest() : comm(MakeOpen()) {
    comm.OnOutputStalled = [this](TObject* sender) {
      EXPECT_EQ(sender, &comm);
      ++stalled;
    };
    comm.OnOutputResumed = [this](TObject*) { ++resumed; };
  }

  TComm& comm;
  int stalled = 0;
  int resumed = 0;
};

TEST_F(CommOutputStallTest, OneTimeOutPerStallThenResumesByItself) {
  port->HoldOutput(true, 2000);
  const std::uint64_t before = loop.NowMs();
  // A frame's worth of single bytes, and each of the other operations.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(comm.OutputChar(static_cast<char>(i)));
  EXPECT_FALSE(comm.OutputString("abc"));
  EXPECT_FALSE(comm.OutputStringchar("abc"));
  EXPECT_TRUE(comm.OutputByte({1, 2}));  // its result never tells
  EXPECT_EQ(loop.NowMs() - before, 2000u);
  EXPECT_EQ(port->CountCalls("WriteFile"), 1u);
  EXPECT_EQ(stalled, 1);
  EXPECT_TRUE(comm.OutputStalled());

  // Polls while the line is still held change nothing.
  loop.RunFor(5000);
  EXPECT_EQ(resumed, 0);
  EXPECT_FALSE(comm.OutputChar('x'));
  EXPECT_EQ(port->CountCalls("WriteFile"), 1u);

  port->HoldOutput(false);
  loop.RunFor(10);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(comm.OutputStalled());
  EXPECT_TRUE(comm.OutputChar('\x02'));
  EXPECT_EQ(port->Written(), std::vector<BYTE>{0x02});

  // A second stall is a new one: one more time-out, told again.
  port->HoldOutput(true, 2000);
  EXPECT_FALSE(comm.OutputChar('y'));
  EXPECT_FALSE(comm.OutputChar('z'));
  EXPECT_EQ(stalled, 2);
  EXPECT_EQ(loop.NowMs() - before, 7010u + 2000u);
}

// A Windows port: after a write cut short the queue reads empty, held line
// or not, so the poll cannot tell a drain; each write probes the line with a
// short time-out instead, and the first that goes through whole ends the stall.
TEST_F(CommOutputStallTest, WhereTheQueueShowsNoDrainWritesProbeTheLine) {
  port->WriteLikeWindows();
  comm.SetPortOpen(false);
  comm.SetPortOpen(true);
  ASSERT_TRUE(comm.PortOpen());
  port->HoldOutput(true);
  std::uint64_t before = loop.NowMs();
  EXPECT_FALSE(comm.OutputChar('a'));
  EXPECT_EQ(loop.NowMs() - before, 2010u);
  EXPECT_EQ(stalled, 1);

  // The queue reads empty while the line still holds: no "drained" from it.
  loop.RunFor(5000);
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(comm.OutputStalled());

  // Each probe costs the bytes' time at 19200 bit/s plus 10 ms, is not
  // written, and is no new stall.
  for (int i = 0; i < 3; ++i) {
    before = loop.NowMs();
    EXPECT_FALSE(comm.OutputString("0123456789"));
    EXPECT_EQ(loop.NowMs() - before, 20u);
  }
  EXPECT_EQ(stalled, 1);
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(port->Written().empty());

  port->HoldOutput(false);
  loop.RunFor(100);
  EXPECT_EQ(resumed, 0);
  EXPECT_TRUE(comm.OutputString("abc"));
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(comm.OutputStalled());
  EXPECT_EQ(port->Written(), (std::vector<BYTE>{'a', 'b', 'c'}));
  // The full time-out is back for the next stall, which is told again.
  const auto timeouts = CallsOf("SetCommTimeouts");
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_EQ(timeouts[0].args, (std::vector<DWORD>{1, 10}));
  EXPECT_EQ(timeouts[1].args, (std::vector<DWORD>{10, 2000}));
  port->HoldOutput(true);
  EXPECT_FALSE(comm.OutputChar('b'));
  EXPECT_EQ(stalled, 2);
}

// A probe that the line takes only a part of: the part is purged, so that
// the device never gets half a frame ahead of the next whole one.
TEST_F(CommOutputStallTest, APartOfAProbeIsPurged) {
  port->WriteLikeWindows();
  comm.SetPortOpen(false);
  comm.SetPortOpen(true);
  port->HoldOutput(true);
  EXPECT_FALSE(comm.OutputChar('a'));
  ASSERT_EQ(stalled, 1);

  port->WriteLikeWindows(4);  // room for four more bytes, then the line holds
  port->ClearCalls();
  EXPECT_FALSE(comm.OutputString("0123456789"));
  EXPECT_TRUE(port->HeldOutput().empty());
  ASSERT_EQ(CallsOf("PurgeComm").size(), 1u);
  EXPECT_EQ(CallsOf("PurgeComm")[0].args, std::vector<DWORD>{PURGE_TXABORT | PURGE_TXCLEAR});
  EXPECT_EQ(stalled, 1);
  EXPECT_EQ(resumed, 0);

  port->HoldOutput(false);
  EXPECT_TRUE(comm.OutputString("abcdefghij"));
  EXPECT_EQ(resumed, 1);
  const std::string sent(port->Written().begin(), port->Written().end());
  EXPECT_EQ(sent, "abcdefghij");
}

TEST_F(CommOutputStallTest, OtherWriteFailuresAreNoStall) {
  port->SetWriteFails(true);
  EXPECT_FALSE(comm.OutputChar('a'));
  EXPECT_FALSE(comm.OutputChar('b'));
  EXPECT_EQ(port->CountCalls("WriteFile"), 2u);
  EXPECT_EQ(stalled, 0);
  EXPECT_FALSE(comm.OutputStalled());
}

TEST_F(CommOutputStallTest, ClosingAndLosingTheLineEndTheStall) {
  port->HoldOutput(true);
  comm.OutputChar('a');
  ASSERT_TRUE(comm.OutputStalled());
  comm.SetPortOpen(false);
  EXPECT_FALSE(comm.OutputStalled());

  port->HoldOutput(false);
  comm.SetPortOpen(true);
  ASSERT_TRUE(comm.PortOpen());
  EXPECT_TRUE(comm.OutputChar('b'));

  port->HoldOutput(true);
  comm.OutputChar('c');
  ASSERT_TRUE(comm.OutputStalled());
  port->Vanish();
  loop.RunFor(10);
  EXPECT_TRUE(comm.LineLost());
  EXPECT_FALSE(comm.OutputStalled());
  EXPECT_EQ(resumed, 0);
}

}  // namespace
}  // namespace comm_test
