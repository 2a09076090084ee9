/*
 * Drives the Qt binding of a toolkit form both ways: TestForm builds one control of each kind,
 * FormBindingTest binds and shows it, and each test either sends Qt input to the widgets and
 * checks the controls and their handlers, or changes the controls and checks the widgets. Handlers
 * run through the RecordingLoop, whose errors list collects what a handler throws while later
 * events still run. A TMemo's appended lines reach its QPlainTextEdit only when the event loop
 * turns, so tests call processEvents before reading the pane. Several tests compare a screen grab
 * with the widget's own full render to show that partial repaints leave the screen as a full
 * repaint would.
 */
#include "toolkit/qt/qt_form_binding.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/qt/qt_test_app.h"
#include "toolkit/memo.h"
#include "toolkit/std_controls.h"

namespace {

using namespace toolkit;

// A small window with one control of each kind, two of them on a panel.
class TestForm : public TForm {
 public:
  // Every Bounds is {Left, Top, Width, Height} in the parent's coordinates: Button at {5, 5, 90,
  // 25} on Panel ends up at QRect(5, 5, 90, 25) inside the panel's widget.
  TestForm() : TForm(nullptr, "TestForm") {
    SetCaption("Test v1");
    ClientWidth = 400;
    ClientHeight = 300;
    Left = 20;
    Top = 30;
    MaximizeButton = false;
    // WindowFollowsTheForm expects the window to be a QScrollArea whose viewport is exactly
    // ClientWidth by ClientHeight.
    AutoScroll = true;
    Panel->Bounds = {10, 10, 200, 120};
    Button->Bounds = {5, 5, 90, 25};
    Button->SetCaption("Status");
    Lamp->Bounds = {5, 40, 12, 12};
    Lamp->SetColor(clAppWorkSpace);
    Digits->Bounds = {220, 10, 60, 21};
    Digits->SetText("1");
    // MaxLength caps the text that both widget and control hold at four characters, whichever way
    // the text arrives.
    Digits->SetMaxLength(4);
    // Every key is recorded in seen before the filter decides; setting key to 0 refuses it. Only
    // digits and VK_BACK pass, so Backspace still edits, while Return's '\r' and Ctrl+V's 0x16 are
    // refused.
    Digits->OnKeyPress = [this](TObject*, char& key) {
      seen.push_back(key);
      if (!(key >= '0' && key <= '9') && key != static_cast<char>(VK_BACK)) key = 0;
    };
    Free->Bounds = {220, 40, 60, 21};
    Combo->Bounds = {220, 70, 80, 21};
    Combo->SetItems({"COM1", "COM2", "COM3"});
    // Starting on item 0 lets Key_Down move the selection to COM2.
    Combo->SetItemIndex(0);
    Check->Bounds = {220, 100, 80, 17};
    Check->SetCaption("Debug");
    Pane->Bounds = {10, 140, 300, 100};
    Pane->SetColor(clBlack);
    Pane->SetFontColor(clLime);
    Pane->SetReadOnly(true);
    Pane->Append("first");
    Bevel->Bounds = {320, 0, 2, 300};
    // Bevel panels show as a sunken QFrame.
    Bevel->Bevel = true;
  }

  // These initializers run before the constructor body, which sets their bounds. Panel is declared
  // before Button and Lamp because they take it as parent; each control takes the form as its
  // first argument.
  TPanel* Panel = new TPanel(this, this, "Panel2");
  TButton* Button = new TButton(this, Panel, "StatusBtn");
  TLabel* Lamp = new TLabel(this, Panel, "D1");
  TEdit* Digits = new TEdit(this, this, "EdiOutBill");
  TEdit* Free = new TEdit(this, this, "Edit1");
  TComboBox* Combo = new TComboBox(this, this, "ComboBox1");
  TCheckBox* Check = new TCheckBox(this, this, "Debug");
  TMemo* Pane = new TMemo(this, this, "Memo1");
  TPanel* Bevel = new TPanel(this, this, "Panel1");
  // Keys the Digits handler saw, in order, including those it refused.
  std::vector<char> seen;
};

// binding is initialized from form, so form must be declared before it; loop comes first so it
// exists for both. events collects handler traces for tests that compare call order.
class FormBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binding.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(binding.Window()));
  }

  template <typename W>
  W* Widget(const TControl& control) {
    // EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void; a
    // missing or mistyped widget is reported and nullptr returned.
    auto* widget = qobject_cast<W*>(binding.WidgetOf(control));
    EXPECT_NE(widget, nullptr) << control.Name;
    return widget;
  }

  qt_test::RecordingLoop loop;
  TestForm form;
  qt::FormBinding binding{form};
  std::vector<std::string> events;
};

