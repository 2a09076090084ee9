#include "toolkit/qt/caret_rest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace toolkit::qt {

CaretRest::CaretRest(int idleMs) : flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
  idle_.setSingleShot(true);
  idle_.setInterval(idleMs);
  QObject::connect(&idle_, &QTimer::timeout, this, [this] { Rest(); });
  QCoreApplication::instance()->installEventFilter(this);
  idle_.start();
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
      if (resting_) {
        resting_ = false;
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
      }
      idle_.start();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void CaretRest::Rest() {
  if (flashTime_ <= 0) return;  // the desktop already keeps the caret still
  resting_ = true;
  // A flash time of 0 shows the caret steadily and ends its blink timer.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
}

}  // namespace toolkit::qt
