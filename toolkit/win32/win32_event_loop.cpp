#include "toolkit/win32/win32_event_loop.h"

#include "toolkit/timer.h"
#include "toolkit/win32/win32_message_box.h"

namespace toolkit::win32 {
namespace {

constexpr char kTimerWindowClass[] = "RM460TimerWindow";
// Title of the last-resort error display: the program's name.
constexpr char kErrorTitle[] = "rm460-console";

bool IsKeyMessage(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP ||
         msg == WM_CHAR || msg == WM_SYSCHAR;
}

}  // namespace

Win32EventLoop::Win32EventLoop() : boxes_(std::make_unique<MessageBoxes>()) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TimerWindowProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = kTimerWindowClass;
  ::RegisterClassA(&wc);  // fails harmlessly when a former loop registered it
  // A message-only window: it is never shown and gets only our WM_TIMER.
  timerWindow_ = ::CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
  ::SetWindowLongPtrA(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetApplication(this);
  previousClock_ = platform::InstallClock({
      [this] { return NowMs(); },
      {},
      [this](std::uint32_t ms) { Sleep(ms); },
  });
}

Win32EventLoop::~Win32EventLoop() {
  boxes_->CloseAll();
  for (const auto& [timer, id] : timers_) ::KillTimer(timerWindow_, id);
  timers_.clear();
  byId_.clear();
  ::DestroyWindow(timerWindow_);
  platform::InstallClock(previousClock_);
  SetApplication(nullptr);
}

LRESULT CALLBACK Win32EventLoop::TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                 LPARAM lParam) {
  if (msg == WM_TIMER) {
    auto* loop = reinterpret_cast<Win32EventLoop*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (loop != nullptr) {
      auto it = loop->byId_.find(static_cast<UINT_PTR>(wParam));
      // A timer stopped after its tick was queued has nothing more to say.
      if (it != loop->byId_.end()) {
        TTimer* timer = it->second;
        loop->Dispatch([timer] { timer->Tick(); });
      }
    }
    return 0;
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Win32EventLoop::Handle(MSG& msg) {
  if (IsKeyMessage(msg.message) && keyObserver_ && keyObserver_(msg)) return;
  // Tab, Enter and Escape in the main window and the boxes, as in a dialog.
  if (IsKeyMessage(msg.message) && msg.hwnd != nullptr) {
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    if (root != nullptr && ::IsDialogMessageA(root, &msg)) return;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
}

void Win32EventLoop::ProcessMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    Handle(msg);
  }
}

void Win32EventLoop::Run() {
  MSG msg;
  while (!terminated_) {
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // WM_QUIT, or no queue left
    Handle(msg);
  }
  terminated_ = true;
}

void Win32EventLoop::WaitForBoxes() {
  MSG msg;
  while (!boxes_->Open().empty()) {
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Handle(msg);
  }
}

void Win32EventLoop::Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

std::uint64_t Win32EventLoop::NowMs() const {
  return ::GetTickCount64();
}

void Win32EventLoop::StartTimer(TTimer& timer) {
  // SetTimer on a running identifier restarts it; a running timer keeps its
  // countdown.
  if (timers_.count(&timer) > 0) return;
  const UINT_PTR id = nextId_++;
  if (::SetTimer(timerWindow_, id, timer.Interval(), nullptr) == 0) return;
  timers_[&timer] = id;
  byId_[id] = &timer;
}

void Win32EventLoop::StopTimer(TTimer& timer) {
  auto it = timers_.find(&timer);
  if (it == timers_.end()) return;
  // KillTimer also removes a WM_TIMER of it that waits in the queue.
  ::KillTimer(timerWindow_, it->second);
  byId_.erase(it->second);
  timers_.erase(it);
}

void Win32EventLoop::RestTimer(TTimer& timer) {
  if (const UINT_PTR id = TimerIdOf(timer)) ::KillTimer(timerWindow_, id);
}

void Win32EventLoop::ResumeTimer(TTimer& timer) {
  // SetTimer on the same identifier: a full interval from now.
  if (const UINT_PTR id = TimerIdOf(timer)) ::SetTimer(timerWindow_, id, timer.Interval(), nullptr);
}

void Win32EventLoop::WakeTimer(TTimer& timer) {
  ResumeTimer(timer);
  timer.Tick();
}

UINT_PTR Win32EventLoop::TimerIdOf(const TTimer& timer) const {
  auto it = timers_.find(&timer);
  return it == timers_.end() ? 0 : it->second;
}

void Win32EventLoop::SetMainWindow(HWND window) {
  boxes_->SetOwner(window);
}

void Win32EventLoop::MessageBox(const std::string& text, const std::string& title) {
  boxes_->Show(text, title, false);
}

void Win32EventLoop::ShowException(const std::string& message) {
  boxes_->Show(message, kErrorTitle, true);
}

void Win32EventLoop::Terminate() {
  terminated_ = true;
  // Wakes a Run that waits in GetMessage.
  ::PostMessageA(timerWindow_, WM_NULL, 0, 0);
}

}  // namespace toolkit::win32