TEST_F(FormBindingTest, WindowFollowsTheForm) {
  QWidget* window = binding.Window();
  EXPECT_EQ(window->windowTitle(), "Test v1");
  // MaximizeButton = false removes only the maximize hint; the minimize button and system menu
  // stay.
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
  auto* scroll = qobject_cast<QScrollArea*>(window);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->viewport()->size(), QSize(400, 300));
  EXPECT_EQ(scroll->widget()->size(), QSize(400, 300));
  EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  // Positions are relative to the parent control.
  auto* button = Widget<QPushButton>(*form.Button);
  EXPECT_EQ(button->parentWidget(), binding.WidgetOf(*form.Panel));
  EXPECT_EQ(button->geometry(), QRect(5, 5, 90, 25));
  EXPECT_EQ(binding.WidgetOf(*form.Panel)->geometry(), QRect(10, 10, 200, 120));
  EXPECT_EQ(Widget<QFrame>(*form.Bevel)->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(Widget<QLineEdit>(*form.Digits)->maxLength(), 4);
  // The widget caps its blocks at PaneLineLimit, the same bound under which the control drops its
  // oldest lines.
  EXPECT_EQ(Widget<QPlainTextEdit>(*form.Pane)->maximumBlockCount(),
            static_cast<int>(PaneLineLimit));

  // An empty caption gives an empty title rather than a fallback.
  form.SetCaption("");
  EXPECT_EQ(window->windowTitle(), "");
}

TEST_F(FormBindingTest, ClosingTheWindowClosesTheForm) {
  bool closed = false;
  form.OnClose = [&](TObject*) { closed = true; };
  // Closing the window runs OnClose, marks the form closed and terminates the loop, all within
  // close().
  binding.Window()->close();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(form.Closed());
  EXPECT_TRUE(loop.Terminated());
}

TEST_F(FormBindingTest, ButtonKeyDownCarriesTheVirtualKeyAndShiftState) {
  // The shift value is a bit set built from Qt's modifiers, Shift 1, Alt 2 and Ctrl 4, so
  // Shift+Alt gives 3. The key is the virtual key: 'A' 65, Shift 16, Space 32.
  form.Button->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState shift) {
    events.push_back("key " + std::to_string(key) + " shift " + std::to_string(shift));
  };
  auto* button = Widget<QPushButton>(*form.Button);
  const auto press = [button](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(button, &event);
  };
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone is a key down too
  press(Qt::Key_Space, Qt::ShiftModifier | Qt::AltModifier);
  press(Qt::Key_MediaPlay, Qt::NoModifier);  // no virtual key: not reported
  EXPECT_EQ(events,
            (std::vector<std::string>{"key 65 shift 4", "key 16 shift 1", "key 32 shift 3"}));
}

TEST_F(FormBindingTest, SpaceKeyDownComesBeforeTheClickItMakes) {
  form.Button->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    events.push_back("down " + std::to_string(key));
  };
  form.Button->OnClick = [&](TObject*) { events.push_back("click"); };
  auto* button = Widget<QPushButton>(*form.Button);
  // Space's key down is reported on press; the click waits for the release.
  QTest::keyPress(button, Qt::Key_Space);
  EXPECT_EQ(events, std::vector<std::string>{"down 32"});
  QTest::keyRelease(button, Qt::Key_Space);
  EXPECT_EQ(events, (std::vector<std::string>{"down 32", "click"}));
  // Enter presses a focused button on key down.
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(events, (std::vector<std::string>{"down 32", "click", "down 13", "click"}));
}

