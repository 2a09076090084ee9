// The Windows event loop: SetTimer timers under the timer rule, ticks and
// errors through Dispatch, boxes that do not hold up the caller.
#include "toolkit/win32/win32_event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/timer.h"
#include "toolkit/win32/win32_message_box.h"

namespace {

using toolkit::TTimer;
using toolkit::win32::Win32EventLoop;

// One interval of a running timer runs out now, as the system would say it.
void Expire(Win32EventLoop& loop, const TTimer& timer) {
  ::SendMessageA(loop.TimerWindow(), WM_TIMER, loop.TimerIdOf(timer), 0);
}

std::string TextOf(HWND window) {
  char text[256] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// The static text of a box (its first STATIC child with text).
std::string BoxText(HWND box) {
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    ::GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) == "Static" && !TextOf(child).empty()) return TextOf(child);
  }
  return {};
}

TEST(Win32EventLoop, EnablingARunningTimerLeavesItsCountdownAlone) {
  Win32EventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(10000);
  const UINT_PTR running = loop.TimerIdOf(timer);
  ASSERT_NE(running, 0u);

  // Asked again while running: the same system timer goes on, not restarted.
  timer.SetEnabled(true);
  loop.StartTimer(timer);
  EXPECT_EQ(loop.TimerIdOf(timer), running);

  timer.SetEnabled(false);
  EXPECT_EQ(loop.TimerIdOf(timer), 0u);
  // A stopped timer that is enabled starts a full interval on a new timer.
  timer.SetEnabled(true);
  EXPECT_NE(loop.TimerIdOf(timer), 0u);
  EXPECT_NE(loop.TimerIdOf(timer), running);
}

TEST(Win32EventLoop, ARestingTimerKeepsRunningAndWakesWithATick) {
  Win32EventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) { ++ticks; };
  const UINT_PTR id = loop.TimerIdOf(timer);
  timer.Rest();
  EXPECT_TRUE(timer.Resting());
  EXPECT_EQ(loop.TimerIdOf(timer), id);  // still running, on the same identifier
  timer.Wake();
  EXPECT_EQ(ticks, 1);  // a tick at once
  timer.Rest();
  timer.Resume();
  EXPECT_EQ(ticks, 1);  // none now
  EXPECT_FALSE(timer.Resting());
  EXPECT_EQ(loop.TimerIdOf(timer), id);
}

TEST(Win32EventLoop, TicksRunThroughDispatchAndAStoppedTimerSaysNoMore) {
  Win32EventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) {
    if (++ticks == 2) throw std::runtime_error("tick failed");
  };
  const UINT_PTR id = loop.TimerIdOf(timer);
  for (int i = 0; i < 3; ++i) Expire(loop, timer);
  EXPECT_EQ(ticks, 3);  // the failed tick did not stop the timer
  ASSERT_EQ(loop.Boxes().Open().size(), 1u);
  EXPECT_EQ(BoxText(loop.Boxes().Open()[0]), "tick failed");

  timer.SetEnabled(false);
  ::SendMessageA(loop.TimerWindow(), WM_TIMER, id, 0);  // one that was queued already
  EXPECT_EQ(ticks, 3);
}

TEST(Win32EventLoop, MessageBoxReturnsAtOnceAndTheLoopGoesOn) {
  Win32EventLoop loop;
  HWND main = ::CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, ::GetModuleHandleA(nullptr), nullptr);
  loop.SetMainWindow(main);
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) { ++ticks; };

  loop.MessageBox("7 bills does not out", "Time Out");
  ASSERT_EQ(loop.Boxes().Open().size(), 1u);
  HWND first = loop.Boxes().Open()[0];
  EXPECT_EQ(TextOf(first), "Time Out");
  EXPECT_EQ(BoxText(first), "7 bills does not out");
  EXPECT_TRUE(::IsWindowVisible(first));
  // Modal for the operator: the main window takes no input meanwhile...
  EXPECT_FALSE(::IsWindowEnabled(main));
  // ...but timers go on, and a second box opens beside the first.
  Expire(loop, timer);
  loop.ProcessMessages();
  EXPECT_EQ(ticks, 1);
  loop.MessageBox("6 bills does not out", "Time Out");
  ASSERT_EQ(loop.Boxes().Open().size(), 2u);

  // OK closes a box; the main window takes input again after the last.
  ::SendMessageA(::GetDlgItem(first, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(loop.Boxes().Open().size(), 1u);
  EXPECT_FALSE(::IsWindowEnabled(main));
  ::SendMessageA(loop.Boxes().Open()[0], WM_CLOSE, 0, 0);
  EXPECT_TRUE(loop.Boxes().Open().empty());
  EXPECT_TRUE(::IsWindowEnabled(main));
  loop.SetMainWindow(nullptr);
  ::DestroyWindow(main);
}

TEST(Win32EventLoop, AnErrorWithoutAWindowWaitsForTheOperator) {
  Win32EventLoop loop;
  loop.ShowException("Start-up failed.");
  ASSERT_EQ(loop.Boxes().Open().size(), 1u);
  HWND box = loop.Boxes().Open()[0];
  EXPECT_EQ(BoxText(box), "Start-up failed.");
  ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  loop.WaitForBoxes();  // returns once the operator has closed it
  EXPECT_TRUE(loop.Boxes().Open().empty());
  EXPECT_FALSE(::IsWindow(box));
}

TEST(Win32EventLoop, RunHandlesMessagesUntilTerminate) {
  Win32EventLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) {
    if (++ticks == 2) loop.Terminate();
  };
  for (int i = 0; i < 2; ++i) {
    ::PostMessageA(loop.TimerWindow(), WM_TIMER, loop.TimerIdOf(timer), 0);
  }
  loop.Run();
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(loop.Terminated());
  loop.Run();  // returns at once once terminated
}

}  // namespace
