#include "toolkit/win32/win32_hints.h"

// After the system's header.
#include <commctrl.h>

namespace toolkit::win32 {
namespace {

// The tool structure of the version-5 common controls: without a manifest
// that asks for version 6 the system's tooltip refuses the longer one.
TTTOOLINFOA ToolOf(HWND tool) {
  TTTOOLINFOA info{};
  info.cbSize = TTTOOLINFOA_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = ::GetParent(tool);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  return info;
}

// A tip longer than this is cut; a hint is one short line.
constexpr int kLongestTip = 1024;

}  // namespace

HintTips::HintTips(HWND owner) {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_BAR_CLASSES;  // the tooltip class among them
  ::InitCommonControlsEx(&classes);
  // Shown also while the window is not the active one, and the text taken
  // as it stands (an '&' is no mnemonic).
  tips_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                            ::GetModuleHandleA(nullptr), nullptr);
  if (tips_ != nullptr) ::SendMessageA(tips_, TTM_SETMAXTIPWIDTH, 0, kLongestTip);
}

HintTips::~HintTips() {
  if (tips_ != nullptr) ::DestroyWindow(tips_);
}

void HintTips::Set(HWND tool, const std::string& text) {
  if (tips_ == nullptr || tool == nullptr) return;
  TTTOOLINFOA info = ToolOf(tool);
  const bool known = ::SendMessageA(tips_, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info));
  info = ToolOf(tool);
  if (text.empty()) {
    if (known) ::SendMessageA(tips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    return;
  }
  // The control copies the text.
  info.lpszText = const_cast<char*>(text.c_str());
  ::SendMessageA(tips_, known ? TTM_UPDATETIPTEXTA : TTM_ADDTOOLA, 0,
                 reinterpret_cast<LPARAM>(&info));
}

std::string HintTips::Text(HWND tool) const {
  if (tips_ == nullptr || tool == nullptr) return {};
  TTTOOLINFOA info = ToolOf(tool);
  if (!::SendMessageA(tips_, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) return {};
  std::string text(kLongestTip + 1, '\0');
  info = ToolOf(tool);
  info.lpszText = text.data();
  ::SendMessageA(tips_, TTM_GETTEXTA, text.size(), reinterpret_cast<LPARAM>(&info));
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

}  // namespace toolkit::win32
