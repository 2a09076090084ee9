// "Out Bill One": the bills go out one at a time, with a pause between them
// and a timeout warning for a step that gets no count reply.
#include <algorithm>
#include <string>

#include "app/globals.h"
#include "app/unit1.h"
#include "protocol/command_table.h"
#include "protocol/reply_decoder.h"
#include "protocol/text_numbers.h"
#include "toolkit/event_loop.h"

namespace app {

namespace {
constexpr std::uint32_t SteppingCommand = 10;
// What the four digits of the pause field can hold.
constexpr std::int32_t MaxSteppingPauseMs = 9999;
}  // namespace

void TForm1::OutBtnStepClick(TObject*) {
  if (ConsumeSpaceKeyLatch()) return;
  const std::string text = EdiOutBill->Text();
  if (text.empty()) return;
  const std::int32_t count = protocol::StrToInt(text);
  if (count <= 0) return;
  BillsRemaining = count;
  SendFrame(protocol::BuildCommandFrame(protocol::Command::OutBillOne, IdTens(), IdUnits()));
  PendingCommand = SteppingCommand;
  Timer2->SetEnabled(true);
}

void TForm1::SteppingBranch(std::int32_t dispensed) {
  Timer2->SetEnabled(false);
  if (dispensed != 1) {
    // The run ends here: a next step still waiting for its pause is not sent.
    SteppingPause->SetEnabled(false);
    Memo1->Append(protocol::SteppingStopLine(BillsRemaining));
    return;
  }
  BillsRemaining -= 1;
  if (BillsRemaining <= 0) {
    SteppingPause->SetEnabled(false);
    return;
  }
  const std::int32_t pause = protocol::StrToInt(Edit1->Text());
  // A negative pause means none: taken as an unsigned count it would be weeks.
  if (pause <= 0) {
    SendNextSteppingStep();
    return;
  }
  // The pause does not block the window: the next step waits on a timer
  // while replies, polls and clicks go on. A count reply that comes during
  // the pause starts it again, so one step follows, not two. The field holds
  // at most four digits; a longer text set from code is cut to what it could
  // hold.
  SteppingPause->SetEnabled(false);
  SteppingPause->SetInterval(static_cast<std::uint32_t>(std::min(pause, MaxSteppingPauseMs)));
  SteppingPause->SetEnabled(true);
}

void TForm1::SendNextSteppingStep() {
  SteppingPause->SetEnabled(false);
  Memo1->Append(std::to_string(BillsRemaining));
  Timer2->SetEnabled(true);
  SendFrame(protocol::BuildCommandFrame(protocol::Command::OutBillOne, IdTens(), IdUnits()));
  PendingCommand = SteppingCommand;
}

void TForm1::Timer2Timer(TObject*) {
  Timer2->SetEnabled(false);
  toolkit::Application().MessageBox(std::to_string(BillsRemaining) + " bills does not out",
                                    "Time Out");
}

}  // namespace app