TEST_F(FormBindingTest, MouseClickReachesOnlyAnEnabledButton) {
  int clicks = 0;
  form.Button->OnClick = [&](TObject*) { ++clicks; };
  auto* button = Widget<QPushButton>(*form.Button);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // Disabling the control disables the widget, which then ignores the mouse.
  form.Button->SetEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormBindingTest, AnErrorInAHandlerIsShownAndTheNextEventRuns) {
  int clicks = 0;
  form.Button->OnClick = [&](TObject*) {
    // Only the first click throws; its message lands in loop.errors and the second click still
    // runs, so clicks reaches 2.
    if (++clicks == 1) throw std::runtime_error("'' is not a valid integer value");
  };
  auto* button = Widget<QPushButton>(*form.Button);
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(loop.errors, std::vector<std::string>{"'' is not a valid integer value"});
}

TEST_F(FormBindingTest, TypedCharactersPassTheKeyPressHandler) {
  auto* edit = Widget<QLineEdit>(*form.Digits);
  form.Digits->SetText("");
  QTest::keyClicks(edit, "12a456");
  EXPECT_EQ(form.seen, (std::vector<char>{'1', '2', 'a', '4', '5', '6'}));
  EXPECT_EQ(form.Digits->Text(), "1245");  // 'a' swallowed, '6' over the limit
  EXPECT_EQ(edit->text(), "1245");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(form.Digits->Text(), "124");
  EXPECT_EQ(edit->text(), "124");
  // Return reaches the handler as '\r', which it refuses, so the text is unchanged.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(form.seen.back(), '\r');
  EXPECT_EQ(form.Digits->Text(), "124");
}

TEST_F(FormBindingTest, PasteKeyIsFilteredButTheMenuPasteIsNot) {
  QGuiApplication::clipboard()->setText("x9");
  auto* digits = Widget<QLineEdit>(*form.Digits);
  // Ctrl+V reaches the handler as 0x16, which it refuses, so nothing is pasted and the text stays
  // "1".
  QTest::keyClick(digits, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form.seen, std::vector<char>{0x16});
  EXPECT_EQ(form.Digits->Text(), "1");

  // What the context menu's Paste does.
  digits->end(false);
  // The menu paste does not pass the key handler, so "x9" is appended whole: "1x9".
  digits->paste();
  EXPECT_EQ(form.Digits->Text(), "1x9");

  auto* free = Widget<QLineEdit>(*form.Free);
  // Free has no key handler, so Ctrl+V pastes after "ab".
  QTest::keyClicks(free, "ab");
  QTest::keyClick(free, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form.Free->Text(), "abx9");
  EXPECT_EQ(free->text(), "abx9");
}

