#include "toolkit/qt/qt_form_binding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "toolkit/event_loop.h"
#include "toolkit/memo.h"
#include "toolkit/qt/pane_scroll_bar.h"
#include "toolkit/qt/qt_input_relay.h"
#include "toolkit/qt/qt_look.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/std_controls.h"

namespace toolkit::qt {

// The top-level window: a scroll area around the form's client area, so that
// scroll bars appear when the window is smaller than its content.
class FormWindow : public QScrollArea {
 public:
  explicit FormWindow(TForm& form) : form_(form) {}

 protected:
  // The title bar's close, Alt+F4 ...: the form's close request.
  void closeEvent(QCloseEvent* event) override {
    Application().Dispatch([this] { form_.Close(); });
    event->accept();
  }

 private:
  TForm& form_;
};

namespace {

constexpr int kNoLengthLimit = 32767;  // QLineEdit's own default

void ScrollToEnd(QPlainTextEdit& pane) {
  QScrollBar* bar = pane.verticalScrollBar();
  bar->setValue(bar->maximum());
}

// One paragraph per line, the pane scrolled to its end. The text layout asks
// for the whole pane to be repainted on every append; here only the new
// lines are, and the scroll moves the rest, so that a reply costs a strip of
// each pane and not three full repaints. Near the block limit, where the
// oldest lines go, the whole pane is repainted as before.
void AppendLines(QPlainTextEdit& pane, const QStringList& lines) {
  const PaneScrollBar::Hold barShowsOnlyTheEnd(pane.verticalScrollBar());
  QTextDocument& document = *pane.document();
  const int limit = document.maximumBlockCount();
  const bool nearLimit =
      limit > 0 && document.blockCount() + static_cast<int>(lines.size()) >= limit;
  if (document.isEmpty() || nearLimit || !pane.isVisible()) {
    pane.appendPlainText(lines.join('\n'));
    ScrollToEnd(pane);
    return;
  }
  const QTextBlock lastBefore = document.lastBlock();
  {
    const QSignalBlocker noFullRepaint(document.documentLayout());
    pane.appendPlainText(lines.join('\n'));
  }
  ScrollToEnd(pane);
  // The new lines run from a cursor at their start to one at the end.
  const QTextBlock firstNew = lastBefore.next();
  const int top =
      std::max(0, firstNew.isValid() ? pane.cursorRect(QTextCursor(firstNew)).top() : 0);
  QTextCursor end(&document);
  end.movePosition(QTextCursor::End);
  const int bottom = pane.cursorRect(end).bottom();
  pane.viewport()->update(QRect(0, top, pane.viewport()->width(), bottom - top + 1));
}

QString JoinLines(const TMemo& memo) {
  QStringList lines;
  for (const std::string& line : memo.Lines()) lines << ToQString(line);
  return lines.join('\n');
}

}  // namespace

FormBinding::FormBinding(TForm& form)
    : form_(form),
      font_(DefaultFont()),
      relay_(std::make_unique<InputRelay>()),
      window_(std::make_unique<FormWindow>(form)) {
  window_->setFont(font_);
  window_->setFrameShape(QFrame::NoFrame);
  window_->setWidgetResizable(false);
  content_ = new QWidget;
  widgets_[&form_] = window_.get();
  form_.SetObserver(this);
  BuildAll(form_);
  MirrorAll(form_, *window_);
  window_->setWidget(content_);
}

FormBinding::~FormBinding() {
  for (auto& [control, widget] : widgets_) const_cast<TControl*>(control)->SetObserver(nullptr);
}

QWidget* FormBinding::Window() const {
  return window_.get();
}

QWidget* FormBinding::WidgetOf(const TControl& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

void FormBinding::BuildAll(TComponent& owner) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* component = owner.Components(i);
    if (auto* control = dynamic_cast<TControl*>(component)) Build(*control);
    BuildAll(*component);
  }
}

