// A pane's scroll bar that repaints only when what it draws changes. Every
// line appended to a pane moves its range and its value, and the plain bar
// repaints whole for each, though past a screenful of lines one more line
// seldom moves the slider by a pixel; when it does, only the slider's old
// and new places need painting. A repaint of a bar this tall is also one the
// raster engine splits over its thread pool, so each one costs wake-ups on
// other threads too.
#pragma once

#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <optional>

class QPlainTextEdit;

namespace toolkit::qt {

class PaneScrollBar : public QScrollBar {
 public:
  // Gives the pane a vertical bar of this kind, acting as its own did.
  static void Install(QPlainTextEdit& pane);

  // Appending lines and scrolling to the end moves the range first and the
  // value after it, and the look in between (the slider a line short of
  // the end) is never shown: while held, the bar only notes its changes,
  // and repaints when released if its look then differs from the painted.
  class Hold {
   public:
    explicit Hold(QScrollBar* bar);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PaneScrollBar* bar_;
  };

 protected:
  PaneScrollBar();
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything the style draws the bar from: its state, palette and the
  // places of its parts, and whether the value is at either end (a style
  // may grey the arrow that can go no further).
  struct Look {
    QRect rect;
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 palette = 0;
    QRect subLine, addLine, groove;
    bool atMinimum = false;
    bool atMaximum = false;
    bool down = false;
    // The parts that move with the value.
    QRect slider, subPage, addPage;
    bool operator==(const Look&) const = default;
    // Whether the two differ in where the slider stands and nothing else.
    bool OnlyTheSliderMoved(const Look& other) const;
  };
  Look CurrentLook() const;
  // The pixels that differ between two looks of which only the slider moved.
  QRegion SliderArea(const Look& a, const Look& b) const;

  // The look the screen shows: the bar was last painted whole with it, or
  // with one that differed from it only in the slider's place, over both
  // places. None after any other partial paint (a hovered arrow, say), so
  // that the next change repaints whole.
  std::optional<Look> shown_;
  bool held_ = false;
  bool changedWhileHeld_ = false;
};

}  // namespace toolkit::qt
