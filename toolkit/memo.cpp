/*
 * Holds a pane's lines, drops the oldest on each append so at most PaneLineLimit remain, and
 * reports drops, appends and clears to the observer.
 */
#include "toolkit/memo.h"

#include <utility>

namespace toolkit {

TMemo::TMemo(TComponent* AOwner, TControl* AParent, std::string name)
    : TControl(AOwner, AParent, std::move(name)) {
  SetColor(clWindow);
}

void TMemo::Append(std::string line) {
  lines_.push_back(std::move(line));
  lastDropped_ = 0;
  while (lines_.size() > PaneLineLimit) {
    lines_.pop_front();
    ++lastDropped_;
  }
  // At the limit, one append drops one line: LastDropped is 1, and LinesDropped is sent before
  // LineAdded.
  if (lastDropped_ > 0) Notify(Change::LinesDropped);
  Notify(Change::LineAdded);
}

void TMemo::Clear() {
  lines_.clear();
  Notify(Change::LinesCleared);
}

void TMemo::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  Notify(Change::ReadOnly);
}

void TMemo::Click() {
  if (Enabled() && OnClick) OnClick(this);
}

}  // namespace toolkit
