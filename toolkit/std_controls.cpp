/*
 * Carries out the operator's actions on the standard controls and keeps each edit's cursor and
 * selection. Disabled or hidden controls ignore clicks and keys. Typing and pasting into an edit
 * both go through ReplaceSelection, which clamps the selection and cuts text to the length limit.
 * Lists and check boxes call Notify only when their index or state really changes.
 */
#include "toolkit/std_controls.h"

#include <algorithm>

namespace toolkit {

void TButton::Click() {
  if (Enabled() && Visible() && OnClick) OnClick(this);
}

void TButton::KeyDown(std::uint16_t key, TShiftState shift) {
  if (Enabled() && Visible() && OnKeyDown) OnKeyDown(this, key, shift);
}

TEdit::TEdit(TComponent* AOwner, TControl* AParent, std::string name)
    : TControl(AOwner, AParent, std::move(name)) {
  SetColor(clWindow);
}

void TEdit::SetText(const std::string& value) {
  SetCaption(value);
  selStart_ = -1;
  selLength_ = 0;
}

int TEdit::SelStart() const {
  const int size = static_cast<int>(Text().size());
  // A stored -1 or a start past a shrunk text both land at the end: with text "abc", -1 and 7 both
  // give 3.
  return selStart_ < 0 ? size : std::min(selStart_, size);
}

void TEdit::SetSelection(int start, int length) {
  const int size = static_cast<int>(Text().size());
  selStart_ = std::clamp(start, 0, size);
  // The length may not run past the text: with size 5 and start 3, a length of 10 becomes 2.
  selLength_ = std::clamp(length, 0, size - selStart_);
}

char TEdit::KeyPress(char key) {
  if (!Enabled() || !Visible()) return 0;
  // The handler takes the character by reference, so it may replace it or zero it to swallow it;
  // the result is that possibly changed value.
  if (OnKeyPress) OnKeyPress(this, key);
  return key;
}

void TEdit::TypeChar(char key) {
  key = KeyPress(key);
  if (key == 0) return;
  if (key == static_cast<char>(VK_BACK)) {
    // With nothing selected, the character before the cursor is selected so that replacing it with
    // "" deletes it; at the start nothing is removed.
    if (SelLength() == 0 && SelStart() > 0) SetSelection(SelStart() - 1, 1);
    ReplaceSelection("");
  } else if (static_cast<unsigned char>(key) >= 0x20) {
    ReplaceSelection(std::string(1, key));
  }
  // Other control characters are the widget's own commands (copy, paste,
  // undo ...), not text.
}

void TEdit::Paste(const std::string& text) {
  if (!Enabled()) return;
  ReplaceSelection(text);
}

void TEdit::ReplaceSelection(std::string text) {
  // Re-clamps first, since SetText or SetCaption may have shortened the text since the selection
  // was set.
  SetSelection(SelStart(), SelLength());  // within the text as it stands now
  std::string next = Text();
  next.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
  if (maxLength_ > 0) {
    // With a limit of 5, 4 characters left after erasing and "xyz" typed, room is 1 and only "x"
    // goes in.
    const auto room =
        static_cast<std::size_t>(std::max(0, maxLength_ - static_cast<int>(next.size())));
    if (text.size() > room) text.resize(room);
  }
  next.insert(static_cast<std::size_t>(selStart_), text);
  const int cursor = selStart_ + static_cast<int>(text.size());
  SetCaption(next);
  selStart_ = cursor;
  selLength_ = 0;
}

TComboBox::TComboBox(TComponent* AOwner, TControl* AParent, std::string name)
    : TControl(AOwner, AParent, std::move(name)) {
  SetColor(clWindow);
}

void TComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // The caption is left as it was, so the old text stays shown with no item selected.
  itemIndex_ = -1;
  Notify(Change::Items);
}

void TComboBox::SetItemIndex(int index) {
  // An out-of-range index selects nothing and leaves the caption as it stands.
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  const bool changed = index != itemIndex_;
  itemIndex_ = index;
  if (index >= 0) SetCaption(items_[static_cast<std::size_t>(index)]);
  if (changed) Notify(Change::ItemIndex);
}

void TComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

void TComboBox::TypeText(const std::string& text) {
  const bool changed = itemIndex_ != -1;
  itemIndex_ = -1;
  SetCaption(text);
  if (changed) Notify(Change::ItemIndex);
  if (OnChange) OnChange(this);
}

void TComboBox::Enter() {
  if (Enabled() && OnEnter) OnEnter(this);
}

void TComboBox::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TCheckBox::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Notify(Change::Checked);
}

void TCheckBox::Click() {
  if (!Enabled() || !Visible()) return;
  // The state toggles before OnClick, so the handler reads the new Checked value.
  SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

TLabel::TLabel(TComponent* AOwner, TControl* AParent, std::string name)
    : TControl(AOwner, AParent, std::move(name)) {}

}  // namespace toolkit
