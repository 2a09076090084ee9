#include "toolkit/qt/qt_input_relay.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "toolkit/event_loop.h"
#include "toolkit/qt/qt_keys.h"
#include "toolkit/qt/qt_text.h"

namespace toolkit::qt {
namespace {

bool IsControlChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// The characters a key types, as an 8-bit message queue hands them to a
// key-press handler: Ctrl with a letter is its control character (Ctrl+V is
// 0x16, the paste key, whatever the platform puts in the event's text),
// Backspace is 0x08, and Delete types nothing (the widget deletes).
QString TypedText(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) return QString(QChar(0x08));
  if (key.key() == Qt::Key_Delete) return {};
  const Qt::KeyboardModifiers mods = key.modifiers();
  if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) &&
      key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
    return QString(QChar(key.key() - Qt::Key_A + 1));
  }
  return key.text();
}

bool IsEnter(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

void InputRelay::WatchButton(QPushButton& widget, TButton& button) {
  buttons_[&widget] = &button;
  widget.installEventFilter(this);
  QObject::connect(&widget, &QPushButton::clicked,
                   [&button] { Application().Dispatch([&button] { button.Click(); }); });
}

void InputRelay::WatchEdit(QLineEdit& widget, TEdit& edit) {
  edits_[&widget] = &edit;
  widget.installEventFilter(this);
}

void InputRelay::WatchPane(QPlainTextEdit& widget, TMemo& memo) {
  panes_[widget.viewport()] = &memo;
  widget.viewport()->installEventFilter(this);
}

void InputRelay::WatchCombo(QComboBox& widget, TComboBox& combo) {
  combos_[&widget] = &combo;
  widget.installEventFilter(this);
}

bool InputRelay::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease && buttons_.count(watched) > 0) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (IsEnter(key)) enterReleasedAt_ = key.timestamp();
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
    if (auto it = combos_.find(watched); it != combos_.end()) {
      TComboBox* combo = it->second;
      const bool focus = event->type() == QEvent::FocusIn;
      Application().Dispatch([combo, focus] { focus ? combo->Enter() : combo->MouseEnter(); });
    }
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (auto it = buttons_.find(watched); it != buttons_.end()) {
      return ButtonKey(static_cast<QPushButton&>(*watched), *it->second, key);
    }
    if (auto it = edits_.find(watched); it != edits_.end()) {
      return EditKey(static_cast<QLineEdit&>(*watched), *it->second,
                     static_cast<QKeyEvent&>(*event));
    }
  } else if (event->type() == QEvent::InputMethod) {
    if (auto it = edits_.find(watched); it != edits_.end()) {
      return EditInput(*it->second, static_cast<QInputMethodEvent&>(*event));
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    if (auto it = panes_.find(watched); it != panes_.end() && mouse.button() == Qt::LeftButton) {
      TMemo* memo = it->second;
      Application().Dispatch([memo] { memo->Click(); });
    }
  }
  return QObject::eventFilter(watched, event);
}

bool InputRelay::ButtonKey(QPushButton& widget, TButton& button, const QKeyEvent& key) {
  const std::uint16_t code = VirtualKeyOf(key.key(), key.modifiers());
  if (code != 0) {
    const TShiftState shift = ShiftStateOf(key.modifiers(), key.key());
    Application().Dispatch([&button, code, shift] { button.KeyDown(code, shift); });
  }
  // Enter presses the focused button at once, and once for as long as it is
  // held: the keyboard's repeats would dispense again and again. The space
  // bar presses it when it is let go, as the widget does by itself.
  if (IsEnter(key)) {
    if (!IsRepeat(key)) widget.click();
    return true;
  }
  return false;
}

bool InputRelay::IsRepeat(const QKeyEvent& press) const {
  if (press.isAutoRepeat()) return true;
  // A display that repeats a held key as a release and a press at the same
  // moment: Qt tells them from a real release only when it finds the press
  // already queued, which a busy machine does not always manage.
  return enterReleasedAt_ != 0 && press.timestamp() >= enterReleasedAt_ &&
         press.timestamp() - enterReleasedAt_ <= 1;
}

bool InputRelay::EditKey(QLineEdit& widget, TEdit& edit, QKeyEvent& key) {
  // Tab moves the focus; it is no character for the edit.
  if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) return false;
  if (!edit.OnKeyPress) return false;  // nothing to ask: the widget edits alone

  const QString text = TypedText(key);
  if (text.isEmpty()) return false;  // cursor keys, Delete, Home: the widget's own

  // Each typed character goes to the key-press handler first. What it lets
  // through unchanged is left to the widget, which puts it in at the cursor
  // (or replaces the selection, or deletes for backspace, or copies, pastes
  // and undoes for the control characters) within its length limit.
  QString insert;
  bool unchanged = true;
  for (const QChar ch : text) {
    // A character with no 8-bit code reaches the handler as '?', as it
    // would through an 8-bit message queue.
    const char typed = ch.unicode() > 0xFF ? '?' : static_cast<char>(ch.unicode());
    char kept = 0;
    Application().Dispatch([&] { kept = edit.KeyPress(typed); });
    unchanged = unchanged && kept == typed && ch.unicode() <= 0xFF;
    if (kept != 0 && !IsControlChar(kept)) insert += QChar(static_cast<uchar>(kept));
  }
  if (unchanged) return false;
  // Swallowed or replaced: the widget gets only what the handler kept.
  if (!insert.isEmpty()) widget.insert(insert);
  return true;
}

bool InputRelay::EditInput(TEdit& edit, QInputMethodEvent& input) {
  if (!edit.OnKeyPress || input.commitString().isEmpty()) return false;
  // An input method's result is typed text too: the handler sees each
  // character; the composition shown meanwhile is not text yet.
  QString kept;
  for (const QChar ch : input.commitString()) {
    const char typed = ch.unicode() > 0xFF ? '?' : static_cast<char>(ch.unicode());
    char k = 0;
    Application().Dispatch([&] { k = edit.KeyPress(typed); });
    if (k == typed && ch.unicode() <= 0xFF) {
      kept += ch;
    } else if (k != 0 && !IsControlChar(k)) {
      kept += QChar(static_cast<uchar>(k));
    }
  }
  input.setCommitString(kept, input.replacementStart(), input.replacementLength());
  return false;
}

}  // namespace toolkit::qt
