/*
 * Mirrors a TForm and its controls as native windows: a frame with one content child that scrolls
 * under it, and one child window per control, built by walking the component tree and each
 * control's parent chain. As the controls' observer, the binding copies each reported change onto
 * its window; in the other direction the frame, container and subclassed window procedures turn
 * native notifications into control calls passed through Application().Dispatch. windows_ and
 * controls_ link controls and handles both ways, and mirroring_ marks the binding's own window
 * changes so that the notifications they raise are not fed back. With a Win32EventLoop the binding
 * is also the boxes' owner window and the loop's key observer until it is destroyed.
 */
#include "toolkit/win32/win32_form_binding.h"

#include <algorithm>

#include "toolkit/event_loop.h"
#include "toolkit/memo.h"
#include "toolkit/std_controls.h"
#include "toolkit/win32/win32_event_loop.h"

namespace toolkit::win32 {
namespace {

constexpr char kFrameClass[] = "RM460Form";
constexpr char kContainerClass[] = "RM460Panel";
// Pixels one scroll-arrow step moves the content; the scroll range is counted in pixels, since the
// page is the client size.
constexpr int kScrollLine = 16;
// The list of a drop-down shows this many items below its field.
constexpr int kDropDownItems = 8;

// Null for a window whose user data was never set or was cleared in the destructor; the window
// procedures then fall through to DefWindowProc.
FormBinding* BindingOf(HWND hwnd) {
  return reinterpret_cast<FormBinding*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Both classes get the arrow cursor; the container has no background brush, so all of its painting
// is PaintContainer's.
void RegisterClasses(WNDPROC frameProc, WNDPROC containerProc) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hIcon = ::LoadIconA(nullptr, MAKEINTRESOURCEA(32512));      // IDI_APPLICATION
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = frameProc;
  wc.lpszClassName = kFrameClass;
  ::RegisterClassA(&wc);  // a second binding finds them registered
  wc.hIcon = nullptr;
  wc.hbrBackground = nullptr;  // painted in the control's colour
  wc.lpfnWndProc = containerProc;
  wc.lpszClassName = kContainerClass;
  ::RegisterClassA(&wc);
}

// The buffer has room for the terminator and is cut back to the count actually copied, so a
// failing call gives an empty string.
std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = ::GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// A window's text cannot hold a zero byte: it is shown as a blank.
std::string Showable(const std::string& text) {
  // Without this, c_str() would end the text at the first zero byte.
  std::string out = text;
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

// A negative GetKeyState value means the key is down as of the message now being handled.
TShiftState CurrentShiftState() {
  TShiftState shift = 0;
  if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// The name is kept as a global atom in a window property; an empty name stores nothing, and a
// failed atom leaves no property. Each atom added here is deleted by RemoveDesignName.
void SetDesignName(HWND window, const std::string& name) {
  if (name.empty()) return;
  const ATOM atom = ::GlobalAddAtomA(name.c_str());
  if (atom != 0) ::SetPropA(window, kDesignNameProperty, reinterpret_cast<HANDLE>(atom));
}

// Zero when the window had no name, and then no atom is deleted.
void RemoveDesignName(HWND window) {
  const auto atom =
      static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::RemovePropA(window, kDesignNameProperty)));
  if (atom != 0) ::GlobalDeleteAtom(atom);
}

}  // namespace

// Empty when the window has no name or the atom lookup fails; a name is read back through a
// 256-byte buffer.
std::string DesignNameOf(HWND window) {
  const auto atom =
      static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::GetPropA(window, kDesignNameProperty)));
  if (atom == 0) return {};
  char name[256] = {};
  const UINT n = ::GlobalGetAtomNameA(atom, name, sizeof name);
  return std::string(name, n);
}

