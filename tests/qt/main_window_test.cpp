// The console's real main window on the Qt binding, offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/unit1.h"
#include "platform/paths.h"
#include "tests/qt/qt_test_app.h"
#include "toolkit/qt/qt_form_binding.h"

namespace {

using toolkit::TControl;

// Each test gets the application's form, built from a freshly reset program state, bound to Qt
// widgets and shown. Members are built in declaration order, so the recording loop exists before
// SetUp makes the form and the binding.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so that state left by an earlier test cannot shape this form's creation.
    app::ResetProgramState();
    form = std::make_unique<app::TForm1>(nullptr);
    form->Created();
    // The binding is made after Created, so the widgets are built from the form as Created leaves
    // it.
    binding = std::make_unique<toolkit::qt::FormBinding>(*form);
    binding->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(binding->Window()));
  }

  void TearDown() override {
    // The binding was built over *form, so it is released first; the second reset leaves nothing
    // behind for the next test.
    binding.reset();
    form.reset();
    app::ResetProgramState();
  }

  // Keeps only components that are controls: a non-visual component fails the dynamic_cast and is
  // skipped. Order follows the form's component list.
  std::vector<TControl*> Controls() const {
    std::vector<TControl*> controls;
    for (int i = 0; i < form->ComponentCount(); ++i) {
      if (auto* c = dynamic_cast<TControl*>(form->Components(i))) controls.push_back(c);
    }
    return controls;
  }

  // Gives nullptr both when the control has no widget and when its widget is not a W, since
  // qobject_cast returns nullptr on a type mismatch.
  template <typename W>
  W* Widget(const TControl* control) const {
    return qobject_cast<W*>(binding->WidgetOf(*control));
  }

  qt_test::RecordingLoop loop;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<toolkit::qt::FormBinding> binding;
};

// Strict comparisons let boxes that merely touch pass: a at Left 0, Width 10 and b at Left 10 give
// 10 < 10, false, so no overlap.
bool Overlap(const toolkit::TBounds& a, const toolkit::TBounds& b) {
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
         b.Top < a.Top + a.Height;
}

TEST_F(MainWindowTest, EveryControlHasItsPlaceInTheClientArea) {
  EXPECT_EQ(binding->Window()->windowTitle(), "RM460 v1.8");
  const auto controls = Controls();
  for (TControl* c : controls) {
    ASSERT_NE(binding->WidgetOf(*c), nullptr) << c->Name;
    const toolkit::TBounds& b = c->Bounds;
    EXPECT_GT(b.Width, 0) << c->Name;
    EXPECT_GT(b.Height, 0) << c->Name;
    // Inside its parent: the panel it sits on, or the 1146 x 439 client area.
    const bool onForm = c->Parent() == form.get();
    // Bounds are relative to the parent, so a control on a panel is measured against the panel's
    // Width and Height, not the client area.
    const int width = onForm ? form->ClientWidth : c->Parent()->Bounds.Width;
    const int height = onForm ? form->ClientHeight : c->Parent()->Bounds.Height;
    EXPECT_TRUE(b.Left >= 0 && b.Top >= 0 && b.Left + b.Width <= width &&
                b.Top + b.Height <= height)
        << c->Name << " at " << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height;
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      // Each unordered pair is compared once, since j starts past i; controls on different parents
      // have different origins and are not compared.
      if (controls[i]->Parent() != controls[j]->Parent()) continue;
      EXPECT_FALSE(Overlap(controls[i]->Bounds, controls[j]->Bounds))
          << controls[i]->Name << " overlaps " << controls[j]->Name;
    }
  }
}

TEST_F(MainWindowTest, SpaceOnExitIsSwallowedAndAMouseClickCloses) {
  auto* exit = Widget<QPushButton>(form->Exitbtn);
  ASSERT_NE(exit, nullptr);
  QTest::keyClick(exit, Qt::Key_Space);  // key down sets the latch, its click clears it
  EXPECT_FALSE(form->Closed());
  // A bare key down sets the latch with no click to clear it, so the next click on Exit is used up
  // by it.
  QTest::keyPress(exit, Qt::Key_Space);
  QTest::mouseClick(Widget<QPushButton>(form->Button2), Qt::LeftButton);  // not guarded
  QTest::mouseClick(exit, Qt::LeftButton);  // only clears the latch left by the key down
  EXPECT_FALSE(form->Closed());
  // The latch is clear now, so this click closes the form and ends the loop.
  QTest::mouseClick(exit, Qt::LeftButton);
  EXPECT_TRUE(form->Closed());
  EXPECT_TRUE(loop.Terminated());
}