TEST_F(FormBindingTest, TheWidgetEditsAndTheControlHoldsWhatItShows) {
  auto* edit = Widget<QLineEdit>(*form.Digits);  // "1", digits only, at most 4
  QMimeData dropped;
  dropped.setText("5");
  struct Gesture {
    const char* name;
    std::function<void()> act;
    const char* shown;
  };
  // Starting from "1": select-all then 7 gives "7"; Home then 9 gives "97"; 'x' is refused; Delete
  // at position 1 removes the 7; undo restores "97"; Backspace at 1 removes the 9; a drop at the
  // front gives "57"; the input method's "1a2" loses its 'a', giving "5712"; the assistive text
  // "123456" is cut to "1234". Each step starts where the last left off, so the order matters.
  const Gesture gestures[] = {
      {"all selected, 7 typed", [&] { edit->selectAll(), QTest::keyClicks(edit, "7"); }, "7"},
      {"Home, 9 typed", [&] { QTest::keyClick(edit, Qt::Key_Home), QTest::keyClicks(edit, "9"); },
       "97"},
      {"a letter typed", [&] { QTest::keyClicks(edit, "x"); }, "97"},
      {"Delete after the 9", [&] { QTest::keyClick(edit, Qt::Key_Delete); }, "9"},
      {"undo", [&] { edit->undo(); }, "97"},
      {"Backspace in the middle",
       [&] { edit->setCursorPosition(1), QTest::keyClick(edit, Qt::Key_Backspace); }, "7"},
      {"text dropped at the front",
       [&] {
         const QPoint front(1, edit->height() / 2);
         // The enter comes first, as in a real drag, before the drop itself.
         QDragEnterEvent enter(front, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(edit, &enter);
         QDropEvent drop(front, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(edit, &drop);
       },
       "57"},
      {"an input method's result, filtered",
       [&] {
         // Puts the cursor at the end so the commit string is appended.
         edit->end(false);
         QInputMethodEvent input;
         input.setCommitString("1a2");
         QCoreApplication::sendEvent(edit, &input);
       },
       "5712"},
      {"text set by an assistive tool, cut to the limit",
       [&] { QAccessible::queryAccessibleInterface(edit)->setText(QAccessible::Value, "123456"); },
       "1234"},
  };
  for (const Gesture& g : gestures) {
    // Widget and control are checked after every gesture, so a step that updates only one side
    // shows at that very step.
    g.act();
    EXPECT_EQ(edit->text(), g.shown) << g.name;
    EXPECT_EQ(form.Digits->Text(), g.shown) << g.name;
  }
  // The handler saw the typed characters, the input method's included.
  EXPECT_EQ(form.seen, (std::vector<char>{'7', '9', 'x', '\b', '1', 'a', '2'}));
}

TEST_F(FormBindingTest, HeldEnterPressesAButtonOnce) {
  int clicks = 0;
  form.Button->OnClick = [&](TObject*) { ++clicks; };
  auto* button = Widget<QPushButton>(*form.Button);
  const auto key = [button](QEvent::Type type, bool repeat, quint64 ms) {
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(button, &event);
  };
  // Only the first press clicks. Flagged repeats are ignored, and so are the unflagged
  // release-press pairs sharing one timestamp, from 1860 to 2020. After the release at 2100, the
  // press at 2250 comes alone and clicks again.
  key(QEvent::KeyPress, false, 1000);
  for (int i = 0; i < 5; ++i) key(QEvent::KeyPress, true, 1660 + 40 * i);  // flagged repeats
  // Repeats as a release and a press at one moment, not flagged.
  for (int i = 0; i < 5; ++i) {
    key(QEvent::KeyRelease, false, 1860 + 40 * i);
    key(QEvent::KeyPress, false, 1860 + 40 * i);
  }
  key(QEvent::KeyRelease, false, 2100);
  EXPECT_EQ(clicks, 1);
  key(QEvent::KeyPress, false, 2250);  // pressed again
  EXPECT_EQ(clicks, 2);
}

TEST_F(FormBindingTest, ComboTextFromAnyWayIsTypedTextAndTheHintIsShown) {
  auto* combo = Widget<QComboBox>(*form.Combo);
  int changes = 0;
  int visits = 0;
  form.Combo->OnChange = [&](TObject*) { ++changes; };
  form.Combo->OnMouseEnter = [&](TObject*) { ++visits; };
  // An assistive tool writes into the list's edit field.
  QAccessible::queryAccessibleInterface(combo->lineEdit())->setText(QAccessible::Value, "COM12");
  EXPECT_EQ(form.Combo->Text(), "COM12");
  EXPECT_EQ(form.Combo->ItemIndex(), -1);
  EXPECT_EQ(combo->currentText(), "COM12");
  EXPECT_EQ(changes, 1);

  form.Combo->SetHint("COM1: /dev/ttyUSB0");
  EXPECT_EQ(combo->toolTip(), "COM1: /dev/ttyUSB0");
  // The accessible description is the control's Name followed by the hint in brackets.
  EXPECT_EQ(combo->accessibleDescription(), "ComboBox1 (COM1: /dev/ttyUSB0)");
  QEvent enter(QEvent::Enter);
  // A bare Enter event is enough to run OnMouseEnter.
  QCoreApplication::sendEvent(combo, &enter);
  EXPECT_EQ(visits, 1);
}

TEST_F(FormBindingTest, CheckBoxClickTogglesTheControl) {
  int clicks = 0;
  form.Check->OnClick = [&](TObject*) { ++clicks; };
  auto* check = Widget<QCheckBox>(*form.Check);
  // The click toggles the box from unchecked, runs OnClick once and checks the control;
  // SetChecked(false) from the control then unchecks the widget.
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form.Check->Checked());
  EXPECT_TRUE(check->isChecked());
  form.Check->SetChecked(false);
  EXPECT_FALSE(check->isChecked());
}

// Every way the box can turn runs the control's click once, with the
// control's state equal to the box's when the handler looks at it.
TEST_F(FormBindingTest, CheckBoxTurnedAnyWayRunsTheClickAsTheBoxShowsIt) {
  auto* check = Widget<QCheckBox>(*form.Check);
  std::vector<bool> seenByHandler;
  form.Check->OnClick = [&](TObject*) { seenByHandler.push_back(form.Check->Checked()); };
  // An ASSERT inside this void lambda ends only the lambda, not the test, when the toggle action
  // is missing.
  const auto toggleAction = [check] {
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(check);
    ASSERT_NE(acc->actionInterface(), nullptr);
    ASSERT_TRUE(
        acc->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    acc->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  // Each way runs twice, first expecting checked and then unchecked, so it leaves the box
  // unchecked for the next way.
  const struct {
    const char* way;
    std::function<void()> turn;
  } ways[] = {
      {"mouse", [check] { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 8)); }},
      {"space bar", [check] { QTest::keyClick(check, Qt::Key_Space); }},
      {"accessible Toggle", toggleAction},
      {"setChecked on the widget", [check] { check->setChecked(!check->isChecked()); }},
  };
  check->setFocus();
  for (const auto& w : ways) {
    for (const bool expected : {true, false}) {
      seenByHandler.clear();
      w.turn();
      EXPECT_EQ(seenByHandler, std::vector<bool>{expected}) << w.way;
      EXPECT_EQ(form.Check->Checked(), expected) << w.way;
      EXPECT_EQ(check->isChecked(), expected) << w.way;
    }
  }
  // The control's own change shows in the box and runs no click.
  seenByHandler.clear();
  form.Check->SetChecked(true);
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(seenByHandler.empty());
}

TEST_F(FormBindingTest, ComboSelectionAndTypedText) {
  auto* combo = Widget<QComboBox>(*form.Combo);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "COM1");
  // Key_Down moves from COM1 to COM2, index 1.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(form.Combo->ItemIndex(), 1);
  EXPECT_EQ(form.Combo->Text(), "COM2");

  // Backspace takes the '2' off "COM2" and "7" makes "COM7", which is not an item, so the index is
  // -1.
  QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(combo->lineEdit(), "7");
  EXPECT_EQ(form.Combo->ItemIndex(), -1);
  EXPECT_EQ(form.Combo->Text(), "COM7");
  EXPECT_EQ(combo->currentText(), "COM7");

  // An index set on the control selects the widget's item.
  form.Combo->SetItemIndex(2);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(combo->currentText(), "COM3");
}