// The classes are registered before any window is made; until the user data is set just after
// creation, the frame's messages see no binding and go to DefWindowProc.
FormBinding::FormBinding(TForm& form) : form_(form) {
  RegisterClasses(FrameProc, ContainerProc);
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  // System menu and minimise; a maximise box only where the form wants one.
  // The border can be resized; scroll bars come when the window is smaller
  // than its content.
  DWORD style =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
  if (form_.MaximizeButton) style |= WS_MAXIMIZEBOX;
  // Created with zero size: Show gives the frame its real size and position.
  frame_ =
      ::CreateWindowExA(0, kFrameClass, Showable(form_.Caption()).c_str(), style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
  ::SetWindowLongPtrA(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetDesignName(frame_, form_.Name);
  // Sized to the form's client area; UpdateScrollBars moves it by the scroll offsets.
  content_ =
      ::CreateWindowExA(0, kContainerClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                        form_.ClientWidth, form_.ClientHeight, frame_, nullptr, instance, nullptr);
  ::SetWindowLongPtrA(content_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  hints_ = std::make_unique<HintTips>(frame_);
  // The form maps to the frame, so its caption change sets the title bar; its colour is painted on
  // content_.
  windows_[&form_] = frame_;
  controls_[frame_] = &form_;
  // The binding observes the form before its controls' windows are made, so changes reported from
  // then on are mirrored.
  form_.SetObserver(this);
  BuildAll(form_);

  // With any other loop the binding takes no owner-window or key role.
  if (auto* loop = dynamic_cast<Win32EventLoop*>(&Application())) {
    loop->SetMainWindow(frame_);
    loop->SetKeyObserver([this](const MSG& msg) { return KeyMessage(msg); });
  }
}

// Detaching from the loop first means no key message reaches a binding being torn down.
FormBinding::~FormBinding() {
  if (auto* loop = dynamic_cast<Win32EventLoop*>(&Application())) {
    loop->SetKeyObserver({});
    loop->SetMainWindow(nullptr);
  }
  // windows_ holds the form too, so the form's observer is cleared here as well; each design-name
  // atom is released.
  for (auto& [control, window] : windows_) {
    const_cast<TControl*>(control)->SetObserver(nullptr);
    RemoveDesignName(window);
  }
  hints_.reset();
  // The frame takes every child window with it.
  ::SetWindowLongPtrA(frame_, GWLP_USERDATA, 0);
  ::SetWindowLongPtrA(content_, GWLP_USERDATA, 0);
  ::DestroyWindow(frame_);
}

HWND FormBinding::HandleOf(const TControl& control) const {
  auto it = windows_.find(&control);
  return it == windows_.end() ? nullptr : it->second;
}

TControl* FormBinding::ControlOf(HWND window) const {
  auto it = controls_.find(window);
  return it == controls_.end() ? nullptr : it->second;
}

// The drop-down and, when it has one, its edit field; both are subclassed and both carry the hint.
std::vector<HWND> FormBinding::ListParts(HWND list) const {
  std::vector<HWND> parts{list};
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (::GetComboBoxInfo(list, &info) && info.hwndItem != nullptr) parts.push_back(info.hwndItem);
  return parts;
}

// The property lets the static subclass procedures find this binding; the saved procedure is what
// they forward to and put back on WM_NCDESTROY.
void FormBinding::Subclass(HWND window, WNDPROC proc) {
  ::SetPropA(window, "RM460.Binding", reinterpret_cast<HANDLE>(this));
  originalProcs_[window] = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

// Walks ownership (Components), not parenting: Build follows each control's Parent itself, so the
// order of owned components does not decide where a window goes. Components that are not controls
// are walked too, for what they own.
void FormBinding::BuildAll(TComponent& owner) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* component = owner.Components(i);
    if (auto* control = dynamic_cast<TControl*>(component)) Build(*control);
    BuildAll(*component);
  }
}

// Builds each control's window once; a later call for the same control returns the handle it made.
HWND FormBinding::Build(TControl& control) {
  if (HWND known = HandleOf(control)) return known;
  if (dynamic_cast<TForm*>(&control) != nullptr) return nullptr;  // one window per binding

  // The parent's window first, so that it exists and siblings stack in the
  // order they were made.
  HWND parent = content_;
  // A control with no parent or with the form as parent goes on content_; so does one whose
  // parent's window could not be made.
  if (control.Parent() != nullptr && control.Parent() != &form_) {
    if (HWND p = Build(*control.Parent())) parent = p;
  }

  // STATIC is the class for a label and for any control type not matched below.
  const char* windowClass = "STATIC";
  DWORD style = WS_CHILD;
  DWORD exStyle = 0;
  const TBounds& b = control.Bounds;
  int height = b.Height;
  WNDPROC subclass = nullptr;
  // The first matching cast picks the class, so a control that matches several casts takes the
  // earliest branch.
  if (dynamic_cast<TButton*>(&control) != nullptr) {
    windowClass = "BUTTON";
    // A coloured caption needs the button drawn by us.
    style |= WS_TABSTOP | (control.FontColor() != clWindowText ? BS_OWNERDRAW : BS_PUSHBUTTON);
  } else if (dynamic_cast<TEdit*>(&control) != nullptr) {
    windowClass = "EDIT";
    style |= WS_TABSTOP | ES_AUTOHSCROLL;
    exStyle |= WS_EX_CLIENTEDGE;
    subclass = EditProc;
  } else if (dynamic_cast<TComboBox*>(&control) != nullptr) {
    windowClass = "COMBOBOX";
    style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    // A drop-down's height includes its open list: a field of Height 21 gives 21 * 9 = 189 pixels,
    // the field plus eight items of the same height.
    height = b.Height * (kDropDownItems + 1);
  } else if (dynamic_cast<TCheckBox*>(&control) != nullptr) {
    windowClass = "BUTTON";
    style |= WS_TABSTOP | BS_CHECKBOX;
  } else if (dynamic_cast<TMemo*>(&control) != nullptr) {
    windowClass = "EDIT";
    // Lines are not wrapped: a line of the pane is a line of the control.
    style |=
        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL;
    exStyle |= WS_EX_CLIENTEDGE;
    subclass = PaneProc;
  } else if (dynamic_cast<TPanel*>(&control) != nullptr) {
    windowClass = kContainerClass;
    style |= WS_CLIPSIBLINGS;
  } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
    style |= SS_NOTIFY | SS_NOPREFIX | SS_CENTERIMAGE |
             (label->Alignment == taCenter         ? SS_CENTER
              : label->Alignment == taRightJustify ? SS_RIGHT
                                                   : SS_LEFT);
  }

  // The child identifier goes with WM_COMMAND, but Command finds the control by the child's
  // handle.
  const int id = nextId_++;
  HWND window = ::CreateWindowExA(exStyle, windowClass, "", style, b.Left, b.Top, b.Width, height,
                                  parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  ::GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) return nullptr;
  // A pointer comparison: it holds only when the branch above chose kContainerClass. Panels get
  // the user data so that ContainerProc handles their children's notifications and paint.
  if (windowClass == kContainerClass) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  if (subclass != nullptr) Subclass(window, subclass);
  if (dynamic_cast<TComboBox*>(&control) != nullptr) {
    // The pointer over the list or its field: the list's mouse enter.
    for (HWND part : ListParts(window)) Subclass(part, ListProc);
  }
  // EM_SETLIMITTEXT with zero sets the largest limit the edit allows.
  if (auto* memo = dynamic_cast<TMemo*>(&control)) {
    // A pane holds as much as its control: no limit of the edit's own.
    ::SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
    (void)memo;
  } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
    // A MaxLength of zero or less keeps the edit's default limit.
    if (edit->MaxLength() > 0) ::SendMessageA(window, EM_SETLIMITTEXT, edit->MaxLength(), 0);
  }
  SetDesignName(window, control.Name);
  windows_[&control] = window;
  controls_[window] = &control;
  // The window is in both maps and observed before MirrorAll, so nothing reported during the first
  // mirroring is missed.
  control.SetObserver(this);
  ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(gdi_.FontFor(control.Font())), FALSE);
  // The window was made without WS_VISIBLE; MirrorAll shows or hides it last, once its contents
  // are set.
  MirrorAll(control, window);
  return window;
}

