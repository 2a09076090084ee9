// The command buttons: the frame each one puts on the wire, what it does to
// PendingCommand, the Out Bill count rule and the space-bar guard.
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

// PendingCommand is primed with this before each click. The table's buttons set only 0 to 10, so
// reading kUntouched afterwards proves the click left PendingCommand alone.
constexpr std::uint32_t kUntouched = 77;

struct ButtonCase {
  // This is a pointer to member, so the static table can be resolved against each test's own form
  // with ->*.
  toolkit::TButton* app::TForm1::*button;
  // This is the expected frame as HexLine renders it, trailing space included, with the ID and
  // count fields as they stand after Start.
  const char* frame;
  std::uint32_t pendingAfter;
};

// OutBtn and OutBtnStep send the same frame but leave different PendingCommand values, so the
// frame alone cannot tell the two apart.
const ButtonCase kCases[] = {
    {&app::TForm1::StatusBtn, "02 30 30 53 30 30 30 30 75 03 ", kUntouched},
    {&app::TForm1::OutBtn, "02 30 30 42 30 30 30 31 65 03 ", 0},
    {&app::TForm1::PowerOutBtn, "02 30 30 36 30 30 30 30 58 03 ", kUntouched},
    {&app::TForm1::BillCountBtn, "02 30 30 43 30 30 30 30 65 03 ", kUntouched},
    {&app::TForm1::TestBtn, "02 30 30 54 30 30 30 30 76 03 ", kUntouched},
    {&app::TForm1::ClearCtBtn, "02 30 30 49 30 30 30 31 6C 03 ", 1},
    {&app::TForm1::ClearBKBtn, "02 30 30 49 30 30 30 32 6D 03 ", 2},
    {&app::TForm1::ClearBKCtBtn, "02 30 30 49 30 30 30 33 6E 03 ", 3},
    {&app::TForm1::DisableBtn, "02 30 30 4B 31 30 31 30 6F 03 ", 4},
    {&app::TForm1::EnableBtn, "02 30 30 4B 30 30 30 30 6D 03 ", 5},
    {&app::TForm1::ErrBtn, "02 30 30 52 30 30 30 30 74 03 ", kUntouched},
    {&app::TForm1::CrErrBtn, "02 30 30 55 30 30 30 30 77 03 ", 6},
    {&app::TForm1::CalibBtn, "02 30 30 41 30 30 30 30 63 03 ", 7},
    {&app::TForm1::PwBtn, "02 30 30 50 30 30 30 30 72 03 ", kUntouched},
    {&app::TForm1::PwEnable, "02 30 30 37 31 30 30 30 5A 03 ", 8},
    {&app::TForm1::PwDisable, "02 30 30 37 30 30 30 30 59 03 ", 9},
    {&app::TForm1::DipBtn, "02 30 30 44 30 30 30 30 66 03 ", kUntouched},
    {&app::TForm1::BtnTest, "02 30 30 30 30 30 30 30 52 03 ", kUntouched},
    {&app::TForm1::OutBtnStep, "02 30 30 42 30 30 30 31 65 03 ", 10},
    {&app::TForm1::Button1, "02 30 30 58 30 30 30 30 7A 03 ", kUntouched},
};

class CommandButtonsTest : public ConsoleTest {
 protected:
  // Start runs the first exchange. Its bytes are cleared so each test sees only what its clicks
  // write.
  void SetUp() override {
    ConsoleTest::SetUp();
    Start();
    port->ClearWritten();
  }

  // The frames written since the last call, as hex lines.
  std::vector<std::string> TakeWritten() {
    std::vector<std::string> frames;
    const auto& w = port->Written();
    // Writing `i + FrameSize <= size` rather than `i <= size - FrameSize` avoids unsigned
    // wrap-around on an empty buffer, and it drops a trailing partial frame.
    for (std::size_t i = 0; i + protocol::FrameSize <= w.size(); i += protocol::FrameSize) {
      frames.push_back(protocol::HexLine(&w[i], protocol::FrameSize));
    }
    // Clearing makes consecutive calls return only the frames written in between.
    port->ClearWritten();
    return frames;
  }
};

