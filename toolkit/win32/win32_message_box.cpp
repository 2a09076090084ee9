/*
 * Shows message boxes in a window class of their own, each one a popup with an optional error
 * icon, the wrapped text and an OK button. Show measures the text, sizes the popup around it,
 * centres it over the owner window and disables the owner. Each box stores its manager in
 * GWLP_USERDATA, so that its WM_DESTROY reaches Closed, which drops it from open_ and re-enables
 * the owner once no box remains.
 */
#include "toolkit/win32/win32_message_box.h"

#include <algorithm>

#include "toolkit/win32/win32_look.h"

namespace toolkit::win32 {
namespace {

constexpr char kBoxClass[] = "RM460MessageBox";
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMinTextWidth = 120;
constexpr int kMaxTextWidth = 480;

MessageBoxes* ManagerOf(HWND box) {
  return reinterpret_cast<MessageBoxes*>(::GetWindowLongPtrA(box, GWLP_USERDATA));
}

}  // namespace

MessageBoxes::MessageBoxes() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = BoxProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kBoxClass;
  ::RegisterClassA(&wc);
  font_ = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, DefaultFontFamily());
}

MessageBoxes::~MessageBoxes() {
  // CloseAll ends only because each DestroyWindow runs WM_DESTROY, and Closed removes that box
  // from open_.
  CloseAll();
  ::DeleteObject(font_);
}

HWND MessageBoxes::Show(const std::string& text, const std::string& title, bool error) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  // The text's size in the box's font, wrapped at a sensible width.
  RECT textRect{0, 0, kMaxTextWidth, 0};
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font_);
  ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  // The text wraps at 480 pixels and the box is never narrower than 120, so a text measured at 60
  // wide still gets a 120-wide label.
  const int textWidth = std::max<int>(textRect.right, kMinTextWidth);
  // An error box is at least as tall as its 32-pixel icon, even for a single line of text.
  const int textHeight = std::max<int>(textRect.bottom, error ? kIconSize : 0);
  const int iconSpace = error ? kIconSize + kMargin : 0;

  // For an error box with text measuring 200 by 13, the client area is 12+44+200+12 = 268 wide and
  // 12+32+12+23+12 = 91 tall.
  const int clientWidth = kMargin + iconSpace + textWidth + kMargin;
  const int clientHeight = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
  RECT frame{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;

  // Centred on the main window, a little apart from boxes already standing.
  RECT over{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (owner_ != nullptr) ::GetWindowRect(owner_, &over);
  // Boxes step down and right by 24 pixels for each box already open (0, 24 … 168), and the ninth
  // starts again at 0.
  const int offset = 24 * static_cast<int>(open_.size() % 8);
  const int left = over.left + (over.right - over.left - width) / 2 + offset;
  const int top = over.top + (over.bottom - over.top - height) / 2 + offset;

  HWND box = ::CreateWindowExA(exStyle, kBoxClass, title.c_str(), style, left, top, width, height,
                               owner_, nullptr, instance, nullptr);
  // If creation fails, nothing is recorded and the owner stays enabled; once created, the box gets
  // its manager pointer before any child exists, so a later WM_DESTROY can find it.
  if (box == nullptr) return nullptr;
  ::SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  if (error) {
    HWND icon = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin,
                                  kMargin, kIconSize, kIconSize, box, nullptr, instance, nullptr);
    ::SendMessageA(icon, STM_SETICON,
                   reinterpret_cast<WPARAM>(::LoadIconA(nullptr, MAKEINTRESOURCEA(32513))), 0);
  }
  HWND label = ::CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                                 kMargin + iconSpace, kMargin, textWidth, textHeight, box, nullptr,
                                 instance, nullptr);
  HWND ok = ::CreateWindowExA(
      0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      (clientWidth - kButtonWidth) / 2, clientHeight - kMargin - kButtonHeight, kButtonWidth,
      kButtonHeight, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
  ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessageA(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  // The box is recorded before the owner is disabled, so Closed always has an entry to count.
  open_.push_back(box);
  // Modal for the operator: the main window waits until the last box goes.
  if (owner_ != nullptr) ::EnableWindow(owner_, FALSE);
  ::ShowWindow(box, SW_SHOW);
  ::SetFocus(ok);
  return box;
}

void MessageBoxes::CloseAll() {
  while (!open_.empty()) ::DestroyWindow(open_.back());
}

void MessageBoxes::Closed(HWND box) {
  // A window that is not in the list leaves open_ unchanged.
  open_.erase(std::remove(open_.begin(), open_.end(), box), open_.end());
  // When the owner window no longer exists, it is not re-enabled or activated.
  if (open_.empty() && owner_ != nullptr && ::IsWindow(owner_)) {
    ::EnableWindow(owner_, TRUE);
    ::SetActiveWindow(owner_);
  }
}

LRESULT CALLBACK MessageBoxes::BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // Only OK and cancel commands close the box; any other command is ignored.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // The manager is null when the user data was never set, and then the box is not tracked.
      if (MessageBoxes* manager = ManagerOf(hwnd)) manager->Closed(hwnd);
      return 0;
    default:
      return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace toolkit::win32
