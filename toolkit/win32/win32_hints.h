// The controls' hints as the system's tooltips: one tooltip control for the
// window, with a tool for every child window whose control has a hint. The
// tooltip follows the pointer over the tool by itself (it subclasses it).
#pragma once

#include <string>

#include "toolkit/win32/windows_api.h"

namespace toolkit::win32 {

class HintTips {
 public:
  // A tooltip control owned by `owner` (the main window).
  explicit HintTips(HWND owner);
  ~HintTips();
  HintTips(const HintTips&) = delete;
  HintTips& operator=(const HintTips&) = delete;

  // Shows `text` over `tool`; an empty text removes the tool's tip.
  void Set(HWND tool, const std::string& text);
  // The text the tooltip control holds for `tool`, "" for none.
  std::string Text(HWND tool) const;
  HWND Window() const { return tips_; }

 private:
  HWND tips_ = nullptr;
};

}  // namespace toolkit::win32