TEST_F(CommandButtonsTest, EveryButtonSendsItsFrameAndSetsPendingCommand) {
  for (const ButtonCase& c : kCases) {
    // SCOPED_TRACE labels each failure with the button's caption, because every button runs inside
    // one test.
    toolkit::TButton* button = form.get()->*c.button;
    SCOPED_TRACE(button->Caption());
    app::PendingCommand = kUntouched;
    button->Click();
    EXPECT_EQ(TakeWritten(), std::vector<std::string>{c.frame});
    EXPECT_EQ(app::PendingCommand, c.pendingAfter);
    if (button == form->Button1) button->Click();  // stop the live poll again
  }
}

// The latch is set directly here, so every table button proves its click is guarded, OutBtnStep
// included, even though its own space key does not latch (see below).
TEST_F(CommandButtonsTest, ALatchedSpaceSwallowsOneClickOfEveryGuardedButton) {
  for (const ButtonCase& c : kCases) {
    toolkit::TButton* button = form.get()->*c.button;
    SCOPED_TRACE(button->Caption());
    app::PendingCommand = kUntouched;
    app::SpaceKeyLatch = true;
    button->Click();
    // The swallowed click itself consumes the latch.
    EXPECT_FALSE(app::SpaceKeyLatch);
    EXPECT_TRUE(TakeWritten().empty());
    // The password switches write PendingCommand before the guard.
    const bool setsPendingFirst = button == form->PwEnable || button == form->PwDisable;
    EXPECT_EQ(app::PendingCommand, setsPendingFirst ? c.pendingAfter : kUntouched);
    if (button == form->Button1) {
      // The swallowed click never started the live poll, so the caption did not switch to "Stop".
      EXPECT_EQ(button->Caption(), "DIP SWITCH");  // not "Stop"
    }

    // The next click goes through.
    button->Click();
    EXPECT_EQ(TakeWritten(), std::vector<std::string>{c.frame});
    if (button == form->Button1) button->Click();  // stop the live poll again
  }
}

// Edi1th is read at each click, not cached, so each StatusBtn frame reflects the text at that
// moment. An empty field and two digits each still produce a frame.
TEST_F(CommandButtonsTest, FramesFollowTheIdFieldsAsTheyAreNow) {
  form->Edi1th->SetText("7");
  form->StatusBtn->Click();
  form->Edi1th->SetText("");
  form->StatusBtn->Click();
  form->Edi1th->SetText("12");
  form->StatusBtn->Click();
  form->Edi1th->SetText("5");
  form->Button1->Click();  // the live poll always goes to "00"
  EXPECT_EQ(TakeWritten(), (std::vector<std::string>{
                               "02 30 37 53 30 30 30 30 7C 03 ",
                               "02 30 00 53 30 30 30 30 45 03 ",
                               "02 30 31 53 30 30 30 30 76 03 ",
                               "02 30 30 58 30 30 30 30 7A 03 ",
                           }));
}

