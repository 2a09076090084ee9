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
  const auto part = [&](QStyle::SubControl which) {
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, which, this);
  };
  Look look;
  look.rect = option.rect;
  look.state = option.state;
  look.direction = option.direction;
  look.palette = option.palette.cacheKey();
  look.subLine = part(QStyle::SC_ScrollBarSubLine);
  look.addLine = part(QStyle::SC_ScrollBarAddLine);
  look.groove = part(QStyle::SC_ScrollBarGroove);
  look.atMinimum = value() == minimum();
  look.atMaximum = value() == maximum();
  look.down = isSliderDown();
  look.slider = part(QStyle::SC_ScrollBarSlider);
  look.subPage = part(QStyle::SC_ScrollBarSubPage);
  look.addPage = part(QStyle::SC_ScrollBarAddPage);
  return look;
}

bool PaneScrollBar::Look::OnlyTheSliderMoved(const Look& other) const {
  Look moved = other;
  moved.slider = slider;
  moved.subPage = subPage;
  moved.addPage = addPage;
  return moved == *this;
}

QRegion PaneScrollBar::SliderArea(const Look& a, const Look& b) const {
  // A margin for a style that draws the slider's edge or shadow just
  // outside its rectangle.
  constexpr int kMargin = 2;
  QRegion area(a.slider.adjusted(-kMargin, -kMargin, kMargin, kMargin));
  area += b.slider.adjusted(-kMargin, -kMargin, kMargin, kMargin);
  return area & rect();
}

void PaneScrollBar::sliderChange(SliderChange change) {
  if (held_) {
    changedWhileHeld_ = true;
    return;
  }
  const Look now = CurrentLook();
  if (shown_ && *shown_ == now) return;
  // The rest of the groove and the arrows stay as they are.
  if (shown_ && shown_->OnlyTheSliderMoved(now)) {
    update(SliderArea(*shown_, now));
    return;
  }
  // The base does nothing but repaint the whole bar.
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
  const Look now = CurrentLook();
  const QRegion& painted = event->region();
  const auto covers = [&painted](const QRegion& area) {
    return area.subtracted(painted).isEmpty();
  };
  // The screen shows the look painted now if this paint covered every
  // pixel in which it may differ from the one shown before.
  const bool covered =
      covers(rect()) ||
      (shown_ &&
       (*shown_ == now || (shown_->OnlyTheSliderMoved(now) && covers(SliderArea(*shown_, now)))));
  if (covered) {
    shown_ = now;
  } else {
    shown_.reset();
  }
}

}  // namespace toolkit::qt