// AdjustWindowRectEx turns the form's client size into the frame's outer size for its current
// style, with no menu bar.
void FormBinding::Show() {
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(frame_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(frame_, GWL_EXSTYLE));
  RECT outer{0, 0, form_.ClientWidth, form_.ClientHeight};
  ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  ::SetWindowPos(frame_, nullptr, form_.Left, form_.Top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Recomputed once the frame has its size, before it is first shown.
  UpdateScrollBars();
  ::ShowWindow(frame_, SW_SHOW);
  ::UpdateWindow(frame_);
}

// A control without a window (its creation failed) is ignored.
void FormBinding::Changed(TControl& control, Change what) {
  if (HWND window = HandleOf(control)) Mirror(control, window, what);
}

// Sets every mirrored property of a newly made window; Visible is applied last, outside the loop
// below.
void FormBinding::MirrorAll(TControl& control, HWND window) {
  mirroring_ = true;
  // The items are filled under mirroring_, so notifications the combo raises while filling never
  // reach Command.
  if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
    for (const std::string& item : combo->Items()) {
      ::SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Showable(item).c_str()));
    }
    ::SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(combo->ItemIndex()), 0);
  }
  mirroring_ = false;
  // Colour needs no call here: painting reads the current colours each time.
  for (Change what :
       {Change::Caption, Change::Enabled, Change::Checked, Change::ReadOnly, Change::Hint}) {
    Mirror(control, window, what);
  }
  // A memo's text is its lines, which Caption does not set.
  if (dynamic_cast<TMemo*>(&control) != nullptr) SetPaneText(control, window);
  ::ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
}

