// Turns the operator's keys and mouse clicks on widgets into the controls'
// events: key down on buttons, typed characters on edits, clicks on panes.
// Every handler runs through the application's Dispatch, so that an error
// never escapes into Qt.
#pragma once

#include <QObject>
#include <unordered_map>

#include "toolkit/memo.h"
#include "toolkit/std_controls.h"

class QComboBox;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace toolkit::qt {

class InputRelay : public QObject {
 public:
  void WatchButton(QPushButton& widget, TButton& button);
  // The edit's typed characters go to its key-press handler first; the
  // widget edits with what passes.
  void WatchEdit(QLineEdit& widget, TEdit& edit);
  void WatchPane(QPlainTextEdit& widget, TMemo& memo);
  // The focus and the mouse pointer coming to the list.
  void WatchCombo(QComboBox& widget, TComboBox& combo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ButtonKey(QPushButton& widget, TButton& button, const QKeyEvent& key);
  // An Enter press that only repeats a held key.
  bool IsRepeat(const QKeyEvent& press) const;
  bool EditKey(QLineEdit& widget, TEdit& edit, QKeyEvent& key);
  bool EditInput(TEdit& edit, QInputMethodEvent& input);

  std::unordered_map<QObject*, TButton*> buttons_;
  std::unordered_map<QObject*, TEdit*> edits_;
  std::unordered_map<QObject*, TMemo*> panes_;
  std::unordered_map<QObject*, TComboBox*> combos_;
  // The time stamp of the last release of Enter on a button (0: none yet).
  unsigned long long enterReleasedAt_ = 0;
};

}  // namespace toolkit::qt