QWidget* FormBinding::Build(TControl& control) {
  if (auto it = widgets_.find(&control); it != widgets_.end()) return it->second;
  if (dynamic_cast<TForm*>(&control) != nullptr) return nullptr;  // one window per binding

  // The parent's widget first, so that it exists and siblings stack in the
  // order they were made.
  QWidget* parent = content_;
  if (control.Parent() != nullptr && control.Parent() != &form_) {
    if (QWidget* p = Build(*control.Parent())) parent = p;
  }

  QWidget* widget = nullptr;
  if (auto* button = dynamic_cast<TButton*>(&control)) {
    auto* w = new QPushButton(parent);
    w->setAutoDefault(false);
    relay_->WatchButton(*w, *button);
    widget = w;
  } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
    auto* w = new QLineEdit(parent);
    w->setMaxLength(edit->MaxLength() > 0 ? edit->MaxLength() : kNoLengthLimit);
    // Selected text can be dragged to another field, as on the desktop.
    w->setDragEnabled(true);
    relay_->WatchEdit(*w, *edit);
    // The widget edits; the control holds what it shows after every change,
    // however it came (typing, the menu, undo, a drop, an input method, an
    // assistive tool).
    QObject::connect(w, &QLineEdit::textChanged, [this, edit](const QString& text) {
      FromWidget(*edit, [edit, &text] { edit->SetText(ToStdString(text)); });
    });
    widget = w;
  } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
    auto* w = new QComboBox(parent);
    w->setEditable(true);
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setCompleter(nullptr);  // typed text stays as typed: no item gets selected
    w->lineEdit()->setDragEnabled(true);
    relay_->WatchCombo(*w, *combo);
    QObject::connect(w, &QComboBox::activated, [this, combo](int index) {
      FromWidget(*combo, [combo, index] { combo->Select(index); });
    });
    // Typed, pasted, dropped, undone: no item is selected any more.
    QObject::connect(w->lineEdit(), &QLineEdit::textEdited, [this, combo](const QString& text) {
      FromWidget(*combo, [combo, &text] { combo->TypeText(ToStdString(text)); });
    });
    // Any other change of the shown text: an item the list took (the arrow
    // keys, the wheel), or text set by an assistive tool.
    QObject::connect(w->lineEdit(), &QLineEdit::textChanged, [this, combo, w](const QString& text) {
      if (ToStdString(text) == combo->Text()) return;
      const int index = w->currentIndex();
      FromWidget(*combo, [combo, w, index, &text] {
        if (index >= 0 && w->itemText(index) == text) {
          combo->Select(index);
        } else {
          combo->TypeText(ToStdString(text));
        }
      });
    });
    widget = w;
  } else if (auto* check = dynamic_cast<TCheckBox*>(&control)) {
    auto* w = new QCheckBox(parent);
    // Whichever way the box turns (a click, the space bar, an assistive
    // tool's Toggle, which clicks nothing), the control's click runs: the
    // logic always follows what the box shows. The control's own changes
    // come back here already matching it.
    QObject::connect(w, &QCheckBox::toggled, [check, w](bool on) {
      if (on == check->Checked()) return;
      Application().Dispatch([check] { check->Click(); });
      // The control decides; the box shows what it decided.
      if (w->isChecked() != check->Checked()) w->setChecked(check->Checked());
    });
    widget = w;
  } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
    auto* w = new QPlainTextEdit(parent);
    w->setMaximumBlockCount(static_cast<int>(PaneLineLimit));
    // Every line moves the bar's range; it repaints only when that shows.
    PaneScrollBar::Install(*w);
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    relay_->WatchPane(*w, *memo);
    widget = w;
  } else if (auto* panel = dynamic_cast<TPanel*>(&control)) {
    auto* w = new QFrame(parent);
    w->setFrameStyle(panel->Bevel ? (QFrame::Panel | QFrame::Sunken)
                                  : (QFrame::Panel | QFrame::Raised));
    w->setLineWidth(1);
    widget = w;
  } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
    auto* w = new QLabel(parent);
    const Qt::Alignment across = label->Alignment == taCenter         ? Qt::AlignHCenter
                                 : label->Alignment == taRightJustify ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
    w->setAlignment(across | Qt::AlignVCenter);
    widget = w;
  } else {
    widget = new QWidget(parent);
  }

  const TBounds& b = control.Bounds;
  widget->setGeometry(b.Left, b.Top, b.Width, b.Height);
  widgets_[&control] = widget;
  control.SetObserver(this);
  MirrorAll(control, *widget);
  return widget;
}