// mirroring_ stays set for the whole change, so notifications the window sends back at once
// (EN_CHANGE, CBN_SELCHANGE) are dropped by Command and do not call the control again.
void FormBinding::Mirror(TControl& control, HWND window, Change what) {
  const bool isForm = &control == &form_;
  mirroring_ = true;
  switch (what) {
    case Change::Caption:
      if (dynamic_cast<TMemo*>(&control) == nullptr) {
        const std::string text = Showable(control.Caption());
        // Text that already matches is not sent again, so an edit showing it keeps its caret and
        // selection.
        if (WindowText(window) != text) ::SetWindowTextA(window, text.c_str());
      }
      break;
    case Change::Enabled:
      // The frame is never disabled or hidden from here; Show displays it.
      if (!isForm) ::EnableWindow(window, control.Enabled() ? TRUE : FALSE);
      break;
    case Change::Visible:
      if (!isForm) ::ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case Change::Color:
    case Change::FontColor:
      ::InvalidateRect(isForm ? content_ : window, nullptr, TRUE);
      break;
    case Change::Items:
      if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
        ::SendMessageA(window, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : combo->Items()) {
          ::SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Showable(item).c_str()));
        }
      }
      // After a refill the selection is set again: CB_RESETCONTENT leaves none, so shown reads -1
      // and differs from any chosen index.
      [[fallthrough]];
    case Change::ItemIndex:
      if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
        const int shown = static_cast<int>(::SendMessageA(window, CB_GETCURSEL, 0, 0));
        // With ItemIndex -1 and item 2 shown, CB_SETCURSEL(-1) empties the field and SetWindowText
        // puts the control's Text back.
        if (shown != combo->ItemIndex()) {
          // Selecting none empties the field: it keeps what was typed there.
          ::SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(combo->ItemIndex()), 0);
          ::SetWindowTextA(window, Showable(combo->Text()).c_str());
        }
      }
      break;
    case Change::Checked:
      if (auto* check = dynamic_cast<TCheckBox*>(&control)) {
        ::SendMessageA(window, BM_SETCHECK, check->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      break;
    case Change::LineAdded:
      AppendLine(control, window);
      break;
    case Change::LinesDropped:
      DropLines(control, window);
      break;
    case Change::LinesCleared:
      SetPaneText(control, window);
      break;
    case Change::ReadOnly:
      if (auto* memo = dynamic_cast<TMemo*>(&control)) {
        ::SendMessageA(window, EM_SETREADONLY, memo->ReadOnly() ? TRUE : FALSE, 0);
      }
      break;
    case Change::AccessibleName:
      break;
    case Change::Hint:
      if (!isForm) {
        // Over a drop-down list the pointer stands on its field or its
        // button: both show the tip.
        const bool list = dynamic_cast<TComboBox*>(&control) != nullptr;
        for (HWND part : list ? ListParts(window) : std::vector<HWND>{window}) {
          hints_->Set(part, Showable(control.Hint()));
        }
      }
      break;
    default:
      break;  // what the native window does not show
  }
  mirroring_ = false;
}

