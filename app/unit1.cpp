/*
 * Builds the console's main window and its small handlers. The constructor registers the form as
 * Form1, sets caption and size, then runs CreateControls, BindHandlers and LayOut in that order:
 * binding reads the control pointers, so it must follow their creation. Controls come from the
 * Make helper, and the button-table rows come in groups from CreateButtons. The DIP lamps are also
 * kept in lamps_ for lookup by number, and the auto-test labels are reached by member pointer
 * through TestPanelRows. The handlers here clear panes, filter keys, keep the port tooltip current
 * and swallow a click that follows a space-bar key-down.
 */
#include "app/unit1.h"

#include <array>
#include <string>

#include "app/globals.h"
#include "app/port_choice.h"
#include "comm/comm.h"
#include "toolkit/event_loop.h"

namespace app {

using namespace toolkit;

TForm1* Form1 = nullptr;

namespace {

// Passes the form, the parent and the design name to T's constructor, then sets the caption; an
// omitted caption sets an empty one.
template <typename T>
T* Make(TForm1* form, TControl* parent, const char* name, const std::string& caption = {}) {
  T* c = new T(form, parent, name);
  c->SetCaption(caption);
  return c;
}

// A read-only pane with text in the given colour on black, named for screen readers.
TMemo* MakePane(TForm1* form, const char* name, const char* accessibleName, TColor text) {
  TMemo* m = Make<TMemo>(form, form, name);
  m->SetColor(clBlack);
  m->SetFontColor(text);
  m->SetReadOnly(true);
  m->SetAccessibleName(accessibleName);
  return m;
}

// The interval is set while the timer is disabled, then the timer is enabled as asked: only Timer1
// starts running.
TTimer* MakeTimer(TForm1* form, const char* name, std::uint32_t interval, bool running) {
  TTimer* t = new TTimer(form);
  t->Name = name;
  t->SetEnabled(false);
  t->SetInterval(interval);
  t->SetEnabled(running);
  return t;
}

// Linear search of the six rows; a field with no row falls back to the first row, Motor's.
const TestPanelRow& TestPanelRowOf(protocol::TestField field) {
  for (const TestPanelRow& row : TestPanelRows()) {
    if (row.field == field) return row;
  }
  return TestPanelRows().front();
}

// "DIP 3", "DIP 3 ON" (red) or "DIP 3 OFF" (black). Built once: the lamps
// change colour on most DIP answers, ten at a time.
const std::string& LampName(int number, TColor colour) {
  // Built on first call: names[i] holds lamp i + 1's plain, ON and OFF names, so names[2] serves
  // DIP 3.
  static const auto names = [] {
    std::array<std::array<std::string, 3>, 10> all;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::string base = "DIP " + std::to_string(i + 1);
      all[i] = {base, base + " ON", base + " OFF"};
    }
    return all;
  }();
  // number must be 1 … 10, as at() throws otherwise. Red picks ON, black picks OFF, and any other
  // colour, such as the start colour clAppWorkSpace, picks the plain name.
  const auto& lamp = names.at(static_cast<std::size_t>(number - 1));
  return colour == clRed ? lamp[1] : colour == clBlack ? lamp[2] : lamp[0];
}

}  // namespace

const std::vector<TestPanelRow>& TestPanelRows() {
  using F = TForm1;
  using protocol::TestField;
  // Static, so the member pointers and strings are built once. CreateControls makes the panel's
  // labels in this order.
  static const std::vector<TestPanelRow> rows = {
      {TestField::Motor, &F::Label15, "Label15", &F::lblMOTOR, "lblMOTOR", "MOTOR SPEED"},
      {TestField::RIR, &F::Label16, "Label16", &F::lblRIR, "lblRIR", "L_IR"},
      {TestField::LIR, &F::Label17, "Label17", &F::lblLIR, "lblLIR", "R_IR"},
      {TestField::ENC, &F::Label18, "Label18", &F::lblENC, "lblENC", "ENC"},
      {TestField::Display, &F::Label19, "Label19", &F::lblDISPLAY, "lblDISPLAY", "DISPLAY"},
      {TestField::Counter, &F::Label20, "Label20", &F::lblCOUNTER, "lblCOUNTER", "COUNTER"},
  };
  return rows;
}

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner, "Form1") {
  // Form1 points at the newest form.
  Form1 = this;
  SetCaption("RM460 v1.8");
  ClientWidth = 1146;
  ClientHeight = 439;
  Left = 285;
  Top = 237;
  MaximizeButton = false;
  SetColor(clBtnFace);
  CreateControls();
  BindHandlers();
  LayOut(*this);
}