void FormBinding::Show() {
  content_->setFixedSize(form_.ClientWidth, form_.ClientHeight);
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint;
  if (form_.MaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
  window_->setWindowFlags(flags);
  const Qt::ScrollBarPolicy bars =
      form_.AutoScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  window_->setHorizontalScrollBarPolicy(bars);
  window_->setVerticalScrollBarPolicy(bars);
  window_->resize(form_.ClientWidth, form_.ClientHeight);
  window_->move(form_.Left, form_.Top);
  window_->show();
}

void FormBinding::Changed(TControl& control, Change what) {
  // A change the widget itself made is shown there already: writing it back
  // would move the cursor and lose the widget's undo history.
  if (&control == fromWidget_ && (what == Change::Caption || what == Change::ItemIndex)) return;
  if (QWidget* widget = WidgetOf(control)) Mirror(control, *widget, what);
}

void FormBinding::FromWidget(TControl& control, const std::function<void()>& change) {
  const TControl* outer = fromWidget_;
  fromWidget_ = &control;
  Application().Dispatch(change);
  fromWidget_ = outer;
}

void FormBinding::MirrorAll(TControl& control, QWidget& widget) {
  for (Change what : {Change::Caption, Change::Enabled, Change::Color, Change::FontColor,
                      Change::Items, Change::Checked, Change::ReadOnly, Change::Hint}) {
    Mirror(control, widget, what);
  }
  if (&control != &form_) widget.setVisible(control.Visible());
  if (auto* pane = qobject_cast<QPlainTextEdit*>(&widget)) {
    pending_.erase(&control);
    pane->setPlainText(JoinLines(static_cast<TMemo&>(control)));
    ScrollToEnd(*pane);
  }
}

void FormBinding::FlushPanes() {
  flushQueued_ = false;
  std::map<const TControl*, QStringList> pending;
  pending.swap(pending_);
  for (auto& [control, lines] : pending) {
    auto* pane = qobject_cast<QPlainTextEdit*>(WidgetOf(*control));
    if (pane == nullptr || lines.isEmpty()) continue;
    AppendLines(*pane, lines);
    if (OnLineShown) {
      for (const QString& line : lines) OnLineShown(*control, line);
    }
  }
}

void FormBinding::Mirror(TControl& control, QWidget& widget, Change what) {
  const bool isForm = &control == &form_;
  switch (what) {
    case Change::Caption: {
      const QString text = ToQString(control.Caption());
      if (isForm) {
        window_->setWindowTitle(text);
      } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(text);
      } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(text);
      } else if (auto* line = qobject_cast<QLineEdit*>(&widget)) {
        if (line->text() != text) line->setText(text);
      } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        if (combo->currentText() != text) combo->setEditText(text);
      }
      UpdateAccessibleName(control, widget);
      break;
    }
    case Change::Enabled:
      widget.setEnabled(control.Enabled());
      break;
    case Change::Visible:
      if (!isForm) widget.setVisible(control.Visible());
      break;
    case Change::Color:
      ApplyColor(isForm ? *window_ : widget, control);
      if (isForm) ApplyColor(*content_, control);
      break;
    case Change::FontColor:
      // Bold and scale change with the text colour or not at all.
      ApplyFontColor(widget, control);
      if (!isForm) ApplyFont(widget, control, font_);
      break;
    case Change::Items:
      if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        const auto& items = static_cast<TComboBox&>(control).Items();
        combo->clear();
        for (const std::string& item : items) combo->addItem(ToQString(item));
        Mirror(control, widget, Change::ItemIndex);
      }
      break;
    case Change::ItemIndex:
      if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        const auto& model = static_cast<TComboBox&>(control);
        if (combo->currentIndex() != model.ItemIndex()) {
          // Selecting none empties the edit field: keep what was typed there.
          const int cursor = combo->lineEdit()->cursorPosition();
          combo->setCurrentIndex(model.ItemIndex());
          combo->setEditText(ToQString(model.Text()));
          combo->lineEdit()->setCursorPosition(cursor);
        }
      }
      break;
    case Change::Checked:
      if (auto* check = qobject_cast<QCheckBox*>(&widget)) {
        check->setChecked(static_cast<TCheckBox&>(control).Checked());
      }
      break;
    case Change::LineAdded:
      if (qobject_cast<QPlainTextEdit*>(&widget) != nullptr) {
        // Laying out and scrolling once for a burst of lines, not per line.
        QStringList& lines = pending_[&control];
        lines << ToQString(static_cast<TMemo&>(control).LastLine());
        if (static_cast<std::size_t>(lines.size()) > PaneLineLimit) lines.removeFirst();
        if (!flushQueued_) {
          flushQueued_ = true;
          QMetaObject::invokeMethod(
              window_.get(), [this] { FlushPanes(); }, Qt::QueuedConnection);
        }
      }
      break;
    case Change::LinesDropped:
      // The pane keeps as many lines as the control does and drops the
      // oldest by itself (its maximum block count).
      break;
    case Change::LinesCleared:
      if (auto* pane = qobject_cast<QPlainTextEdit*>(&widget)) {
        pending_.erase(&control);
        pane->clear();
      }
      break;
    case Change::ReadOnly:
      if (auto* pane = qobject_cast<QPlainTextEdit*>(&widget)) {
        pane->setReadOnly(static_cast<TMemo&>(control).ReadOnly());
      }
      break;
    case Change::AccessibleName:
      UpdateAccessibleName(control, widget);
      break;
    case Change::Hint: {
      // Assistive tools find a control by its design name, which the
      // description therefore starts with; the hint follows in brackets.
      const QString hint = ToQString(control.Hint());
      widget.setToolTip(hint);
      QString description = ToQString(control.Name);
      if (!hint.isEmpty()) description += " (" + hint + ")";
      widget.setAccessibleDescription(description);
      break;
    }
  }
}

void FormBinding::UpdateAccessibleName(const TControl& control, QWidget& widget) {
  QString name = ToQString(control.AccessibleName());
  // A button or check box is read out by its caption as it stands.
  if (name.isEmpty() && qobject_cast<QAbstractButton*>(&widget) != nullptr) {
    name = ToQString(control.Caption());
  }
  widget.setAccessibleName(name);
}

}  // namespace toolkit::qt
