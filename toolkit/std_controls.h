// Buttons, edits, drop-down lists, check boxes, labels and panels.
// The user's actions (Click, KeyDown, TypeChar, ...) are operations here, so
// that tests and the Qt binding raise them the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

using TShiftState = std::uint32_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SPACE = 0x20;

using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TButton : public TControl {
 public:
  using TControl::TControl;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyDown;
  // A click by the operator: only an enabled, visible button reacts.
  void Click();
  void KeyDown(std::uint16_t key, TShiftState shift = 0);
};

class TEdit : public TControl {
 public:
  TEdit(TComponent* AOwner, TControl* AParent, std::string name);
  // The edit's text is its caption. Setting it puts the cursor at the end.
  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value) { maxLength_ = value; }
  // The cursor and the selection, in characters: the selection runs from
  // SelStart for SelLength characters, and the cursor stands at its end.
  int SelStart() const;
  int SelLength() const { return selStart_ < 0 ? 0 : selLength_; }
  void SetSelection(int start, int length);
  TKeyPressEvent OnKeyPress;
  // The key-press handler's verdict on one typed character: the character
  // to insert (the handler may replace it), or 0 when it swallowed it.
  char KeyPress(char key);
  // One typed character, as from the keyboard: the key-press handler sees it
  // first; what passes replaces the selection or goes in at the cursor,
  // backspace removes the selection or the character before the cursor,
  // other control characters insert nothing, and the length limit refuses
  // what does not fit.
  void TypeChar(char key);
  // Text inserted another way (the context menu's paste): no key presses;
  // at the cursor, replacing the selection, cut to what fits.
  void Paste(const std::string& text);

 private:
  // Replaces the selection by the text, cut to the length limit.
  void ReplaceSelection(std::string text);
  int maxLength_ = 0;  // 0: no limit
  int selStart_ = -1;  // -1: at the end of the text, wherever it came from
  int selLength_ = 0;
};

class TComboBox : public TControl {
 public:
  TComboBox(TComponent* AOwner, TControl* AParent, std::string name);
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  int ItemIndex() const { return itemIndex_; }
  // -1 for none; the shown text follows the selection.
  void SetItemIndex(int index);
  const std::string& Text() const { return Caption(); }

  // The operator's changes, each followed by OnChange: an item picked from
  // the list, or text typed (or pasted ...) into its edit field, after which
  // no item is selected.
  void Select(int index);
  void TypeText(const std::string& text);
  TNotifyEvent OnChange;
  // The operator comes to the list: the focus (OnEnter) or the mouse
  // pointer (OnMouseEnter).
  TNotifyEvent OnEnter;
  TNotifyEvent OnMouseEnter;
  void Enter();
  void MouseEnter();

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  TNotifyEvent OnClick;
  // The operator's click toggles the box, then the handler runs.
  void Click();

 private:
  bool checked_ = false;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TControl {
 public:
  TLabel(TComponent* AOwner, TControl* AParent, std::string name);
  TNotifyEvent OnClick;
  // Where the caption stands across the label; set before the window is built.
  TAlignment Alignment = taLeftJustify;
};

// A panel or bevel: a frame that groups other controls.
class TPanel : public TControl {
 public:
  using TControl::TControl;
  bool Bevel = false;  // a thin sunken line rather than a raised panel
};

}  // namespace toolkit
