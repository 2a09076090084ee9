// The line stops taking output while the protocol runs: the window loses at
// most one write time-out per stall, the operator is told once, the frames
// asked for meanwhile are logged and shown but not written, and writing
// resumes by itself when the line drains.
#include <cstdio>

#include "comm/comm.h"
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

const std::string kStalled =
    "COM1 does not take output: frames are logged but not sent until it does";
const std::string kResumed = "COM1 takes output again";
const std::string kLiveTx = "Tx : 02 30 30 58 30 30 30 30 7A 03 ";

class OutputStallTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    device.SetScript(
        [](platform::SimulatedPort& p, const protocol::CommandFrame& f, std::uint64_t t) {
          if (f[3] == 'S') p.Deliver(Bytes(Reply('s', 'r', '0', '0', '0')), t + 20);
        });
  }

  // The live DIP poll sends a frame every second for half a minute, then is
  // stopped; returns the longest the window went without a tick.
  std::uint64_t LiveDipForHalfAMinute() {
    std::uint64_t longest = 0;
    form->Button1->Click();
    for (int tick = 0; tick < 3000; ++tick) {
      const std::uint64_t before = loop.NowMs();
      loop.RunFor(10);
      longest = std::max(longest, loop.NowMs() - before);
    }
    form->Button1->Click();
    loop.RunFor(2000);
    return longest;
  }
};

TEST_F(OutputStallTest, ToldOnceCostsOneTimeOutAndResumesByItself) {
  Start();
  ASSERT_EQ(Lines(form->Memo1), std::vector<std::string>{"Ready..."});
  form->Memo1->Clear();
  form->Memo4->Clear();
  port->ClearWritten();
  port->HoldOutput(true, 2000);

  const std::uint64_t longest = LiveDipForHalfAMinute();
  // One write waited out its time-out; no other moment of the window waited
  // longer than a frame's own pauses.
  EXPECT_LE(longest, 2000u + 100u);
  std::uint64_t waited = 0;
  for (const auto& [at, ms] : loop.Sleeps()) {
    if (ms >= 1000) waited += ms;
  }
  EXPECT_EQ(waited, 2000u);
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{kStalled});
  EXPECT_TRUE(port->Written().empty());
  std::size_t shown = 0;
  for (const std::string& line : form->Memo4->Lines()) shown += line == kLiveTx ? 1 : 0;
  EXPECT_GE(shown, 28u);
  std::size_t logged = 0;
  const std::string log = LogContent();
  for (auto at = log.find(kLiveTx); at != std::string::npos; at = log.find(kLiveTx, at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, shown);

  port->HoldOutput(false);
  loop.RunFor(10);
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{kStalled, kResumed}));
  form->StatusBtn->Click();
  loop.RunFor(100);
  EXPECT_EQ(port->Written().size(), protocol::FrameSize);
  EXPECT_EQ(form->Memo1->LastLine(), "Ready...");
}

// On a Windows port the queue of a write cut short reads empty, held line or
// not: only a frame written to the line can tell that it takes output again.
// Each frame of the stall probes the line whole, at a cost of milliseconds,
// and the first that goes through ends the stall.
TEST_F(OutputStallTest, OnAPortThatShowsNoDrainFramesProbeTheLine) {
  port->WriteLikeWindows();
  Start();
  ASSERT_EQ(Lines(form->Memo1), std::vector<std::string>{"Ready..."});
  form->Memo1->Clear();
  port->ClearWritten();
  port->ClearCalls();
  port->HoldOutput(true);

  const std::uint64_t longest = LiveDipForHalfAMinute();
  std::uint64_t timedOut = 0;
  for (const auto& [at, ms] : loop.Sleeps()) {
    if (ms >= 1000) timedOut += ms;
  }
  // Every later frame is one whole write, not ten refused bytes.
  std::size_t probes = 0;
  for (const auto& call : port->Calls()) {
    if (call.name == "WriteFile" &&
        call.args == std::vector<platform::DWORD>{protocol::FrameSize, 0})
      ++probes;
  }
  std::printf("a 30 s stall: one time-out of %llu ms, then %zu frames probed the line\n",
              static_cast<unsigned long long>(timedOut), probes);
  EXPECT_EQ(timedOut, 2010u);
  // The probes' time-out: 2 ms per byte at 9600 bit/s, plus 10 ms.
  std::vector<platform::DWORD> probeTimeout;
  for (const auto& call : port->Calls()) {
    if (call.name == "SetCommTimeouts") probeTimeout = call.args;
  }
  EXPECT_EQ(probeTimeout, (std::vector<platform::DWORD>{2, 10}));
  EXPECT_LE(longest, 2010u + 100u);
  EXPECT_GE(probes, 28u);
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{kStalled});
  EXPECT_TRUE(port->Written().empty());
  EXPECT_TRUE(port->HeldOutput().empty());

  // The line drains; the poll cannot see it, the next frame does.
  port->HoldOutput(false);
  loop.RunFor(500);
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{kStalled});
  form->StatusBtn->Click();
  loop.RunFor(100);
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{kStalled, kResumed, "Ready..."}));
  EXPECT_EQ(port->Written().size(), protocol::FrameSize);
}

}  // namespace
}  // namespace console_test
