#include "toolkit/qt/pane_scroll_bar.h"

#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRegion>
#include <QStyleOptionSlider>

namespace toolkit::qt {

void PaneScrollBar::Install(QPlainTextEdit& pane) {
  auto* bar = new PaneScrollBar;
  pane.setVerticalScrollBar(bar);
  // The pane pages by whole lines from its own bar's clicks in the page
  // area; the scroll area connects only what every scroll area needs.
  QObject::connect(bar, SIGNAL(actionTriggered(int)), &pane,
                   SLOT(_q_verticalScrollbarActionTriggered(int)));
}

PaneScrollBar::PaneScrollBar() : QScrollBar(Qt::Vertical) {}

PaneScrollBar::Look PaneScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  Look look;
  look.rect = option.rect;
  look.state = option.state;
  look.direction = option.direction;
  look.palette = option.palette.cacheKey();
  const QStyle::SubControl parts[] = {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine,
                                      QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarAddPage,
                                      QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarGroove};
  for (std::size_t i = 0; i < look.parts.size(); ++i) {
    look.parts[i] = style()->subControlRect(QStyle::CC_ScrollBar, &option, parts[i], this);
  }
  look.atMinimum = value() == minimum();
  look.atMaximum = value() == maximum();
  look.down = isSliderDown();
  return look;
}

void PaneScrollBar::sliderChange(SliderChange change) {
  if (held_) {
    changedWhileHeld_ = true;
    return;
  }
  // The base does nothing but repaint the whole bar.
  if (shown_ && *shown_ == CurrentLook()) return;
  QScrollBar::sliderChange(change);
}

PaneScrollBar::Hold::Hold(QScrollBar* bar) : bar_(dynamic_cast<PaneScrollBar*>(bar)) {
  if (bar_ != nullptr && bar_->held_) bar_ = nullptr;  // the outer hold decides
  if (bar_ != nullptr) {
    bar_->held_ = true;
    bar_->changedWhileHeld_ = false;
  }
}

PaneScrollBar::Hold::~Hold() {
  if (bar_ == nullptr) return;
  bar_->held_ = false;
  if (bar_->changedWhileHeld_) bar_->sliderChange(SliderValueChange);
}

void PaneScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  const bool whole = QRegion(rect()).subtracted(event->region()).isEmpty();
  shown_ = whole ? std::optional<Look>(CurrentLook()) : std::nullopt;
}

}  // namespace toolkit::qt