TEST_F(FormBindingTest, PaneShowsTheControlsLinesAndItsClick) {
  auto* pane = Widget<QPlainTextEdit>(*form.Pane);
  EXPECT_EQ(pane->toPlainText(), "first");
  EXPECT_TRUE(pane->isReadOnly());
  // clBlack and clLime show as a black base and green text in the palette.
  EXPECT_EQ(pane->palette().color(QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(pane->palette().color(QPalette::Text), QColor(0, 255, 0));
  form.Pane->Append("Rx : 02 30 31");
  QCoreApplication::processEvents();  // the pane takes its lines once per turn
  EXPECT_EQ(pane->toPlainText(), "first\nRx : 02 30 31");

  form.Pane->OnClick = [&](TObject*) { form.Pane->Clear(); };
  // The click on the viewport runs OnClick, which clears the control; the widget empties at once,
  // without waiting for a turn.
  QTest::mouseClick(pane->viewport(), Qt::LeftButton);
  EXPECT_EQ(form.Pane->LineCount(), 0u);
  EXPECT_EQ(pane->toPlainText(), "");
  // After a clear, appended lines again wait for the next turn.
  form.Pane->Append("again");
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->toPlainText(), "again");
  form.Pane->SetReadOnly(false);
  EXPECT_FALSE(pane->isReadOnly());
}

TEST_F(FormBindingTest, PaneDropsItsOldestLinesWithTheControl) {
  auto* pane = Widget<QPlainTextEdit>(*form.Pane);
  // Five lines past the limit make both sides drop their oldest lines; block count and first and
  // last lines must still agree.
  for (std::size_t i = 0; i < PaneLineLimit + 5; ++i) form.Pane->Append(std::to_string(i));
  QCoreApplication::processEvents();
  EXPECT_EQ(static_cast<std::size_t>(pane->blockCount()), form.Pane->LineCount());
  EXPECT_EQ(pane->document()->firstBlock().text().toStdString(), form.Pane->Lines().front());
  EXPECT_EQ(pane->document()->lastBlock().text().toStdString(), form.Pane->LastLine());
}

TEST_F(FormBindingTest, PaneTakesTheLinesOfOneTurnTogetherInOrderAndReadable) {
  auto* pane = Widget<QPlainTextEdit>(*form.Pane);
  int layouts = 0;
  // textChanged counts how often the pane's text was rebuilt; one for 200 appends shows they were
  // taken as one batch.
  QObject::connect(pane, &QPlainTextEdit::textChanged, [&] { ++layouts; });
  std::vector<QString> shown;
  // OnLineShown is called for each line as the pane takes it, 200 times here.
  binding.OnLineShown = [&](const TControl& control, const QString& line) {
    EXPECT_EQ(&control, form.Pane);
    shown.push_back(line);
  };
  QStringList expected{"first"};
  for (int i = 0; i < 200; ++i) {
    form.Pane->Append("Rx : line " + std::to_string(i));
    expected << QString("Rx : line %1").arg(i);
  }
  // Nothing is shown before the event loop turns.
  EXPECT_EQ(pane->toPlainText(), "first");
  QCoreApplication::processEvents();
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(pane->toPlainText(), expected.join('\n'));
  EXPECT_EQ(shown.size(), 200u);
  EXPECT_EQ(shown.back(), "Rx : line 199");
  // After the batch the pane sits scrolled to its end.
  EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());

  // What an assistive tool reads is every line, in order.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(pane);
  ASSERT_NE(access, nullptr);
  ASSERT_NE(access->textInterface(), nullptr);
  const int length = access->textInterface()->characterCount();
  EXPECT_EQ(access->textInterface()->text(0, length), expected.join('\n'))
      << access->textInterface()->text(0, length).left(80).toStdString();

  // A clear in the same turn drops what was waiting.
  form.Pane->Append("lost");
  // Clear drops "lost", still waiting to be shown, so only "kept" appears.
  form.Pane->Clear();
  form.Pane->Append("kept");
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->toPlainText(), "kept");
}

