// Builds a native window from a TForm and every control it owns, with the
// system's standard controls (BUTTON, EDIT, COMBOBOX, STATIC), mirrors each
// change of the controls onto them, and turns their notifications back into
// the controls' events. Every handler runs through the application's
// Dispatch, so that an error never escapes into the system.
//
// For automation each control's window carries its design name ("StartBtn",
// "Memo1", "D3" ...) as the global atom in its property "RM460.Name", and
// buttons, labels and panes carry their text as window text.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/win32/win32_hints.h"
#include "toolkit/win32/win32_look.h"
#include "toolkit/win32/windows_api.h"

namespace toolkit::win32 {

// The window property that holds a control's design name as a global atom.
constexpr char kDesignNameProperty[] = "RM460.Name";
// The design name of a window of another process or of this one, or "".
std::string DesignNameOf(HWND window);

class FormBinding : public ControlObserver {
 public:
  // Builds the window (hidden) from the form's controls as they stand: their
  // kinds, parents, bounds, fonts and state. Controls made later are not
  // shown. The binding must go before the form does.
  explicit FormBinding(TForm& form);
  ~FormBinding() override;
  FormBinding(const FormBinding&) = delete;
  FormBinding& operator=(const FormBinding&) = delete;

  // Sizes and places the window from the form (client size, position) and
  // shows it.
  void Show();

  HWND Window() const { return frame_; }
  // The window that shows a control, or nullptr.
  HWND HandleOf(const TControl& control) const;
  // The control a window shows, or nullptr.
  TControl* ControlOf(HWND window) const;
  // The tooltip text shown over a window ("" for none), as the system's
  // tooltip control holds it.
  std::string TipOver(HWND window) const { return hints_->Text(window); }
  // The tooltip control.
  HWND TipWindow() const { return hints_->Window(); }

  void Changed(TControl& control, Change what) override;

  // The window under the pointer: the system's answer, or a test's own (the
  // real pointer of a test machine moves as it likes).
  std::function<HWND()> WindowUnderPointer = [] {
    POINT at{};
    ::GetCursorPos(&at);
    return ::WindowFromPoint(at);
  };

 private:
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  void BuildAll(TComponent& owner);
  HWND Build(TControl& control);
  void MirrorAll(TControl& control, HWND window);
  void Mirror(TControl& control, HWND window, Change what);
  void AppendLine(TControl& control, HWND window);
  void DropLines(TControl& control, HWND window);
  void SetPaneText(TControl& control, HWND window);
  void Subclass(HWND window, WNDPROC proc);
  // A drop-down list's window and its edit field, which takes the pointer
  // over the text.
  std::vector<HWND> ListParts(HWND list) const;
  // The pointer moved over a part of a drop-down list: the list's mouse
  // enter when it comes from outside the list.
  void PointerOverList(HWND part);
  void PointerLeftListPart(HWND part);

  // A key message before the dialog keys: a button's key-down. True when
  // it was handled whole (Enter on a button clicks it).
  bool KeyMessage(const MSG& msg);
  LRESULT Command(WPARAM wParam, LPARAM lParam);
  // WM_CTLCOLOR*: the control's colours, or 0 for the system's.
  HBRUSH ControlColour(HDC dc, HWND child);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void PaintContainer(HWND hwnd);
  void UpdateScrollBars();
  void Scroll(int bar, WPARAM request);

  TForm& form_;
  GdiCache gdi_;
  HWND frame_ = nullptr;
  HWND content_ = nullptr;
  std::unordered_map<const TControl*, HWND> windows_;
  std::unordered_map<HWND, TControl*> controls_;
  // The length of each line a pane shows, so that its oldest can be cut.
  std::unordered_map<HWND, std::deque<std::size_t>> paneLines_;
  std::unordered_map<HWND, WNDPROC> originalProcs_;
  std::unique_ptr<HintTips> hints_;
  // The drop-down lists with the pointer over them, and the parts of them
  // whose leaving is being tracked.
  std::unordered_set<HWND> listsUnderPointer_;
  std::unordered_set<HWND> trackedParts_;
  int nextId_ = 1000;
  int scrollX_ = 0;
  int scrollY_ = 0;
  // Set while the binding itself writes to a control, so that the control's
  // own change notification is not taken for the operator's.
  bool mirroring_ = false;
};

}  // namespace toolkit::win32