// Rebuilds the whole pane text and the record of line lengths that AppendLine and DropLines keep
// in step with it.
void FormBinding::SetPaneText(TControl& control, HWND window) {
  const auto& memo = static_cast<TMemo&>(control);
  std::string text;
  std::deque<std::size_t>& lengths = paneLines_[window];
  lengths.clear();
  for (const std::string& line : memo.Lines()) {
    // The test uses the record as well as the text, so an empty first line still gets its break:
    // lines "" and "ab" give "\r\nab" with lengths 0 and 2.
    if (!text.empty() || !lengths.empty()) text += "\r\n";
    text += Showable(line);
    lengths.push_back(line.size());
  }
  ::SetWindowTextA(window, text.c_str());
}

// Appends only the newest line, at the end of the text, instead of setting the whole text again.
void FormBinding::AppendLine(TControl& control, HWND window) {
  const std::string line = Showable(static_cast<TMemo&>(control).LastLine());
  std::deque<std::size_t>& lengths = paneLines_[window];
  const std::string piece = lengths.empty() ? line : "\r\n" + line;
  lengths.push_back(line.size());
  // After the append the caret goes to the line's start: a text of length 10 ending in "abc" puts
  // it at 7.
  const int end = ::GetWindowTextLengthA(window);
  ::SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  ::SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
  // The caret at the start of the new line: the pane shows its last line
  // from the left, as the lines before it.
  const auto lineStart =
      static_cast<LPARAM>(::GetWindowTextLengthA(window)) - static_cast<LPARAM>(line.size());
  ::SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(lineStart), lineStart);
  ::SendMessageA(window, EM_SCROLLCARET, 0, 0);
}

// Each dropped line takes its length plus two for its break: lengths 3, 5, 4 with two dropped cut
// (3 + 2) + (5 + 2) = 12 characters. The loop stops early when the record runs out.
void FormBinding::DropLines(TControl& control, HWND window) {
  // The oldest lines go from the top, with the line break after each.
  std::deque<std::size_t>& lengths = paneLines_[window];
  std::size_t cut = 0;
  for (std::size_t n = static_cast<TMemo&>(control).LastDropped(); n > 0 && !lengths.empty(); --n) {
    cut += lengths.front() + 2;
    lengths.pop_front();
  }
  // Nothing was dropped: the text is left untouched.
  if (cut == 0) return;
  ::SendMessageA(window, EM_SETSEL, 0, static_cast<LPARAM>(cut));
  ::SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
}

// Seen by the loop before dialog-key handling. Only a key-down on a button window is taken; the
// shift state is read now, when the key message is handled.
bool FormBinding::KeyMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  auto* button = dynamic_cast<TButton*>(ControlOf(msg.hwnd));
  if (button == nullptr) return false;
  const auto key = static_cast<std::uint16_t>(msg.wParam);
  const TShiftState shift = CurrentShiftState();
  Application().Dispatch([button, key, shift] { button->KeyDown(key, shift); });
  // Enter presses the focused button at once; the space bar presses it when
  // it is let go, as the button does by itself.
  if (key == VK_RETURN) {
    ::SendMessageA(msg.hwnd, BM_CLICK, 0, 0);
    // True keeps the dialog manager from handling Enter a second time.
    return true;
  }
  return false;
}

