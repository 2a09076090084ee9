// Where the console's behaviour depends on its event loop, the virtual loop
// of the tests does what the program's Qt loop does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/timer.h"
#include "toolkit/virtual_event_loop.h"

namespace toolkit {
namespace {

// A 10 ms timer whose tick pumps messages for 35 ms (as a tick that sends a
// frame does) never ticks inside its own tick; another timer does, and the
// ticks the busy one missed are not made up afterwards.
TEST(VirtualLoopRules, ATimerDoesNotTickInsideItsOwnTick) {
  VirtualEventLoop loop;
  TTimer busy(nullptr);
  TTimer other(nullptr);
  busy.SetInterval(10);
  other.SetInterval(10);
  std::vector<std::uint64_t> busyTicks;
  std::vector<std::uint64_t> otherTicks;
  int depth = 0;
  int deepest = 0;
  busy.OnTimer = [&](TObject*) {
    busyTicks.push_back(loop.NowMs());
    deepest = std::max(deepest, ++depth);
    if (busyTicks.size() == 1) {
      for (int i = 0; i < 7; ++i) {
        loop.Sleep(5);
        loop.ProcessMessages();
      }
    }
    --depth;
  };
  other.OnTimer = [&](TObject*) { otherTicks.push_back(loop.NowMs()); };
  loop.RunFor(60);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(busyTicks, (std::vector<std::uint64_t>{10, 50, 60}));
  // The other timer ticked inside the busy tick, at its first pump after
  // 10 ms and then at 20, 30 and 40.
  EXPECT_EQ(otherTicks, (std::vector<std::uint64_t>{15, 20, 30, 40, 50, 60}));
}

// Stopped and started again inside its own tick, a timer still does not tick
// inside it (in Qt it would run on a new QTimer, which TTimer holds back too).
TEST(VirtualLoopRules, ATimerStartedAgainInItsTickStillWaitsForItsEnd) {
  VirtualEventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&](TObject*) {
    ticks.push_back(loop.NowMs());
    if (ticks.size() > 1) return;
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    loop.Sleep(15);
    loop.ProcessMessages();
  };
  loop.RunFor(30);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{10, 30}));
}

// A message box does not wait for its OK in either loop: the handler that
// raised it goes on, and so does everything else.
TEST(VirtualLoopRules, AMessageBoxDoesNotWait) {
  VirtualEventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(100);
  std::vector<std::uint64_t> after;
  timer.OnTimer = [&](TObject*) {
    loop.MessageBox("1 bills does not out", "Time Out");
    after.push_back(loop.NowMs());
  };
  loop.RunFor(300);
  EXPECT_EQ(after, (std::vector<std::uint64_t>{100, 200, 300}));
  ASSERT_EQ(loop.MessageBoxes().size(), 3u);
  EXPECT_EQ(loop.MessageBoxes()[2].atMs, 300u);
}

}  // namespace
}  // namespace toolkit
