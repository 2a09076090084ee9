// The status poll with its watchdog and record file, and the live DIP poll.
#include "platform/date_format.h"
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

// PollsTest adds helpers that script the status reply, read the record file the polls append to,
// and count live DIP frames shown in the traffic pane.
class PollsTest : public ConsoleTest {
 protected:
  // Replaces the device script. With answer false the device stays silent for every frame, which
  // is what lets the watchdog fire. With true, only frames whose fourth byte is 'S' get the reply,
  // delivered 20 ms after the frame.
  void AnswerStatus(bool answer) {
    device.SetScript(
        [answer](platform::SimulatedPort& p, const protocol::CommandFrame& f, std::uint64_t t) {
          if (answer && f[3] == 'S') p.Deliver(Bytes(Reply('s', 'r', '0', '0', '0')), t + 20);
        });
  }
  std::string RecordFile() const {
    return testing_support::ReadFile(prefix.path() + "/drive_d/RM460_Record.txt");
  }
  // A tick line is any nonempty line that is neither a Tx nor an Rx line and holds the platform's
  // time separator, so it matches the date-and-time stamp without fixing its format.
  static bool IsTickLine(const std::string& line) {
    return !line.empty() && line.rfind("Tx", 0) != 0 && line.rfind("Rx", 0) != 0 &&
           line.find(platform::TimeSeparator()) != std::string::npos;
  }
  std::size_t CountLive() const {
    std::size_t n = 0;
    for (const auto& l : form->Memo4->Lines()) n += l == kLiveTx ? 1 : 0;
    return n;
  }
  // The exact Tx line the live DIP poll shows in Memo4; CountLive compares whole lines against it.
  static constexpr const char* kLiveTx = "Tx : 02 30 30 58 30 30 30 30 7A 03 ";
};

// The first tick is due exactly 2000 ms after the click. At 1999 ms Memo4 is still empty; at 2000
// ms its first line is the stamp built from the loop's local clock at that moment.
TEST_F(PollsTest, TheFirstTickComesTwoSecondsAfterTheClick) {
  AnswerStatus(true);
  Start();
  form->Memo4->Clear();
  const std::uint64_t clickAt = loop.NowMs();
  form->Button2->Click();
  EXPECT_EQ(form->Button2->Caption(), "2 seconds Status - Stop");
  loop.RunUntil(clickAt + 1999);
  EXPECT_TRUE(form->Memo4->Lines().empty());
  loop.RunUntil(clickAt + 2000);
  ASSERT_FALSE(form->Memo4->Lines().empty());
  const platform::LocalDateTime at = loop.LocalNow();
  EXPECT_EQ(form->Memo4->Lines().front(),
            platform::ShortDateString(at) + " " + platform::LongTimeString(at));
}

TEST_F(PollsTest, AnAnsweredPollAlternatesRecordLinesAndClearsThePanesEveryEleventhTick) {
  AnswerStatus(true);
  Start();
  form->Button2->Click();
  std::size_t clears = 0;
  std::size_t lastCount = form->Memo4->LineCount();
  // Thirty-three ticks are three full cycles of eleven, so the tick count ends back at zero, as
  // checked at 532.
  for (int tick = 1; tick <= 33; ++tick) {
    loop.RunFor(2000);
    if (form->Memo4->LineCount() < lastCount) ++clears;
    lastCount = form->Memo4->LineCount();
    // Ticks 10, 21 and 32 are the last ones before a clearing tick.
    if (tick % 11 == 10) {
      // Ten answered ticks fill the panes before the clearing one.
      EXPECT_GE(form->Memo1->LineCount(), 10u) << tick;
      EXPECT_GE(form->Memo2->LineCount(), 10u) << tick;
    }
    if (tick % 11 == 0) {
      EXPECT_TRUE(form->Memo4->Lines().empty()) << tick;
      // The reply to this tick's Status may have come already.
      EXPECT_LE(form->Memo1->LineCount(), 1u) << tick;
      EXPECT_LE(form->Memo2->LineCount(), 1u) << tick;
    }
  }
  EXPECT_EQ(app::StatusTickCount, 0u);
  EXPECT_TRUE(loop.TimerRunning(*form->Timer3));
  loop.RunFor(100);  // the last tick's reply
  // The Start's own status reply first, then tick line and reply line in turn.
  std::vector<std::string> lines;
  const std::string file = RecordFile();
  // Splits the file on CRLF; a trailing piece with no CRLF after it is not collected.
  for (std::size_t at = 0, next; (next = file.find("\r\n", at)) != std::string::npos;
       at = next + 2) {
    lines.push_back(file.substr(at, next - at));
  }
  // 67 lines are one reply from Start, plus 33 ticks times a tick line and a reply line each (1 +
  // 66).
  ASSERT_EQ(lines.size(), 67u);
  EXPECT_EQ(lines[0], "Rx:114");
  // i runs over the odd values 1 to 65, so lines[i + 1] reaches at most index 66, the last line.
  for (std::size_t i = 1; i < lines.size(); i += 2) {
    EXPECT_TRUE(IsTickLine(lines[i])) << lines[i];
    EXPECT_EQ(lines[i + 1], "Rx:114");
  }
}

