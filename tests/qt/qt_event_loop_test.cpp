#include "toolkit/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "tests/qt/qt_test_app.h"
#include "toolkit/timer.h"

namespace {

using qt_test::RecordingLoop;
using toolkit::TTimer;
using toolkit::qt::QtEventLoop;

// Delivers one timeout of a running QTimer now, as its interval running out would.
void Expire(QTimer& qtimer) {
  QTimerEvent event(qtimer.timerId());
  QCoreApplication::sendEvent(&qtimer, &event);
}

// Runs a task on the next pass of whatever event loop is running.
void Later(std::function<void()> task) {
  QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

TEST(QtEventLoop, EnablingARunningTimerLeavesItsCountdownAlone) {
  RecordingLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(10000);
  QTimer* qtimer = loop.QtTimerOf(timer);
  ASSERT_NE(qtimer, nullptr);
  ASSERT_TRUE(qtimer->isActive());
  // Only so that a restart would show in the remaining time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = qtimer->remainingTime();
  ASSERT_LE(before, 9980);

  timer.SetEnabled(true);
  loop.StartTimer(timer);  // as if asked again while running
  EXPECT_EQ(loop.QtTimerOf(timer), qtimer);
  EXPECT_LE(qtimer->remainingTime(), before);

  timer.SetEnabled(false);
  EXPECT_EQ(loop.QtTimerOf(timer), nullptr);
  timer.SetEnabled(true);
  ASSERT_NE(loop.QtTimerOf(timer), nullptr);
  EXPECT_GT(loop.QtTimerOf(timer)->remainingTime(), before);  // a full interval again
  EXPECT_EQ(loop.QtTimerOf(timer)->interval(), 10000);
}

TEST(QtEventLoop, TimerTicksRunThroughDispatch) {
  RecordingLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) {
    if (++ticks == 2) throw std::runtime_error("tick failed");
  };
  Expire(*loop.QtTimerOf(timer));
  Expire(*loop.QtTimerOf(timer));
  Expire(*loop.QtTimerOf(timer));
  EXPECT_EQ(ticks, 3);  // the failed tick did not stop the timer
  EXPECT_EQ(loop.errors, std::vector<std::string>{"tick failed"});
}

TEST(QtEventLoop, ATimerDoesNotTickInsideItsOwnTick) {
  RecordingLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) {
    ++ticks;
    deepest = std::max(deepest, ++depth);
    // Falls due again while this tick pumps messages: let go.
    if (ticks == 1) Expire(*loop.QtTimerOf(timer));
    --depth;
  };
  Expire(*loop.QtTimerOf(timer));
  Expire(*loop.QtTimerOf(timer));
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(deepest, 1);
}

TEST(QtEventLoop, ATimerThatStopsItselfInItsTickIsSafe) {
  RecordingLoop loop;
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  timer.OnTimer = [&](toolkit::TObject*) { timer.SetEnabled(false); };
  Expire(*loop.QtTimerOf(timer));
  EXPECT_EQ(loop.QtTimerOf(timer), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(loop.errors.empty());
}

// The message box on screen, or nullptr.
QMessageBox* ShownBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

// Closes every box on screen and lets the closed ones go.
void CloseBoxes() {
  while (QMessageBox* box = ShownBox()) box->button(QMessageBox::Ok)->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(QtEventLoop, MessageBoxIsModalCentredOverTheConsoleAndDoesNotWait) {
  QtEventLoop loop;
  QWidget console;
  console.setGeometry(100, 100, 600, 300);
  console.show();
  QWidget other;  // another window of the desktop is the active one
  other.setGeometry(750, 450, 200, 100);
  other.show();
  other.activateWindow();
  loop.SetMainWindow(&console);
  TTimer timer(nullptr);
  timer.SetInterval(60000);
  int ticks = 0;
  timer.OnTimer = [&](toolkit::TObject*) { ++ticks; };
  // Were the box to wait for its OK, this would close it, and the checks
  // below would fail rather than hang.
  Later(CloseBoxes);

  Expire(*loop.QtTimerOf(timer));
  loop.MessageBox("7 bills does not out", "Time Out");
  QMessageBox* box = ShownBox();
  ASSERT_NE(box, nullptr) << "the box waited for its OK";
  Expire(*loop.QtTimerOf(timer));  // timers go on while it is shown
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(box->text(), "7 bills does not out");
  EXPECT_EQ(box->windowTitle(), "Time Out");
  EXPECT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(box->parentWidget(), &console);
  const QPoint offset = box->geometry().center() - console.geometry().center();
  EXPECT_LE(offset.manhattanLength(), 4) << "box at " << box->x() << "," << box->y();

  box->button(QMessageBox::Ok)->click();
  EXPECT_EQ(ShownBox(), nullptr);
  CloseBoxes();
}

TEST(QtEventLoop, AnErrorIsShownWithoutWaitingAndTheNextEventRuns) {
  QtEventLoop loop;
  Later(CloseBoxes);
  bool nextRan = false;
  loop.Dispatch([] { throw std::invalid_argument("'x' is not a valid integer value"); });
  QMessageBox* box = ShownBox();
  ASSERT_NE(box, nullptr) << "the error display waited for its OK";
  loop.Dispatch([&] { nextRan = true; });
  EXPECT_TRUE(nextRan);
  EXPECT_EQ(box->text(), "'x' is not a valid integer value");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  // A second error while the first is shown gets a box of its own.
  loop.Dispatch([] { throw std::invalid_argument("'' is not a valid integer value"); });
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    shown += qobject_cast<QMessageBox*>(w) && w->isVisible();
  EXPECT_EQ(shown, 2);
  CloseBoxes();
  EXPECT_EQ(ShownBox(), nullptr);
}

TEST(QtEventLoop, RunHandlesEventsUntilTerminate) {
  QtEventLoop loop;
  int ran = 0;
  Later([&] { ++ran; });
  Later([&] { loop.Terminate(); });
  loop.Run();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(loop.Terminated());
  loop.Run();  // already terminated: returns at once
}

TEST(QtEventLoop, SleepBlocksAndIsThePlatformSleep) {
  QtEventLoop loop;
  bool ran = false;
  Later([&] { ran = true; });
  const std::uint64_t start = loop.NowMs();
  platform::Sleep(30);
  EXPECT_GE(loop.NowMs() - start, 30u);
  EXPECT_FALSE(ran);  // nothing was handled while sleeping
  loop.ProcessMessages();
  EXPECT_TRUE(ran);
  EXPECT_NEAR(static_cast<double>(platform::TickCountMs()), static_cast<double>(loop.NowMs()), 5.0);
  EXPECT_EQ(&toolkit::Application(), &loop);
}

}  // namespace
