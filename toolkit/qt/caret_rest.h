// A text caret that stops blinking when the operator leaves the window
// alone, as desktop toolkits do: a console left open all day should not
// wake twice a second to draw a caret nobody watches.
#pragma once

#include <QObject>
#include <QTimer>

namespace toolkit::qt {

class CaretRest : public QObject {
 public:
  // Watches the whole application; the caret rests after idleMs without a
  // key, a click or input-method text, and blinks again at the next one.
  explicit CaretRest(int idleMs = 10000);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rest();

  QTimer idle_;
  int flashTime_;
  bool resting_ = false;
};

}  // namespace toolkit::qt
