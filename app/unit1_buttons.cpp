// The window's buttons in one table: creation, caption, look, click handler,
// space-bar guard and the enabled state in the started and ended protocol.
#include "app/unit1.h"

namespace app {

using toolkit::clBlue;

// The table is built once on first call and shared. Its row order is the order CreateButtons
// walks, and every other function here loops over it to find each button's caption, look, handler,
// space-bar guard and enabled rule.
const std::vector<ButtonRow>& ButtonTable() {
  using F = TForm1;
  constexpr auto Plain = ButtonLook::Plain;
  constexpr auto Bold = ButtonLook::Bold;
  constexpr auto Blue = ButtonLook::BoldBlue;
  constexpr auto Always = EnabledWhen::Always;
  constexpr auto Started = EnabledWhen::Started;
  constexpr auto Ended = EnabledWhen::Ended;
  constexpr bool Guard = true;
  constexpr bool NoGuard = false;
  // "Out Bill One", "Powerful Out Bill", the password switches and the two
  // poll toggles have no space-bar guard bound: the design leaves them out.
  static const std::vector<ButtonRow> table = {
      // Left column.
      {&F::StartBtn, "StartBtn", "Start Protocol", Plain, &F::StartBtnClick, Guard, Ended},
      {&F::EndBtn, "EndBtn", "End Protocol", Plain, &F::EndBtnClick, Guard, Started},
      {&F::DipBtn, "DipBtn", "DIP SWITCH", Bold, &F::DipBtnClick, Guard, Started},
      {&F::OutBtn, "OutBtn", "Out Bill 1~100", Plain, &F::OutBtnClick, Guard, Started},
      {&F::OutBtnStep, "OutBtnStep", "Out Bill One", Plain, &F::OutBtnStepClick, NoGuard, Started},
      {&F::Exitbtn, "Exitbtn", "Exit", Plain, &F::ExitbtnClick, Guard, Always},
      // Middle column.
      {&F::CalibBtn, "CalibBtn", "Calibration IR", Bold, &F::CalibBtnClick, Guard, Started},
      {&F::ClearCtBtn, "ClearCtBtn", "Clear Count", Plain, &F::ClearCtBtnClick, Guard, Started},
      {&F::ClearBKBtn, "ClearBKBtn", "Clear Error", Plain, &F::ClearBKBtnClick, Guard, Started},
      {&F::ClearBKCtBtn, "ClearBKCtBtn", "Clear Count and Error", Plain, &F::ClearBKCtBtnClick,
       Guard, Started},
      {&F::DisableBtn, "DisableBtn", "Key Disable", Blue, &F::DisableBtnClick, Guard, Started},
      {&F::EnableBtn, "EnableBtn", "Key Enable", Blue, &F::EnableBtnClick, Guard, Started},
      {&F::StatusBtn, "StatusBtn", "Status", Plain, &F::StatusBtnClick, Guard, Started},
      {&F::ErrBtn, "ErrBtn", "Error Record", Bold, &F::ErrBtnClick, Guard, Started},
      {&F::CrErrBtn, "CrErrBtn", "Clear Err Record", Bold, &F::CrErrBtnClick, Guard, Started},
      {&F::BillCountBtn, "BillCountBtn", "Total Count", Plain, &F::BillCountBtnClick, Guard,
       Started},
      {&F::PowerOutBtn, "PowerOutBtn", "Powerful Out Bill", Plain, &F::PowerOutBtnClick, NoGuard,
       Started},
      {&F::PwEnable, "PwEnable", "Password  Enable", Plain, &F::PwEnableClick, NoGuard, Started},
      {&F::PwDisable, "PwDisable", "Password  Disable", Plain, &F::PwDisableClick, NoGuard,
       Started},
      {&F::TestBtn, "TestBtn", "All Bill Record", Bold, &F::TestBtnClick, Guard, Started},
      {&F::PwBtn, "PwBtn", "Get Password", Bold, &F::PwBtnClick, Guard, Started},
      {&F::Button2, "Button2", "2 seconds Status - Start", Plain, &F::Button2Click, NoGuard,
       Always},
      // Right column.
      {&F::BtnTest, "BtnTest", "AUTO TEST", Plain, &F::BtnTestClick, Guard, Started},
      {&F::Button1, "Button1", "DIP SWITCH", Plain, &F::Button1Click, NoGuard, Started},
  };
  return table;
}

// Creates the rows from first through last in table order. If first is not in the table, nothing
// is created. For example, CalibBtn to PwBtn creates the middle column but stops before Button2.
void TForm1::CreateButtons(TButton* TForm1::*first, TButton* TForm1::*last) {
  const auto& table = ButtonTable();
  auto row = table.begin();
  while (row != table.end() && row->button != first) ++row;
  for (; row != table.end(); ++row) {
    TButton* b = new TButton(this, this, row->name);
    b->SetCaption(row->caption);
    // Rows enabled Always or when Ended start enabled, since a new form has no protocol running.
    b->SetEnabled(row->enabled != EnabledWhen::Started);
    // Bold and BoldBlue are both bold; only BoldBlue also turns blue.
    b->SetFontBold(row->look != ButtonLook::Plain);
    if (row->look == ButtonLook::BoldBlue) b->SetFontColor(clBlue);
    // Stores the button in the form's member, where layout and BindButtons look for it.
    this->*(row->button) = b;
    if (row->button == last) break;
  }
}

// Reads every row's member pointer, so CreateButtons must already have filled all of them.
void TForm1::BindButtons() {
  for (const ButtonRow& row : ButtonTable()) {
    TButton* b = this->*(row.button);
    // The handler's member pointer is captured by value, so each button calls its own row's click
    // handler and not the loop's last one.
    b->OnClick = [this, click = row.click](TObject* s) { (this->*click)(s); };
    // All guarded buttons share the single ClearBKBtnKeyDown handler; unguarded rows get no key
    // handler here.
    if (row.spaceGuard) {
      b->OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
        ClearBKBtnKeyDown(s, key, shift);
      };
    }
  }
}

// Rows that are Always enabled are left alone. For started=true, EndBtn (Started) gets true==true
// and is enabled, while StartBtn (Ended) gets false==true and is disabled.
void TForm1::SetProtocolControls(bool started) {
  for (const ButtonRow& row : ButtonTable()) {
    if (row.enabled == EnabledWhen::Always) continue;
    (this->*(row.button))->SetEnabled((row.enabled == EnabledWhen::Started) == started);
  }
  // The port and baud lists are locked while a protocol runs, because StartBtnClick reads them
  // only when it opens the port.
  ComboBox1->SetEnabled(!started);
  ComboBox2->SetEnabled(!started);
}

}  // namespace app