// Children report to their parent container, so this gets the notifications of controls on
// content_ and on panels, each found by the child's handle.
LRESULT FormBinding::Command(WPARAM wParam, LPARAM lParam) {
  HWND child = reinterpret_cast<HWND>(lParam);
  TControl* control = ControlOf(child);
  if (control == nullptr || mirroring_) return 0;
  const UINT code = HIWORD(wParam);
  if (auto* button = dynamic_cast<TButton*>(control)) {
    if (code == BN_CLICKED) Application().Dispatch([button] { button->Click(); });
  } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
    if (code == BN_CLICKED) Application().Dispatch([check] { check->Click(); });
  } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
    // Whatever changed the text (typing that passed the key-press handler,
    // the context menu's paste, cut, undo), the control takes it as it stands.
    if (code == EN_CHANGE) {
      // Read now and captured by value: the control gets the text as it was at this notification.
      const std::string text = WindowText(child);
      Application().Dispatch([edit, text] { edit->SetText(text); });
    }
  } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
    if (code == CBN_SELCHANGE) {
      // The new selection's index, -1 when none is selected.
      const int index = static_cast<int>(::SendMessageA(child, CB_GETCURSEL, 0, 0));
      Application().Dispatch([combo, index] { combo->Select(index); });
    } else if (code == CBN_SETFOCUS) {
      Application().Dispatch([combo] { combo->Enter(); });
    } else if (code == CBN_EDITCHANGE) {
      const std::string text = WindowText(child);
      Application().Dispatch([combo, text] { combo->TypeText(text); });
    }
  } else if (auto* label = dynamic_cast<TLabel*>(control)) {
    // SS_NOTIFY, set in Build, makes a label send STN_CLICKED; a label with no OnClick sends
    // nothing on.
    if (code == STN_CLICKED && label->OnClick) {
      Application().Dispatch([label] { label->OnClick(label); });
    }
  }
  return 0;
}

// Null leaves the message to DefWindowProc and the system colours. Buttons are left alone: an
// owner-drawn one paints its colours in DrawButton.
HBRUSH FormBinding::ControlColour(HDC dc, HWND child) {
  TControl* control = ControlOf(child);
  if (control == nullptr) return nullptr;
  // A disabled edit keeps the system's grey look.
  if (dynamic_cast<TEdit*>(control) != nullptr && !control->Enabled()) return nullptr;
  if (dynamic_cast<TButton*>(control) != nullptr) return nullptr;
  ::SetTextColor(dc, ToColorRef(control->FontColor()));
  ::SetBkColor(dc, ToColorRef(control->Color()));
  // The brush is gdi_'s and is not deleted here.
  return gdi_.BrushFor(control->Color());
}

// Paints the BS_OWNERDRAW buttons Build made for a coloured caption: frame, caption pushed one
// pixel down and right while pressed, and a focus rectangle inset four pixels.
void FormBinding::DrawButton(const DRAWITEMSTRUCT& item) {
  TControl* control = ControlOf(item.hwndItem);
  if (control == nullptr) return;
  RECT r = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  ::DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC,
                 disabled ? ::GetSysColor(COLOR_GRAYTEXT) : ToColorRef(control->FontColor()));
  // The old font is selected back after drawing, so the device context is returned as it came.
  HGDIOBJ old = ::SelectObject(item.hDC, gdi_.FontFor(control->Font()));
  RECT text = r;
  if (pushed) ::OffsetRect(&text, 1, 1);
  const std::string caption = Showable(control->Caption());
  ::DrawTextA(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(item.hDC, old);
  if ((item.itemState & ODS_FOCUS) != 0) {
    ::InflateRect(&r, -4, -4);
    ::DrawFocusRect(item.hDC, &r);
  }
}