// A pane repaints the strip of its new lines, not itself whole, and what the
// screen then holds is what a full repaint would draw.
TEST_F(FormBindingTest, APaneRepaintsOnlyItsNewLinesAndLooksAsIfRepaintedWhole) {
  auto* pane = Widget<QPlainTextEdit>(*form.Pane);
  QWidget* viewport = pane->viewport();
  struct PaintedRows : QObject {
    int last = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        // Each paint adds the height of its region's bounding box; under half the viewport's
        // height means only a strip was redrawn.
        last += static_cast<QPaintEvent*>(event)->region().boundingRect().height();
      }
      return false;
    }
  } painted;
  viewport->installEventFilter(&painted);
  // Three passes let work posted by one pass run in the next.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  settle();
  QScreen* screen = QGuiApplication::primaryScreen();
  // The pane's origin in window coordinates, where the screen grab is cut.
  const QPoint at = pane->mapTo(binding.Window(), QPoint(0, 0));
  // Past the pane's height, so that every append also scrolls.
  for (int i = 0; i < 30; ++i) {
    painted.last = 0;
    form.Pane->Append("Rx : 02 30 30 73 72 30 30 30 D7 03 line " + std::to_string(i));
    settle();
    SCOPED_TRACE(i);
    EXPECT_GT(painted.last, 0);
    EXPECT_LT(painted.last, viewport->height() / 2);
    const QImage shown =
        screen->grabWindow(binding.Window()->winId(), at.x(), at.y(), pane->width(), pane->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage whole = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // ASSERT ends the loop at the first line whose screen image differs from a full render.
    ASSERT_EQ(shown, whole);
  }
  EXPECT_EQ(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
  EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
}

// A pane's scroll bar repaints only when what it draws changes: once the pane
// holds many lines, most appends leave it alone, and the screen shows it as
// a full repaint would. Beside it stands a twin pane with Qt's own scroll
// bar, given the same lines and then the same clicks, drags, wheel turns and
// keys: both show alike while lines come, and move alike.
TEST_F(FormBindingTest, APanesScrollBarRepaintsOnlyWhenItsLookChangesAndActsAsBefore) {
  auto* pane = Widget<QPlainTextEdit>(*form.Pane);
  QScrollBar* bar = pane->verticalScrollBar();
  // The twin is a plain QPlainTextEdit on the same parent with the pane's size, font, palette and
  // text, but with Qt's own scroll bar.
  QPlainTextEdit twin(pane->parentWidget());
  twin.setGeometry(QRect(QPoint(10, 10), pane->size()));
  twin.setFont(pane->font());
  twin.setPalette(pane->palette());
  twin.setReadOnly(true);
  // Always on, so the twin's bar is on screen from the start and can be grabbed beside the pane's.
  twin.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  twin.setPlainText(pane->toPlainText());
  twin.show();
  QScrollBar* twinBar = twin.verticalScrollBar();
  // The pane's bar must be a different class from the twin's, or the comparison would test Qt
  // against itself.
  ASSERT_NE(typeid(*bar), typeid(*twinBar));
  ASSERT_EQ(bar->style()->name(), "fusion");  // the console's style

  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } paints;
  bar->installEventFilter(&paints);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  QScreen* screen = QGuiApplication::primaryScreen();
  const auto onScreen = [&](QWidget* widget) {
    const QPoint at = widget->mapTo(binding.Window(), QPoint(0, 0));
    return screen
        ->grabWindow(binding.Window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto repaintedWhole = [](QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  settle();

  // From one line to a few hundred, one per turn: the slider shrinks and
  // moves at first, then seldom by a pixel.
  std::vector<int> repaints;
  for (int i = 0; i < 400; ++i) {
    const std::string line = "Rx : line " + std::to_string(i);
    paints.count = 0;
    form.Pane->Append(line);
    twin.appendPlainText(QString::fromStdString(line));
    // The twin is pinned to its bottom, matching the pane's bar, which must be at its maximum
    // after each line.
    twinBar->setValue(twinBar->maximum());
    settle();
    repaints.push_back(paints.count);
    SCOPED_TRACE(i);
    ASSERT_EQ(bar->value(), bar->maximum());
    ASSERT_EQ(bar->maximum(), twinBar->maximum());
    // Qt's bar repaints whole on every line: the screen shows both alike.
    // (No grab of this bar here: rendering it would paint it whole.)
    ASSERT_EQ(onScreen(bar), onScreen(twinBar));
  }
  // Sums the repaint counts of lines from up to, not including, to.
  const auto sum = [&](std::size_t from, std::size_t to) {
    return std::accumulate(repaints.begin() + from, repaints.begin() + to, 0);
  };
  EXPECT_GT(sum(0, 30), 0);      // the slider shrinks and moves while the pane fills
  EXPECT_LT(sum(300, 400), 10);  // one more line of many seldom moves it

  // Finds the middle of one part of a bar by filling a style option from the bar's range, value
  // and steps and asking its style where that part lies, so clicks land on it at any size.
  const auto centre = [](QScrollBar* of, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(of);
    option.orientation = Qt::Vertical;
    option.minimum = of->minimum();
    option.maximum = of->maximum();
    option.sliderPosition = option.sliderValue = of->value();
    option.pageStep = of->pageStep();
    option.singleStep = of->singleStep();
    return of->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, of).center();
  };
  const auto click = [&](QStyle::SubControl part) {
    return [&, part](QPlainTextEdit*, QScrollBar* of) {
      QTest::mouseClick(of, Qt::LeftButton, {}, centre(of, part));
    };
  };
  const auto drag = [&](int toY) {
    return [&, toY](QPlainTextEdit*, QScrollBar* of) {
      const QPoint from = centre(of, QStyle::SC_ScrollBarSlider);
      QTest::mousePress(of, Qt::LeftButton, {}, from);
      // The slider moves 3 pixels up first and then to the target row, with the left button held.
      for (int y : {from.y() - 3, toY}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x(), y),
                         of->mapToGlobal(QPointF(from.x(), y)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(of, &move);
      }
      QTest::mouseRelease(of, Qt::LeftButton, {}, QPoint(from.x(), toY));
    };
  };
  const auto wheel = [](int delta) {
    return [delta](QPlainTextEdit*, QScrollBar* of) {
      const QPointF at(of->rect().center());
      QWheelEvent turn(at, of->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(of, &turn);
    };
  };
  // Keys go to the editor, not the bar, so the editor's own scrolling is compared.
  const auto key = [](Qt::Key which, Qt::KeyboardModifiers modifiers = {}) {
    return [which, modifiers](QPlainTextEdit* in, QScrollBar*) {
      QTest::keyClick(in, which, modifiers);
    };
  };
  // Moves run in order on the state the last one left; the final drag to the bottom brings the bar
  // back to its maximum, as checked below.
  const std::vector<std::pair<const char*, std::function<void(QPlainTextEdit*, QScrollBar*)>>>
      moves = {
          {"up arrow", click(QStyle::SC_ScrollBarSubLine)},
          {"page above the slider", click(QStyle::SC_ScrollBarSubPage)},
          {"down arrow", click(QStyle::SC_ScrollBarAddLine)},
          {"wheel up", wheel(120)},
          {"wheel down", wheel(-120)},
          {"page up key", key(Qt::Key_PageUp)},
          {"slider dragged a little", drag(40)},
          {"slider dragged to the top", drag(0)},
          {"page below the slider", click(QStyle::SC_ScrollBarAddPage)},
          {"slider dragged to the bottom", drag(bar->height())},
      };
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    move(pane, bar);
    move(&twin, twinBar);
    settle();
    EXPECT_EQ(bar->value(), twinBar->value());
    // Qt's own bar may keep a pressed part's shading after a click; this one
    // shows what it would draw afresh.
    EXPECT_EQ(onScreen(bar), repaintedWhole(bar));
  }
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(FormBindingTest, StateChangesAreMirrored) {
  auto* button = Widget<QPushButton>(*form.Button);
  form.Button->SetCaption("Stop");
  EXPECT_EQ(button->text(), "Stop");
  // The caption is also the accessible name until SetAccessibleName sets one of its own; the
  // description is the control's Name.
  EXPECT_EQ(button->accessibleName(), "Stop");
  EXPECT_EQ(button->accessibleDescription(), "StatusBtn");
  form.Button->SetAccessibleName("Status poll");
  EXPECT_EQ(button->accessibleName(), "Status poll");

  auto* lamp = Widget<QLabel>(*form.Lamp);
  // The lamp fills its background, so its colour shows through the Window role.
  EXPECT_TRUE(lamp->autoFillBackground());
  EXPECT_EQ(lamp->palette().color(QPalette::Window), QColor(0xAB, 0xAB, 0xAB));
  form.Lamp->SetColor(clRed);
  EXPECT_EQ(lamp->palette().color(QPalette::Window), QColor(255, 0, 0));
  form.Lamp->SetFontColor(clBlue);
  EXPECT_EQ(lamp->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  form.Lamp->SetCaption("87");
  EXPECT_EQ(lamp->text(), "87");

  // Enabled, visible, text and caption set on the control each change the widget at once.
  form.Digits->SetEnabled(false);
  EXPECT_FALSE(Widget<QLineEdit>(*form.Digits)->isEnabled());
  form.Pane->SetVisible(false);
  EXPECT_FALSE(Widget<QPlainTextEdit>(*form.Pane)->isVisible());
  form.Pane->SetVisible(true);
  EXPECT_TRUE(Widget<QPlainTextEdit>(*form.Pane)->isVisible());
  form.Digits->SetText("77");
  EXPECT_EQ(Widget<QLineEdit>(*form.Digits)->text(), "77");
  form.SetCaption("RM460 v2.0");
  EXPECT_EQ(binding.Window()->windowTitle(), "RM460 v2.0");
}

// All controls exist before the binding is built. The plain label's font is the base: a scale of 3
// gives three times its pixel size and bold gives a bold font, while the label stays not bold.
TEST(FormBindingFonts, BoldAndScaleComeFromTheControl) {
  qt_test::RecordingLoop loop;
  TForm form(nullptr, "Form");
  auto* big = new TEdit(&form, &form, "EdiOutBill");
  big->SetFontScale(3);
  auto* bold = new TButton(&form, &form, "DipBtn");
  bold->SetFontBold(true);
  auto* plain = new TLabel(&form, &form, "Label1");
  qt::FormBinding binding(form);
  const QFont base = binding.WidgetOf(*plain)->font();
  EXPECT_FALSE(base.bold());
  EXPECT_EQ(binding.WidgetOf(*big)->font().pixelSize(), 3 * base.pixelSize());
  EXPECT_TRUE(binding.WidgetOf(*bold)->font().bold());
}

}  // namespace