// A count that parses to zero, or an empty field, sends nothing, shows no error and leaves
// PendingCommand. This differs from the 'b' reply in DecodeTest, where an empty field raises the
// conversion error. "0012" yields OutBtn's frame from kCases, not the one for "12".
TEST_F(CommandButtonsTest, OutBillCountRule) {
  struct {
    const char* text;
    const char* id1;
    const char* frame;  // nullptr: nothing is sent
  } cases[] = {
      {"5", "0", "02 30 30 42 30 30 30 35 69 03 "},
      {"12", "0", "02 30 30 42 30 30 31 32 67 03 "},
      {"1234", "0", "02 30 30 42 30 31 32 33 6A 03 "},
      {"0012", "0", "02 30 30 42 30 30 30 31 65 03 "},
      {"999", "9", "02 30 39 42 30 39 39 39 88 03 "},
      {"0000", "0", nullptr},
      {"0", "0", nullptr},
      {"", "0", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    form->EdiOutBill->SetText(c.text);
    form->Edi1th->SetText(c.id1);
    app::PendingCommand = kUntouched;
    form->OutBtn->Click();
    if (c.frame != nullptr) {
      EXPECT_EQ(TakeWritten(), std::vector<std::string>{c.frame});
      EXPECT_EQ(app::PendingCommand, 0u);
    } else {
      EXPECT_TRUE(TakeWritten().empty());
      EXPECT_EQ(app::PendingCommand, kUntouched);
    }
  }
  // The rejected counts leave neither a Memo1 line nor a loop error.
  EXPECT_TRUE(form->Memo1->Lines().empty());
  EXPECT_TRUE(loop.Errors().empty());
}

TEST_F(CommandButtonsTest, OutBillWithATextThatIsNoNumberShowsTheConversionError) {
  form->EdiOutBill->Paste("x");  // "1x": pasting is not filtered
  app::PendingCommand = kUntouched;
  // The click runs inside the loop, so its conversion error is collected in loop.Errors() rather
  // than escaping the test.
  loop.PostNow([&] { form->OutBtn->Click(); });
  loop.RunFor(1);
  EXPECT_EQ(loop.Errors(), std::vector<std::string>{"'1x' is not a valid integer value"});
  EXPECT_TRUE(TakeWritten().empty());
  EXPECT_EQ(app::PendingCommand, kUntouched);
}

TEST_F(CommandButtonsTest, SpaceOnAButtonSwallowsTheNextGuardedClickAnywhere) {
  // Space on "Status" then its click: nothing; a mouse click sends.
  form->StatusBtn->KeyDown(toolkit::VK_SPACE);
  form->StatusBtn->Click();
  EXPECT_TRUE(TakeWritten().empty());
  EXPECT_FALSE(app::SpaceKeyLatch);
  form->StatusBtn->Click();
  EXPECT_EQ(TakeWritten().size(), 1u);

  // A latch left by "Clear Count" swallows "Powerful Out Bill" once.
  app::PendingCommand = kUntouched;
  form->ClearCtBtn->KeyDown(toolkit::VK_SPACE);
  form->PowerOutBtn->Click();
  EXPECT_TRUE(TakeWritten().empty());
  form->PowerOutBtn->Click();
  EXPECT_EQ(TakeWritten(), std::vector<std::string>{"02 30 30 36 30 30 30 30 58 03 "});
  // The space on ClearCtBtn only latched and sent nothing, so PendingCommand keeps the sentinel.
  EXPECT_EQ(app::PendingCommand, kUntouched);

  // Space on "Out Bill One" itself sends: it is not bound to the guard.
  form->OutBtnStep->KeyDown(toolkit::VK_SPACE);
  form->OutBtnStep->Click();
  EXPECT_EQ(TakeWritten().size(), 1u);

  // "Password  Enable" swallowed still sets PendingCommand, so the next ACK
  // reads as its confirmation.
  form->StatusBtn->KeyDown(toolkit::VK_SPACE);
  form->PwEnable->Click();
  EXPECT_TRUE(TakeWritten().empty());
  // 8 is PwEnable's value from kCases, set before the guard swallowed the click.
  EXPECT_EQ(app::PendingCommand, 8u);
  port->Deliver(std::vector<platform::BYTE>{protocol::ACK}, loop.NowMs());
  // The ACK needs loop time to be decoded. It is read against PendingCommand 8.
  loop.RunFor(20);
  EXPECT_EQ(form->Memo1->LastLine(), ">> Password Enable...OK");

  // Another key clears the latch.
  form->StatusBtn->KeyDown(toolkit::VK_SPACE);
  // A key other than space clears the latch, so the following click sends.
  form->StatusBtn->KeyDown(toolkit::VK_RETURN);
  form->StatusBtn->Click();
  EXPECT_EQ(TakeWritten().size(), 1u);
}

}  // namespace
}  // namespace console_test