// The watchdog fires exactly 8000 ms after the click and stops Timer3, but the caption still reads
// Stop. So the next click at 564 only turns the caption back, and the one after starts the timer
// again.
TEST_F(PollsTest, WithoutAnswersTheWatchdogStopsThePollEightSecondsAfterTheClick) {
  AnswerStatus(false);
  Start();
  const std::uint64_t clickAt = loop.NowMs();
  form->Button2->Click();
  loop.RunUntil(clickAt + 7999);
  EXPECT_NE(form->Memo4->LastLine(), "xxxxxxxxxxxxxxxxxxxxxx");
  loop.RunUntil(clickAt + 8000);
  EXPECT_EQ(form->Memo4->LastLine(), "xxxxxxxxxxxxxxxxxxxxxx");
  EXPECT_FALSE(loop.TimerRunning(*form->Timer3));
  EXPECT_EQ(form->Button2->Caption(), "2 seconds Status - Stop");
  loop.RunFor(10000);
  EXPECT_EQ(form->Memo4->LastLine(), "xxxxxxxxxxxxxxxxxxxxxx");  // nothing polls

  form->Button2->Click();  // caption only
  EXPECT_EQ(form->Button2->Caption(), "2 seconds Status - Start");
  EXPECT_FALSE(loop.TimerRunning(*form->Timer3));
  form->Button2->Click();
  EXPECT_TRUE(loop.TimerRunning(*form->Timer3));
}

// Five ticks fall in 10100 ms, and the stop keeps the count at 5. Five more ticks in the new
// period bring it to ten without clearing the pane, and the sixth is the eleventh overall, which
// resets the count to 0.
TEST_F(PollsTest, TheTickCountCarriesOverFromOnePollingPeriodToTheNext) {
  AnswerStatus(true);
  Start();
  form->Button2->Click();
  loop.RunFor(5 * 2000 + 100);
  form->Button2->Click();
  EXPECT_EQ(app::StatusTickCount, 5u);
  form->Button2->Click();
  loop.RunFor(5 * 2000);
  EXPECT_FALSE(form->Memo4->Lines().empty());
  loop.RunFor(2000);  // the sixth tick of the new period is the eleventh
  EXPECT_EQ(app::StatusTickCount, 0u);
}

// The first tick at 2000 ms armed the watchdog and the stop does not disarm it. It still fires
// within the next 6000 ms, 8000 ms after the click.
TEST_F(PollsTest, StoppingThePollLeavesARunningWatchdogToFire) {
  AnswerStatus(false);
  Start();
  form->Button2->Click();
  loop.RunFor(2100);
  form->Button2->Click();
  loop.RunFor(6000);
  EXPECT_EQ(form->Memo4->LastLine(), "xxxxxxxxxxxxxxxxxxxxxx");
}

// One send at the click and one per second after it gives 1 + 3 = 4 frames in 3000 ms; none follow
// the stop.
TEST_F(PollsTest, TheLivePollSendsEverySecondToIdZeroZero) {
  Start();
  form->Edi1th->SetText("5");
  form->Memo4->Clear();
  form->Button1->Click();
  EXPECT_EQ(form->Button1->Caption(), "Stop");
  EXPECT_EQ(CountLive(), 1u);
  loop.RunFor(3000);
  EXPECT_EQ(CountLive(), 4u);
  form->Button1->Click();
  EXPECT_EQ(form->Button1->Caption(), "DIP SWITCH");
  loop.RunFor(3000);
  EXPECT_EQ(CountLive(), 4u);
}

// After a space-bar KeyDown on StatusBtn, the Button1 click sends nothing and keeps the caption,
// yet timed sends begin (two in 2000 ms). Because the caption still reads DIP SWITCH, the next
// click takes the start branch.
TEST_F(PollsTest, ASwallowedStartClickStillStartsTheTimedSends) {
  Start();
  form->Memo4->Clear();
  form->StatusBtn->KeyDown(toolkit::VK_SPACE);
  form->Button1->Click();
  EXPECT_EQ(CountLive(), 0u);
  EXPECT_EQ(form->Button1->Caption(), "DIP SWITCH");
  loop.RunFor(2000);
  EXPECT_EQ(CountLive(), 2u);
  form->Button1->Click();  // the start branch again: sends at once
  EXPECT_EQ(CountLive(), 3u);
  EXPECT_EQ(form->Button1->Caption(), "Stop");
}

// After End, Button1 is disabled but its timer goes on: three more Tx lines are shown in 3000 ms,
// while the WriteFile count on the closed port does not move.
TEST_F(PollsTest, TheLivePollGoesOnAfterEndProtocol) {
  Start();
  form->Button1->Click();
  form->EndBtn->Click();
  EXPECT_FALSE(form->Button1->Enabled());
  EXPECT_EQ(form->Button1->Caption(), "Stop");
  const std::size_t before = CountLive();
  const std::size_t writes = port->CountCalls("WriteFile");
  loop.RunFor(3000);
  EXPECT_EQ(CountLive(), before + 3);
  EXPECT_EQ(port->CountCalls("WriteFile"), writes);
}

}  // namespace
}  // namespace console_test
