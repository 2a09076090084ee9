#include "toolkit/qt/qt_event_loop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <thread>

#include "toolkit/qt/qt_text.h"
#include "toolkit/timer.h"

namespace toolkit::qt {

QtEventLoop::QtEventLoop() : timerOwner_(std::make_unique<QObject>()) {
  // The loop ends when the form closes, not when Qt sees its last window go
  // (a message box closing is not the end of the program).
  QApplication::setQuitOnLastWindowClosed(false);
  SetApplication(this);
  previousClock_ = platform::InstallClock({
      [this] { return NowMs(); },
      {},
      [this](std::uint32_t ms) { Sleep(ms); },
  });
  platform::ReadinessHooks hooks;
#ifndef _WIN32
  // A read notifier also fires when the descriptor hangs up or fails, so a
  // device that goes away wakes the poll too.
  hooks.watchDescriptor = [this](int fd, std::function<void()> ready) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
    return Arm(notifier, std::move(ready));
  };
#endif
  hooks.callAt = [this](std::uint64_t atMs, std::function<void()> due) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const std::uint64_t now = NowMs();
    timer->start(static_cast<int>(atMs > now ? atMs - now : 0));
    return Arm(timer, std::move(due));
  };
  hooks.cancel = [this](platform::WakeToken token) { Disarm(token); };
  previousReadiness_ = platform::InstallReadinessHooks(std::move(hooks));
}

platform::WakeToken QtEventLoop::Arm(QObject* source, std::function<void()> ready) {
  const platform::WakeToken token = nextWake_++;
  source->setParent(timerOwner_.get());
  wakes_[token] = source;
  auto fire = [this, token, ready = std::move(ready)] {
    // Once: the source goes before the wake runs, so that a wake that arms
    // again gets a fresh one.
    Disarm(token);
    Dispatch(ready);
  };
  if (auto* notifier = qobject_cast<QSocketNotifier*>(source)) {
    QObject::connect(notifier, &QSocketNotifier::activated, fire);
  } else {
    QObject::connect(static_cast<QTimer*>(source), &QTimer::timeout, fire);
  }
  return token;
}

void QtEventLoop::Disarm(platform::WakeToken token) {
  auto it = wakes_.find(token);
  if (it == wakes_.end()) return;
  if (auto* notifier = qobject_cast<QSocketNotifier*>(it->second)) notifier->setEnabled(false);
  if (auto* timer = qobject_cast<QTimer*>(it->second)) timer->stop();
  // Later, not now: it may be the source whose signal is running.
  it->second->deleteLater();
  wakes_.erase(it);
}

QtEventLoop::~QtEventLoop() {
  platform::InstallReadinessHooks(previousReadiness_);
  wakes_.clear();
  timers_.clear();
  timerOwner_.reset();
  platform::InstallClock(previousClock_);
  SetApplication(nullptr);
}

void QtEventLoop::ProcessMessages() {
  QCoreApplication::processEvents();
}

void QtEventLoop::Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t QtEventLoop::NowMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void QtEventLoop::StartTimer(TTimer& timer) {
  QTimer*& qtimer = timers_[&timer];
  if (qtimer == nullptr) {
    qtimer = new QTimer(timerOwner_.get());
    qtimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtimer, &QTimer::timeout,
                     [this, &timer] { Dispatch([&timer] { timer.Tick(); }); });
  }
  const int interval = static_cast<int>(timer.Interval());
  // QTimer::start() restarts a running timer; a running one keeps its countdown.
  if (qtimer->isActive() && qtimer->interval() == interval) return;
  qtimer->start(interval);
}

void QtEventLoop::StopTimer(TTimer& timer) {
  auto it = timers_.find(&timer);
  if (it == timers_.end()) return;
  it->second->stop();
  // Later, not now: the timer may be stopping itself from its own tick.
  it->second->deleteLater();
  timers_.erase(it);
}

void QtEventLoop::RestTimer(TTimer& timer) {
  if (QTimer* qtimer = QtTimerOf(timer)) qtimer->stop();
}

void QtEventLoop::ResumeTimer(TTimer& timer) {
  if (QTimer* qtimer = QtTimerOf(timer)) qtimer->start(static_cast<int>(timer.Interval()));
}

void QtEventLoop::WakeTimer(TTimer& timer) {
  ResumeTimer(timer);
  timer.Tick();
}

QTimer* QtEventLoop::QtTimerOf(const TTimer& timer) const {
  auto it = timers_.find(&timer);
  return it == timers_.end() ? nullptr : it->second;
}

void QtEventLoop::MessageBox(const std::string& text, const std::string& title) {
  ShowBox(QMessageBox::NoIcon, ToQString(title), ToQString(text));
}

void QtEventLoop::ShowException(const std::string& message) {
  ShowBox(QMessageBox::Critical, QCoreApplication::applicationName(), ToQString(message));
}

void QtEventLoop::ShowBox(int icon, const QString& title, const QString& text) {
  // Shown and left: the operator must answer it before using the console
  // again, but the handler that raised it returns at once. A box that waited
  // in a nested loop would hold its caller, and with it whatever called
  // that: the poll tick it was raised in (Qt never runs a timer's tick again
  // while the tick is still running, so no byte would be read until OK), or
  // the frame whose bytes were being written.
  QWidget* parent = mainWindow_ != nullptr ? mainWindow_.data() : QApplication::activeWindow();
  auto* box =
      new QMessageBox(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Modal for the whole console, and centred over its window (its parent)
  // whether or not that window is the active one.
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

void QtEventLoop::SetMainWindow(QWidget* window) {
  mainWindow_ = window;
}

void QtEventLoop::Terminate() {
  terminated_ = true;
  if (running_ != nullptr) running_->quit();
}

void QtEventLoop::Run() {
  if (terminated_) return;
  QEventLoop loop;
  running_ = &loop;
  loop.exec();
  running_ = nullptr;
}

}  // namespace toolkit::qt
