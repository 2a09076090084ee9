// A resting timer on the virtual loop: running but not ticking, woken at
// once or resumed on its grid; and the loop's cancellable wakes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/serial/readiness.h"
#include "toolkit/timer.h"
#include "toolkit/virtual_event_loop.h"

namespace {

using ::testing::ElementsAre;
using toolkit::TTimer;
using toolkit::VirtualEventLoop;

class TimerRestTest : public ::testing::Test {
 protected:
  TimerRestTest() {
    timer.SetInterval(10);
    timer.OnTimer = [this](toolkit::TObject*) { ticks.push_back(loop.NowMs()); };
  }
  VirtualEventLoop loop;
  TTimer timer{nullptr};
  std::vector<std::uint64_t> ticks;
};

TEST_F(TimerRestTest, RestsRunningAndWakesAtOnceOrResumesOnItsGrid) {
  loop.RunFor(25);
  EXPECT_THAT(ticks, ElementsAre(10, 20));
  timer.Rest();
  loop.RunFor(100);  // to 125
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(loop.TimerRunning(timer));
  EXPECT_EQ(loop.TimerDue(timer), 130u);

  // Woken: a tick now, the next a full interval later.
  loop.Post(127, [this] { timer.Wake(); });
  loop.RunFor(20);  // to 145
  EXPECT_THAT(ticks, ElementsAre(10, 20, 127, 137));
  EXPECT_FALSE(timer.Resting());

  // Resumed: no tick now, then on the grid it kept.
  timer.Rest();
  loop.RunFor(50);  // to 195
  timer.Resume();
  EXPECT_EQ(ticks.size(), 4u);
  loop.RunFor(10);
  EXPECT_THAT(ticks, ElementsAre(10, 20, 127, 137, 197));

  // Stopping ends a rest; enabling again starts a full interval.
  timer.Rest();
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Resting());
  timer.SetEnabled(true);
  loop.RunFor(10);
  EXPECT_EQ(ticks.back(), 215u);
}

TEST_F(TimerRestTest, ACancelledWakeDoesNotRun) {
  int ran = 0;
  const platform::ReadinessHooks& hooks = platform::Readiness();
  const platform::WakeToken kept = hooks.callAt(30, [&] { ran += 1; });
  const platform::WakeToken dropped = hooks.callAt(20, [&] { ran += 10; });
  const platform::WakeToken late = hooks.callAt(0, [&] { ran += 100; });  // due already: at once
  EXPECT_NE(kept, dropped);
  hooks.cancel(dropped);
  loop.RunFor(0);
  EXPECT_EQ(ran, 100);
  loop.RunFor(50);
  EXPECT_EQ(ran, 101);
  hooks.cancel(late);  // already run: nothing happens
  EXPECT_FALSE(loop.Cancel(kept));
}

}  // namespace