TForm1::~TForm1() {
  // The destruction handler runs while every control still exists.
  Destroying();
  // Cleared only if no later form has taken the name.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
  // Left column.
  Add10 = Make<TLabel>(this, this, "Add10", "ID10");
  Edi10th = Make<TEdit>(this, this, "Edi10th", "0");
  Edi10th->SetEnabled(false);
  Edi10th->SetAccessibleName("ID tens digit");
  Label4 = Make<TLabel>(this, this, "Label4", "ID_1");
  Edi1th = Make<TEdit>(this, this, "Edi1th", "0");
  Edi1th->SetAccessibleName("ID units digit");
  Label13 = Make<TLabel>(this, this, "Label13", "Port");
  ComboBox1 = Make<TComboBox>(this, this, "ComboBox1");
  // Only seven items are listed, though ChosenPort also takes a typed COM1 … COM16. An item's
  // position is its port number, with item 0 being COM1.
  ComboBox1->SetItems({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7"});
  ComboBox1->SetAccessibleName("Port");
  Label14 = Make<TLabel>(this, this, "Label14", "Baud Rate");
  ComboBox2 = Make<TComboBox>(this, this, "ComboBox2");
  ComboBox2->SetItems({"1200", "2400", "4800", "9600", "19200", "38400"});
  ComboBox2->SetAccessibleName("Baud Rate");
  CreateButtons(&TForm1::StartBtn, &TForm1::DipBtn);

  Panel2 = Make<TPanel>(this, this, "Panel2");
  // Label4 is the ID units caption, so the DIP numbers skip it: Label1 … Label3, then Label5 …
  // Label11.
  TLabel** numbers[10] = {&Label1, &Label2, &Label3, &Label5,  &Label6,
                          &Label7, &Label8, &Label9, &Label10, &Label11};
  const char* numberNames[10] = {"Label1", "Label2", "Label3", "Label5",  "Label6",
                                 "Label7", "Label8", "Label9", "Label10", "Label11"};
  TLabel** lamps[10] = {&D1, &D2, &D3, &D4, &D5, &D6, &D7, &D8, &D9, &D10};
  const char* lampNames[10] = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10"};
  for (int i = 0; i < 10; ++i) {
    *numbers[i] = Make<TLabel>(this, Panel2, numberNames[i], std::to_string(i + 1));
    *lamps[i] = Make<TLabel>(this, Panel2, lampNames[i]);
    // Lamp(number) reads this array: lamps_[0] is D1 and lamps_[9] is D10.
    lamps_[static_cast<std::size_t>(i)] = *lamps[i];
    (*lamps[i])->SetColor(clAppWorkSpace);
    (*lamps[i])->SetAccessibleName(LampName(i + 1, clAppWorkSpace));
  }
  // The legend's squares use red and black, the colours LampName reads as ON and OFF.
  Label21 = Make<TLabel>(this, this, "Label21");
  Label21->SetColor(clRed);
  Label22 = Make<TLabel>(this, this, "Label22", "ON");
  Label23 = Make<TLabel>(this, this, "Label23");
  Label23->SetColor(clBlack);
  Label24 = Make<TLabel>(this, this, "Label24", "OFF");

  EdiOutBill = Make<TEdit>(this, this, "EdiOutBill", "1");
  // Up to four characters; EdiOutBillKeyPress refuses typed non-digits.
  EdiOutBill->SetMaxLength(4);
  EdiOutBill->SetFontScale(3);
  EdiOutBill->SetAccessibleName("Bill count");
  CreateButtons(&TForm1::OutBtn, &TForm1::Exitbtn);
  Debug = Make<TCheckBox>(this, this, "Debug", "Debug");
  Memo3 = Make<TMemo>(this, this, "Memo3");
  // Shown only while the Debug box is checked (DebugClick).
  Memo3->SetVisible(false);
  Memo3->SetAccessibleName("Debug dump");

  Panel1 = Make<TPanel>(this, this, "Panel1");
  Panel1->Bevel = true;
  Panel3 = Make<TPanel>(this, this, "Panel3");
  Panel3->Bevel = true;

  // Middle column.
  CreateButtons(&TForm1::CalibBtn, &TForm1::Button2);

  // Panes.
  Memo1 = MakePane(this, "Memo1", "Results", clLime);
  Memo2 = MakePane(this, "Memo2", "Received traffic", clLime);
  Memo4 = MakePane(this, "Memo4", "All traffic", clWhite);

  // Right column.
  CreateButtons(&TForm1::BtnTest, &TForm1::BtnTest);
  Panel4 = Make<TPanel>(this, this, "Panel4");
  for (const TestPanelRow& row : TestPanelRows()) {
    // The labels are stored through the row's member pointers, so fields such as lblRIR get their
    // values here and not by name.
    this->*(row.captionLabel) = Make<TLabel>(this, Panel4, row.captionName, row.caption);
    TLabel* value = Make<TLabel>(this, Panel4, row.valueName);
    value->SetColor(clCream);
    // Starts as the bare caption; SetTestValue appends the value later.
    value->SetAccessibleName(row.caption);
    this->*(row.valueLabel) = value;
  }
  CreateButtons(&TForm1::Button1, &TForm1::Button1);
  Edit1 = Make<TEdit>(this, this, "Edit1", "0");
  Edit1->SetMaxLength(4);  // 0 ... 9999 ms
  Edit1->SetAccessibleName("Pause in milliseconds");
  Label25 = Make<TLabel>(this, this, "Label25", "ms");

  // Intervals are in milliseconds.
  Timer1 = MakeTimer(this, "Timer1", 1000, true);
  Timer2 = MakeTimer(this, "Timer2", 3000, false);
  Timer3 = MakeTimer(this, "Timer3", 2000, false);
  Timer4 = MakeTimer(this, "Timer4", 6000, false);
  SteppingPause = MakeTimer(this, "SteppingPause", 1, false);
}

void TForm1::BindHandlers() {
  // FormDestroy runs from the destructor's Destroying call, while the controls exist.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };

  BindButtons();

  // The ID digit edits share the bill count's filter of digits and backspace.
  for (TEdit* e : {EdiOutBill, Edi10th, Edi1th}) {
    e->OnKeyPress = [this](TObject* s, char& key) { EdiOutBillKeyPress(s, key); };
  }
  Edit1->OnKeyPress = [this](TObject* s, char& key) { Edit1KeyPress(s, key); };
  Debug->OnClick = [this](TObject* s) { DebugClick(s); };
  // The device behind a COM number can change while the window is open (an
  // adapter plugged in, a link made): the tooltip is read again whenever the
  // operator comes to the list.
  ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
  ComboBox1->OnEnter = [this](TObject* s) { ComboBox1Change(s); };
  ComboBox1->OnMouseEnter = [this](TObject* s) { ComboBox1Change(s); };
  Memo1->OnClick = [this](TObject* s) { Memo1Click(s); };
  Memo2->OnClick = [this](TObject* s) { Memo2Click(s); };
  Memo3->OnClick = [this](TObject* s) { Memo3Click(s); };
  Memo4->OnClick = [this](TObject* s) { Memo4Click(s); };

  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
  Timer3->OnTimer = [this](TObject* s) { Timer3Timer(s); };
  Timer4->OnTimer = [this](TObject* s) { Timer4Timer(s); };
  // The end of the pause sends the next single-bill step.
  SteppingPause->OnTimer = [this](TObject*) { SendNextSteppingStep(); };
}

TLabel* TForm1::TestValueField(protocol::TestField field) const {
  return this->*(TestPanelRowOf(field).valueLabel);
}

void TForm1::SetLamp(int number, TColor colour) {
  TLabel* lamp = Lamp(number);
  // The live poll repaints every lamp each second, mostly in the colour it
  // has; the name follows the colour, so nothing needs doing then.
  if (lamp->Color() == colour) return;
  lamp->SetColor(colour);
  lamp->SetAccessibleName(LampName(number, colour));
}

void TForm1::SetTestValue(protocol::TestField field, const std::string& text) {
  TLabel* label = TestValueField(field);
  // Example: an empty text leaves the accessible name "ENC", while "123" makes it "ENC: 123".
  label->SetCaption(text);
  const std::string row = TestPanelRowOf(field).caption;
  label->SetAccessibleName(text.empty() ? row : row + ": " + text);
}

void TForm1::FormCreate(TObject* Sender) {
  AutoScroll = true;
  // Selects COM1 and 9600 (item 3 of ComboBox2), then sets the first tooltip directly.
  ComboBox1->SetItemIndex(0);
  ComboBox2->SetItemIndex(3);
  ComboBox1Change(Sender);
}

void TForm1::ComboBox1Change(TObject*) {
  // PortHint takes the selected item when there is one, else the typed text; for example, " com3 "
  // with no item selected names COM3.
  ComboBox1->SetHint(PortHint(ComboBox1->ItemIndex(), ComboBox1->Text()));
}

void TForm1::FormDestroy(TObject*) {
  // This ends the traffic log even when End Protocol was not clicked before the window closed.
  LogFile.Close();
}

void TForm1::ExitbtnClick(TObject*) {
  // A click that follows a space-bar key-down on this button is swallowed, and the latch is
  // cleared.
  if (ConsumeSpaceKeyLatch()) return;
  Close();
}

void TForm1::DebugClick(TObject*) {
  Memo3->SetVisible(Debug->Checked());
}

void TForm1::Memo1Click(TObject*) {
  Memo1->Clear();
}
void TForm1::Memo2Click(TObject*) {
  Memo2->Clear();
}
void TForm1::Memo3Click(TObject*) {
  Memo3->Clear();
}
void TForm1::Memo4Click(TObject*) {
  Memo4->Clear();
}

void TForm1::EdiOutBillKeyPress(TObject*, char& Key) {
  const bool digit = Key >= '0' && Key <= '9';
  const bool backspace = Key == static_cast<char>(VK_BACK);
  // Zeroing Key drops the keystroke, so only 0 … 9 and backspace reach the edit.
  if (!digit && !backspace) Key = 0;
}

void TForm1::Edit1KeyPress(TObject*, char& Key) {
  // A typed letter or sign would only make the pause no number: refused.
  // The editing keys' control characters (backspace, select all, copy,
  // paste, undo) pass, as in any field.
  const bool control = static_cast<unsigned char>(Key) < 0x20;
  const bool digit = Key >= '0' && Key <= '9';
  if (!control && !digit) Key = 0;
}

void TForm1::ClearBKBtnKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  // Any other key clears the latch, so the guard is armed only when space was the last key
  // pressed: space followed by Enter leaves it false.
  SpaceKeyLatch = Key == VK_SPACE;
}

bool TForm1::ConsumeSpaceKeyLatch() {
  // Returns the latch's old value and leaves it false, so the swallowing lasts for one click only.
  if (!SpaceKeyLatch) return false;
  SpaceKeyLatch = false;
  return true;
}

void TForm1::SetStartedState() {
  // Both states go through SetProtocolControls, with started set to true or false.
  SetProtocolControls(true);
}

void TForm1::SetEndedState() {
  SetProtocolControls(false);
}

}  // namespace app
