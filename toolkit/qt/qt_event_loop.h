// The program's event loop on Qt: the message pump is Qt's, each TTimer runs
// on a QTimer, and the message box and the error display are QMessageBoxes.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial/readiness.h"
#include "toolkit/event_loop.h"

class QEventLoop;
class QObject;
class QTimer;

namespace toolkit::qt {

class QtEventLoop : public EventLoop {
 public:
  // Needs the QApplication to exist. Installs itself as the application and
  // as the platform's tick and Sleep; the destructor puts the old ones back.
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void ProcessMessages() override;
  // Blocks the thread: nothing is handled while it sleeps.
  void Sleep(std::uint32_t milliseconds) override;
  std::uint64_t NowMs() const override;
  void StartTimer(TTimer& timer) override;
  void StopTimer(TTimer& timer) override;
  // A resting timer keeps its QTimer, stopped.
  void RestTimer(TTimer& timer) override;
  void ResumeTimer(TTimer& timer) override;
  void WakeTimer(TTimer& timer) override;
  // Modal for the operator, centred over the main window, and returning at
  // once: timers, the serial poll and sending go on while it is shown.
  void MessageBox(const std::string& text, const std::string& title) override;
  void ShowException(const std::string& message) override;
  // The window the boxes are centred over and belong to.
  void SetMainWindow(QWidget* window);
  void Terminate() override;
  bool Terminated() const override { return terminated_; }

  // Handles events until Terminate; returns at once if it came already.
  void Run();

  // The QTimer that runs a timer, or nullptr while it is stopped.
  QTimer* QtTimerOf(const TTimer& timer) const;

 private:
  // Parent of every QTimer, so that none outlives the loop.
  std::unique_ptr<QObject> timerOwner_;
  void ShowBox(int icon, const QString& title, const QString& text);

  std::map<const TTimer*, QTimer*> timers_;
  QPointer<QWidget> mainWindow_;
  // The wakes lent to the serial backends (platform/serial/readiness.h): a socket
  // notifier on a descriptor or a single-shot timer, each called once.
  platform::WakeToken Arm(QObject* source, std::function<void()> ready);
  void Disarm(platform::WakeToken token);
  std::map<platform::WakeToken, QObject*> wakes_;
  platform::WakeToken nextWake_ = 1;
  platform::ReadinessHooks previousReadiness_;
  QEventLoop* running_ = nullptr;
  bool terminated_ = false;
  platform::ClockHooks previousClock_;
};

}  // namespace toolkit::qt
