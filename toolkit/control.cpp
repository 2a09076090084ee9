/*
 * Each setter stores a new value and tells the attached observer which property changed; setting
 * the value a control already holds returns early, so nothing is sent.
 */
#include "toolkit/control.h"

namespace toolkit {

TControl::TControl(TComponent* AOwner, TControl* AParent, std::string name)
    : TComponent(AOwner), parent_(AParent) {
  Name = std::move(name);
}

void TControl::Notify(Change what) {
  // With no observer attached, the value is still kept and only the notification is skipped.
  if (observer_ != nullptr) observer_->Changed(*this, what);
}

void TControl::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  Notify(Change::Caption);
}

void TControl::SetAccessibleName(const std::string& value) {
  if (value == accessibleName_) return;
  accessibleName_ = value;
  Notify(Change::AccessibleName);
}

void TControl::SetHint(const std::string& value) {
  if (value == hint_) return;
  hint_ = value;
  Notify(Change::Hint);
}

void TControl::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Notify(Change::Enabled);
}

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Notify(Change::Visible);
}

void TControl::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Notify(Change::Color);
}

void TControl::SetFontColor(TColor value) {
  if (value == font_.Color) return;
  // Bold and scale have setters that send nothing; only a colour change reports FontColor.
  font_.Color = value;
  Notify(Change::FontColor);
}

}  // namespace toolkit
