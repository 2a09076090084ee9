// The program's event loop on Windows: the thread's message queue is the
// pump, each TTimer runs on a SetTimer timer of a hidden message window, and
// the message box and the error display are boxes that do not stop the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "toolkit/event_loop.h"
#include "toolkit/win32/windows_api.h"

namespace toolkit::win32 {

class MessageBoxes;

class Win32EventLoop : public EventLoop {
 public:
  // Installs itself as the application and as the platform's tick and Sleep;
  // the destructor puts the old ones back.
  Win32EventLoop();
  ~Win32EventLoop() override;
  Win32EventLoop(const Win32EventLoop&) = delete;
  Win32EventLoop& operator=(const Win32EventLoop&) = delete;

  void ProcessMessages() override;
  // Blocks the thread: nothing is handled while it sleeps.
  void Sleep(std::uint32_t milliseconds) override;
  std::uint64_t NowMs() const override;
  void StartTimer(TTimer& timer) override;
  void StopTimer(TTimer& timer) override;
  // A resting timer keeps its identifier with no system timer behind it.
  // The loop lends no readiness services: the serial poll keeps ticking.
  void RestTimer(TTimer& timer) override;
  void ResumeTimer(TTimer& timer) override;
  void WakeTimer(TTimer& timer) override;
  // Shows the box and returns at once: the poll, the timers and the sending
  // of frames go on while it stands. The main window takes no input until
  // the last box is closed.
  void MessageBox(const std::string& text, const std::string& title) override;
  void ShowException(const std::string& message) override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }

  // Handles messages until Terminate; returns at once if it came already.
  void Run();
  // Handles messages until every box is closed: a box raised where no main
  // window is left (an error at start-up) is not lost with the program.
  void WaitForBoxes();
  // The window the boxes belong to (disabled while one stands).
  void SetMainWindow(HWND window);
  // Sees every key message before the dialog keys are handled, so that a
  // button's key-down is told even for Enter and Tab; true when it handled
  // the message whole.
  void SetKeyObserver(std::function<bool(const MSG&)> observer) {
    keyObserver_ = std::move(observer);
  }

  // The SetTimer identifier of a running timer, or 0 while it is stopped.
  UINT_PTR TimerIdOf(const TTimer& timer) const;
  // The hidden window that receives the timers' WM_TIMER.
  HWND TimerWindow() const { return timerWindow_; }
  // The boxes standing now, oldest first.
  const MessageBoxes& Boxes() const { return *boxes_; }

 private:
  static LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // One message: dialog keys (Tab, Enter) for our windows, then dispatch.
  void Handle(MSG& msg);

  HWND timerWindow_ = nullptr;
  std::map<const TTimer*, UINT_PTR> timers_;
  std::map<UINT_PTR, TTimer*> byId_;
  UINT_PTR nextId_ = 1;
  std::unique_ptr<MessageBoxes> boxes_;
  std::function<bool(const MSG&)> keyObserver_;
  bool terminated_ = false;
  platform::ClockHooks previousClock_;
};

}  // namespace toolkit::win32