TEST_F(MainWindowTest, CountFieldTakesTypedDigitsOnly) {
  auto* count = Widget<QLineEdit>(form->EdiOutBill);
  ASSERT_NE(count, nullptr);
  // Backspace empties the field's "1". Then 'a' is refused, so "12a4" gives "124"; of "56" the '5'
  // fits and the '6' falls past the four-character limit, giving "1245".
  QTest::keyClick(count, Qt::Key_Backspace);
  QTest::keyClicks(count, "12a4");
  EXPECT_EQ(form->EdiOutBill->Text(), "124");
  QTest::keyClicks(count, "56");
  EXPECT_EQ(form->EdiOutBill->Text(), "1245");
  EXPECT_EQ(count->text(), "1245");
}

TEST_F(MainWindowTest, FieldsEditAtTheCursorAndTheLogicReadsWhatTheyShow) {
  auto* count = Widget<QLineEdit>(form->EdiOutBill);  // "1"
  count->selectAll();
  QTest::keyClicks(count, "7");
  QTest::keyClick(count, Qt::Key_Home);
  // Home puts the cursor in front of the 7, so the 9 is inserted there: "97", not "79".
  QTest::keyClicks(count, "9");
  EXPECT_EQ(count->text(), "97");
  EXPECT_EQ(form->EdiOutBill->Text(), "97");

  auto* pause = Widget<QLineEdit>(form->Edit1);
  pause->selectAll();
  // Only "2000" stays, so this field keeps at most four characters.
  QTest::keyClicks(pause, "2000500x");
  EXPECT_EQ(pause->text(), "2000");
  EXPECT_EQ(form->Edit1->Text(), "2000");
}

TEST_F(MainWindowTest, PortListTellsWhichDeviceItsComNumberIs) {
  auto* ports = Widget<QComboBox>(form->ComboBox1);
  ASSERT_NE(ports, nullptr);
  // The test machine has no serial devices and no COM links.
  EXPECT_EQ(ports->toolTip().toStdString(), "COM1: no serial device");
  // end(false) moves the cursor to the end without selecting, so the typed "2" is appended to
  // "COM1" rather than replacing it.
  ports->lineEdit()->end(false);
  QTest::keyClicks(ports->lineEdit(), "2");
  EXPECT_EQ(form->ComboBox1->Text(), "COM12");
  EXPECT_EQ(form->ComboBox1->ItemIndex(), -1);
  const std::string hint = "COM12: no serial device";
  EXPECT_EQ(ports->toolTip().toStdString(), hint);
  EXPECT_EQ(ports->accessibleDescription().toStdString(), "ComboBox1 (" + hint + ")");
}

TEST_F(MainWindowTest, DebugShowsAndHidesTheDebugPane) {
  auto* debug = Widget<QCheckBox>(form->Debug);
  QWidget* pane = binding->WidgetOf(*form->Memo3);
  EXPECT_FALSE(pane->isVisible());
  // Each click toggles the box, and the pane follows it: hidden, shown, hidden.
  QTest::mouseClick(debug, Qt::LeftButton, {}, QPoint(5, debug->height() / 2));
  EXPECT_TRUE(pane->isVisible());
  QTest::mouseClick(debug, Qt::LeftButton, {}, QPoint(5, debug->height() / 2));
  EXPECT_FALSE(pane->isVisible());
}

TEST_F(MainWindowTest, SelectedTextCanBeDraggedOutOfEveryField) {
  for (const TControl* field :
       {static_cast<TControl*>(form->EdiOutBill), static_cast<TControl*>(form->Edi1th),
        static_cast<TControl*>(form->Edit1)}) {
    EXPECT_TRUE(Widget<QLineEdit>(field)->dragEnabled()) << field->Name;
  }
  for (const TControl* list :
       {static_cast<TControl*>(form->ComboBox1), static_cast<TControl*>(form->ComboBox2)}) {
    EXPECT_TRUE(Widget<QComboBox>(list)->lineEdit()->dragEnabled()) << list->Name;
  }
}

TEST_F(MainWindowTest, DebugToggledByAnAssistiveToolShowsAndHidesTheDebugPane) {
  auto* debug = Widget<QCheckBox>(form->Debug);
  QWidget* pane = binding->WidgetOf(*form->Memo3);
  QAccessibleActionInterface* action =
      QAccessible::queryAccessibleInterface(debug)->actionInterface();
  // The assistive toggle goes the same way as a click: the widget and the control both change, and
  // the pane follows.
  action->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(debug->isChecked());
  EXPECT_TRUE(form->Debug->Checked());
  EXPECT_TRUE(pane->isVisible());
  action->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(form->Debug->Checked());
  EXPECT_FALSE(pane->isVisible());
}

}  // namespace
