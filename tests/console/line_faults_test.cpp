// The simulator's line faults against the whole console in virtual time: a
// stall and an unplug with replug, set through sim::Faults as rm460-sim's
// options set them.
#include "sim/port_device.h"
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

using MemoLines = std::vector<std::string>;

class LineFaultsTest : public ConsoleTest {
 protected:
  void Use(const sim::Faults& faults) {
    settings.faults = faults;
    dispenser = std::make_unique<sim::PortDevice>(settings);
    port->Attach(dispenser.get());
  }
  sim::Settings settings;
  std::unique_ptr<sim::PortDevice> dispenser;
};

TEST_F(LineFaultsTest, AStallIsToldOnceAndTheStatusPollGoesOnAfterIt) {
  sim::Faults f;
  f.stallAfterMs = 1000;
  f.stallMs = 10000;
  Use(f);
  Start();
  ASSERT_EQ(Lines(form->Memo1), MemoLines{"Ready..."});
  form->Button2->Click();  // the status poll
  const std::uint64_t start = loop.NowMs();
  loop.RunFor(12000);
  // About two seconds of the twelve went to the one write that waited.
  std::uint64_t waited = 0;
  for (const auto& [at, ms] : loop.Sleeps()) waited += ms >= 1000 && at >= start ? ms : 0;
  EXPECT_EQ(waited, 2000u);
  EXPECT_EQ(Lines(form->Memo1),
            (MemoLines{"Ready...",
                       "COM1 does not take output: frames are logged but not sent until it does",
                       "COM1 takes output again"}));
  // The watchdog stopped the poll during the stall; two clicks start it
  // again, and the device answers.
  form->Memo1->Clear();
  form->Button2->Click();
  form->Button2->Click();
  loop.RunFor(2100);
  EXPECT_EQ(form->Memo1->LastLine(), "Ready...");
}

TEST_F(LineFaultsTest, UnplugAndReplugThenEndAndStartWork) {
  sim::Faults f;
  f.unplugAfterMs = 500;
  f.replugMs = 3000;
  Use(f);
  Start();
  ASSERT_EQ(form->Caption(), "RM460 1.80");
  loop.RunFor(500);
  EXPECT_EQ(Lines(form->Memo1),
            (MemoLines{"Ready...", "COM1 stopped working: Input/output error"}));
  EXPECT_FALSE(port->IsOpen());

  // Too early: the device is not back yet.
  form->EndBtn->Click();
  Start();
  EXPECT_NE(form->Memo1->LastLine().find("cannot be opened: No such file or directory"),
            std::string::npos)
      << form->Memo1->LastLine();

  loop.RunFor(3000);
  form->EndBtn->Click();
  Start();
  EXPECT_EQ(Lines(form->Memo1), MemoLines{"Ready..."});
  EXPECT_EQ(form->Caption(), "RM460 1.80");
}

}  // namespace
}  // namespace console_test
