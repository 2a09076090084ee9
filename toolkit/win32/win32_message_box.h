// Message boxes that do not hold up the caller: each is a small window of
// its own with the text, the title and an OK button. While one stands, the
// main window takes no input (the box is modal for the operator), but the
// event loop goes on: timers tick, replies arrive, frames are sent, and a
// second box can open beside the first.
#pragma once

#include <string>
#include <vector>

#include "toolkit/win32/windows_api.h"

namespace toolkit::win32 {

class MessageBoxes {
 public:
  MessageBoxes();
  ~MessageBoxes();
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  // The window disabled while a box stands (none: no window is disabled).
  void SetOwner(HWND owner) { owner_ = owner; }
  // Opens a box and returns at once; its window.
  HWND Show(const std::string& text, const std::string& title, bool error);
  // The boxes standing now, oldest first.
  const std::vector<HWND>& Open() const { return open_; }
  // Closes every box (the program is ending).
  void CloseAll();

 private:
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Closed(HWND box);

  HWND owner_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HWND> open_;
};

}  // namespace toolkit::win32