// content_ is not in controls_, so it is mapped to the form here to take the form's colour.
// Because WM_ERASEBKGND is skipped, this fill is all the background there is.
void FormBinding::PaintContainer(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  TControl* control = hwnd == content_ ? &form_ : ControlOf(hwnd);
  RECT r;
  ::GetClientRect(hwnd, &r);
  if (control != nullptr) ::FillRect(dc, &r, gdi_.BrushFor(control->Color()));
  if (auto* panel = dynamic_cast<TPanel*>(control)) {
    // A bevel is a thin sunken line; a panel stands out raised.
    ::DrawEdge(dc, &r, panel->Bevel ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  ::EndPaint(hwnd, &ps);
}

// Clamps the offsets to the content, sets both bars and moves content_ by the offsets. With
// ClientHeight 600 and a client 400 high, scrollY_ stays within 0..200, nMax is 599 and the page
// 400. A window larger than its content gets an offset of 0 and a page at least as big as the
// range, which hides the bar; without AutoScroll the range is 0 and the page 1.
void FormBinding::UpdateScrollBars() {
  RECT client;
  ::GetClientRect(frame_, &client);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  const bool bars = form_.AutoScroll;
  // Bars appear only when the window is smaller than its content.
  const int width = client.right, height = client.bottom;
  scrollX_ = bars ? std::clamp(scrollX_, 0, std::max(0, form_.ClientWidth - width)) : 0;
  scrollY_ = bars ? std::clamp(scrollY_, 0, std::max(0, form_.ClientHeight - height)) : 0;
  info.nMax = bars ? form_.ClientWidth - 1 : 0;
  info.nPage = static_cast<UINT>(bars ? width : 1);
  info.nPos = scrollX_;
  ::SetScrollInfo(frame_, SB_HORZ, &info, TRUE);
  info.nMax = bars ? form_.ClientHeight - 1 : 0;
  info.nPage = static_cast<UINT>(bars ? height : 1);
  info.nPos = scrollY_;
  ::SetScrollInfo(frame_, SB_VERT, &info, TRUE);
  ::SetWindowPos(content_, nullptr, -scrollX_, -scrollY_, form_.ClientWidth, form_.ClientHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The new position is not bounded here; UpdateScrollBars clamps it. A page down from 100 with a
// page of 400 asks for 500 and is clamped to 200 in the example above.
void FormBinding::Scroll(int bar, WPARAM request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ::GetScrollInfo(frame_, bar, &info);
  int pos = info.nPos;
  switch (LOWORD(request)) {
    case SB_LINEUP:
      pos -= kScrollLine;
      break;
    case SB_LINEDOWN:
      pos += kScrollLine;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // nTrackPos is filled because SIF_ALL includes SIF_TRACKPOS.
      pos = info.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = info.nMax;
      break;
    default:
      // Other requests (such as the end of a scroll) change nothing.
      return;
  }
  (bar == SB_HORZ ? scrollX_ : scrollY_) = pos;
  UpdateScrollBars();
}

LRESULT CALLBACK FormBinding::FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FormBinding* self = BindingOf(hwnd);
  if (self != nullptr) {
    switch (msg) {
      case WM_CLOSE: {
        // The title bar's close, Alt+F4 ...: the form's close request.
        TForm* form = &self->form_;
        // Not passed to DefWindowProc, which would destroy the frame; the form's Close decides.
        Application().Dispatch([form] { form->Close(); });
        return 0;
      }
      case WM_SIZE:
        self->UpdateScrollBars();
        return 0;
      case WM_HSCROLL:
        self->Scroll(SB_HORZ, wParam);
        return 0;
      case WM_VSCROLL:
        self->Scroll(SB_VERT, wParam);
        return 0;
      case WM_COMMAND:
        return 0;  // Enter and Escape of the dialog keys: nothing to do
      default:
        break;
    }
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK FormBinding::ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FormBinding* self = BindingOf(hwnd);
  if (self != nullptr) {
    switch (msg) {
      case WM_COMMAND:
        return self->Command(wParam, lParam);
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORBTN:
        if (HBRUSH brush = self->ControlColour(reinterpret_cast<HDC>(wParam),
                                               reinterpret_cast<HWND>(lParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
        break;
      case WM_DRAWITEM:
        self->DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // The owner-drawn buttons report to their container, so each WM_DRAWITEM here is for one
        // of them.
        return TRUE;
      case WM_ERASEBKGND:
        return 1;  // painted whole in WM_PAINT
      case WM_PAINT:
        self->PaintContainer(hwnd);
        return 0;
      default:
        break;
    }
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Each WM_CHAR other than Tab, up to 0xFF, goes through the control's OnKeyPress before the edit
// sees it.
LRESULT CALLBACK FormBinding::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<FormBinding*>(::GetPropA(hwnd, "RM460.Binding"));
  const WNDPROC original = self->originalProcs_.at(hwnd);
  if (msg == WM_CHAR) {
    // Each typed character goes to the key-press handler first; what passes
    // (perhaps replaced) the edit inserts at the cursor, over the selection,
    // as it does by itself. Tab is the dialog's, not the edit's.
    auto* edit = dynamic_cast<TEdit*>(self->ControlOf(hwnd));
    if (edit != nullptr && wParam != '\t' && wParam <= 0xFF) {
      char key = static_cast<char>(wParam);
      bool handled = false;
      // Runs with references to handled and key. handled stays false unless the lambda gets to its
      // end, as when the edit is disabled or hidden, and the character is then swallowed; a
      // handler that sets key to zero swallows it too.
      Application().Dispatch([&] {
        if (!edit->Enabled() || !edit->Visible()) return;
        if (edit->OnKeyPress) edit->OnKeyPress(edit, key);
        handled = true;
      });
      if (!handled || key == 0) return 0;
      // Cast through unsigned char so a replacement byte above 0x7F is not sign-extended.
      wParam = static_cast<unsigned char>(key);
    }
  } else if (msg == WM_NCDESTROY) {
    // The original procedure is taken before it is erased, put back and then called with this
    // message, so the edit finishes its own teardown.
    self->originalProcs_.erase(hwnd);
    ::RemovePropA(hwnd, "RM460.Binding");
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return ::CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK FormBinding::PaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<FormBinding*>(::GetPropA(hwnd, "RM460.Binding"));
  const WNDPROC original = self->originalProcs_.at(hwnd);
  // The click is dispatched after the edit has handled its own mouse-up.
  if (msg == WM_LBUTTONUP) {
    // A click on a pane: its handler (which empties it) after the edit's own.
    const LRESULT result = ::CallWindowProcA(original, hwnd, msg, wParam, lParam);
    if (auto* memo = dynamic_cast<TMemo*>(self->ControlOf(hwnd))) {
      Application().Dispatch([memo] { memo->Click(); });
    }
    return result;
  }
  if (msg == WM_NCDESTROY) {
    self->originalProcs_.erase(hwnd);
    ::RemovePropA(hwnd, "RM460.Binding");
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return ::CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

// Mouse-leave tracking ends once WM_MOUSELEAVE is sent, so each part is armed once until it
// reports leaving. The combo's MouseEnter is dispatched only when the list was not already under
// the pointer.
void FormBinding::PointerOverList(HWND part) {
  if (trackedParts_.insert(part).second) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = part;
    ::TrackMouseEvent(&track);
  }
  // A part that is a control is the combo itself; otherwise it is the combo's field, whose parent
  // is the combo.
  HWND list = ControlOf(part) != nullptr ? part : ::GetParent(part);
  if (!listsUnderPointer_.insert(list).second) return;
  if (auto* combo = dynamic_cast<TComboBox*>(ControlOf(list))) {
    Application().Dispatch([combo] { combo->MouseEnter(); });
  }
}

void FormBinding::PointerLeftListPart(HWND part) {
  trackedParts_.erase(part);
  HWND list = ControlOf(part) != nullptr ? part : ::GetParent(part);
  // From the field to the list's button is no leaving of the list.
  HWND under = WindowUnderPointer();
  // When the window WindowUnderPointer returns is the list or one of its children, the list stays
  // entered.
  if (under == list || (under != nullptr && ::GetParent(under) == list)) return;
  listsUnderPointer_.erase(list);
}

// Subclasses both the combo and its field: moves arm tracking and may enter the list, leaves may
// end it.
LRESULT CALLBACK FormBinding::ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<FormBinding*>(::GetPropA(hwnd, "RM460.Binding"));
  const WNDPROC original = self->originalProcs_.at(hwnd);
  if (msg == WM_MOUSEMOVE) {
    self->PointerOverList(hwnd);
  } else if (msg == WM_MOUSELEAVE) {
    self->PointerLeftListPart(hwnd);
  } else if (msg == WM_NCDESTROY) {
    self->originalProcs_.erase(hwnd);
    // Dropped from tracking so a new window at the same handle is armed again.
    self->trackedParts_.erase(hwnd);
    ::RemovePropA(hwnd, "RM460.Binding");
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
  return ::CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

}  // namespace toolkit::win32
