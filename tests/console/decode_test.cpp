// What decoded replies do to the window: lamps, test fields and their
// colour, the caption, counts, the record file and the watchdog.
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

// After Start, Memo1 is cleared and the device's script is emptied, so the replies decoded in
// these tests are the ones Receive delivers.
class DecodeTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Start();
    form->Memo1->Clear();
    device.SetScript({});
  }
  void Receive(const protocol::CommandFrame& f) {
    // The bytes arrive at the current virtual time, and 10 ms of loop time let the decode finish
    // before the assertions.
    port->Deliver(Bytes(f), loop.NowMs());
    loop.RunFor(10);
  }
  std::string RecordFile() const {
    // SetUp mapped drive D to the prefix's drive_d folder, so the record file is read from there.
    return testing_support::ReadFile(std::string(std::getenv("RM460_PREFIX")) +
                                     "/drive_d/RM460_Record.txt");
  }
  std::vector<toolkit::TColor> LampColours() const {
    std::vector<toolkit::TColor> colours;
    for (int n = 1; n <= 10; ++n) colours.push_back(form->Lamp(n)->Color());
    return colours;
  }
};

// These short names keep the ten-lamp tables readable.
constexpr toolkit::TColor R = toolkit::clRed;
constexpr toolkit::TColor B = toolkit::clBlack;

TEST_F(DecodeTest, DipRepliesPaintTheLamps) {
  // B4 0x01 sets D2, B5 0xA5 sets D3, D5, D8, D10: set bits are black (OFF).
  Receive(Reply('d', 0x01, 0xA5, 0, 0));
  EXPECT_EQ(LampColours(), (std::vector<toolkit::TColor>{R, B, B, R, B, R, R, B, R, B}));
  EXPECT_EQ(form->Lamp(2)->AccessibleName(), "DIP 2 OFF");
  EXPECT_EQ(form->Lamp(1)->AccessibleName(), "DIP 1 ON");

  // The live poll's 'x' from ID "00" paints although the window's ID is 05.
  form->Edi1th->SetText("5");
  // The 'x' reply from ID "00" is accepted even though Edi1th now holds 5.
  Receive(Reply('x', 0x02, 0x00, 0, 0));
  EXPECT_EQ(LampColours(), (std::vector<toolkit::TColor>{B, R, R, R, R, R, R, R, R, R}));
  // The same bytes as 'd' from the wrong ID change nothing.
  Receive(Reply('d', 0x00, 0xFF, 0, 0));
  EXPECT_EQ(LampColours(), (std::vector<toolkit::TColor>{B, R, R, R, R, R, R, R, R, R}));
  // A corrupted 'x' paints nothing.
  protocol::CommandFrame bad = Reply('x', 0x00, 0xFF, 0, 0);
  // This alters byte 8, the same byte that wrongSum alters below.
  bad[8] ^= 0x01;
  Receive(bad);
  EXPECT_EQ(LampColours(), (std::vector<toolkit::TColor>{B, R, R, R, R, R, R, R, R, R}));
}

// This covers a wrong sum, another dispenser's ID, and two replies taken while the ID field is
// empty. None reaches Memo1 or the caption.
TEST_F(DecodeTest, InvalidRepliesChangeNothing) {
  protocol::CommandFrame wrongSum = Reply('c', '0', '0', '1', '2');
  wrongSum[8] += 1;
  Receive(wrongSum);
  Receive(Reply('c', '0', '0', '1', '2', '0', '3'));  // another dispenser
  form->Edi1th->SetText("");
  Receive(Reply('c', '0', '0', '1', '2'));
  Receive(Reply('v', 2, 10, 3, 0));
  EXPECT_TRUE(form->Memo1->Lines().empty());
  EXPECT_EQ(form->Caption(), "RM460 v1.8");
  // The raw "Rx : " line is written before the checks reject a reply.
  EXPECT_EQ(form->Memo2->LineCount(), 4u);  // each left its "Rx : " line
}

// 'p' and 'w' print only their last three bytes, and their first byte does not appear. The two
// identical 'z' replies give two different totals.
TEST_F(DecodeTest, CountsCaptionPasswordAndValues) {
  Receive(Reply('c', '0', '1', '2', '3'));
  Receive(Reply('p', 9, 1, 20, 255));
  Receive(Reply('w', 9, 7, 0, 12));
  Receive(Reply('y', 0, 0, 1, 2));
  Receive(Reply('z', 3, 4, 5, 6));
  Receive(Reply('z', 3, 4, 5, 6));
  Receive(Reply('v', 2, 10, 3, 9));
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{
                                    ">> Total Count = 123",
                                    ">> Password is",
                                    "1 20 255",
                                    "7 0 12",
                                    ">> Test Count = 123456",
                                    ">> Test Count = 126912",
                                }));
  EXPECT_EQ(form->Caption(), "RM460 2.103");
}

TEST_F(DecodeTest, BillsRepliesCompareWithTheCountField) {
  // PendingCommand 0 is the value OutBtn sets, so the 'b' replies are read as its answer.
  app::PendingCommand = 0;
  form->EdiOutBill->SetText("5");
  // The field says 5 and the reply brings 3, so the difference line shows -2. With the field at 3
  // the line is plain.
  Receive(Reply('b', '0', '0', '0', '3'));
  form->EdiOutBill->SetText("3");
  Receive(Reply('b', '0', '0', '0', '3'));
  EXPECT_EQ(Lines(form->Memo1),
            (std::vector<std::string>{">> OutBill = 3;   -2  bills during being dispensed",
                                      ">> OutBill = 3"}));
  // An empty count field raises the conversion error; the program goes on.
  form->EdiOutBill->SetText("");
  Receive(Reply('b', '0', '0', '0', '3'));
  EXPECT_EQ(loop.Errors(), std::vector<std::string>{"'' is not a valid integer value"});
  // After the conversion error, the next reply still decodes.
  Receive(Reply('c', '0', '0', '0', '1'));
  EXPECT_EQ(form->Memo1->LastLine(), ">> Total Count = 1");
}

TEST_F(DecodeTest, AutoTestRepliesFillTheirFieldsAndSendTheNextStep) {
  form->Edi1th->SetText("7");
  port->ClearWritten();
  // A zero reading shows ERROR in red and sends the next step's frame.
  Receive(Reply('0', 0, 0, 0, 0, '0', '7'));
  EXPECT_EQ(form->lblMOTOR->Caption(), "ERROR");
  EXPECT_EQ(form->lblMOTOR->FontColor(), toolkit::clRed);
  EXPECT_EQ(protocol::HexLine(port->Written().data(), port->Written().size()),
            "02 30 37 31 30 30 30 30 5A 03 ");
  // The last two bytes read as one big-endian value, so 0x05DC gives 1500. The red left by the
  // ERROR is not reset.
  Receive(Reply('0', 0, 0, 0x05, 0xDC, '0', '7'));
  EXPECT_EQ(form->lblMOTOR->Caption(), "1500");
  EXPECT_EQ(form->lblMOTOR->FontColor(), toolkit::clRed);  // stays red
  EXPECT_EQ(form->lblMOTOR->AccessibleName(), "MOTOR SPEED: 1500");
  Receive(Reply('1', 0, 0, 0, 0, '0', '7'));
  EXPECT_EQ(form->lblLIR->Caption(), "0");
  EXPECT_NE(form->lblLIR->FontColor(), toolkit::clRed);
  port->ClearWritten();
  // Step '5' shows "Sended" and writes nothing, so the sequence ends there.
  Receive(Reply('5', 0, 0, 0, 0, '0', '7'));
  EXPECT_EQ(form->lblCOUNTER->Caption(), "Sended");
  EXPECT_TRUE(port->Written().empty());
}

TEST_F(DecodeTest, StatusRepliesWriteTheRecordLineAndDisarmTheWatchdog) {
  form->Timer4->SetEnabled(true);
  // A valid status reply stops the Timer4 watchdog.
  Receive(Reply('s', 't', '0', '0', '1'));
  EXPECT_FALSE(loop.TimerRunning(*form->Timer4));
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{"Test_Mode", "_START Key [ UNLOCK ]",
                                                          "_CLEAR Key [ LOCK ]"}));
  form->Timer4->SetEnabled(true);
  // The 'x' status adds no Memo1 line but still disarms the watchdog and writes a record line.
  Receive(Reply('s', 'x', '0', '0', '0'));
  EXPECT_FALSE(loop.TimerRunning(*form->Timer4));
  EXPECT_EQ(form->Memo1->LineCount(), 3u);
  Receive(Reply('s', 'e', '3', '0', '0'));
  EXPECT_EQ(form->Memo1->LastLine(), "Error...3");
  // Each of the three valid status replies appended one CRLF-ended record line.
  EXPECT_EQ(RecordFile(), "Rx:116\r\nRx:120\r\nRx:101\r\n");

  // A corrupted status reply leaves the watchdog running.
  form->Timer4->SetEnabled(true);
  protocol::CommandFrame bad = Reply('s', 'r', '0', '0', '0');
  // Zeroing byte 9 invalidates the frame, so the watchdog is not disarmed.
  bad[9] = 0;
  Receive(bad);
  EXPECT_TRUE(loop.TimerRunning(*form->Timer4));
}

TEST_F(DecodeTest, ConditionMessagesAreShownInWords) {
  // Not every condition reply prints: these five give three lines.
  Receive(Reply('E', '9', 0, 0, 0));
  Receive(Reply('E', 'E', 0, 0, 0));
  Receive(Reply('r', 31, 0, 0, 0));
  Receive(Reply('r', 32, 5, 0, 0));
  Receive(Reply('r', 22, 3, 0, 0));
  EXPECT_EQ(Lines(form->Memo1),
            (std::vector<std::string>{"E11 -> Receiving error during commnunication test.",
                                      "-IR Left Dirty Error    0", "-MOTOR Error    3"}));
}

#if !defined(_WIN32)
// Each record line goes where the drive's link points at that moment, or to
// the drive's folder when there is no link, whatever happened since the last.
// (Drives are links on POSIX only.)
TEST_F(DecodeTest, RecordLinesFollowTheDriveAsItChanges) {
  namespace fs = std::filesystem;
  const fs::path prefix = std::getenv("RM460_PREFIX");
  const fs::path link = prefix / "dosdevices" / "d:";
  // With the override cleared, drive D is resolved through the prefix's dosdevices link on every
  // write.
  platform::OverrideDriveFolder('D', "");  // the drive as the program has it
  fs::create_directories(prefix / "dosdevices");
  fs::create_directories(prefix / "first");
  fs::create_directories(prefix / "second");
  const auto read = [&](const fs::path& folder) {
    return testing_support::ReadFile((folder / "RM460_Record.txt").string());
  };
  const auto status = [&] { Receive(Reply('s', 'r', '0', '0', '0')); };

  fs::create_directory_symlink(prefix / "first", link);
  status();
  status();
  // Replacing the link between writes sends the next line to "second".
  fs::remove(link);
  fs::create_directory_symlink(prefix / "second", link);
  status();
  // After the rename, the next line opens a new RM460_Record.txt instead of following the moved
  // file.
  fs::rename(prefix / "second" / "RM460_Record.txt", prefix / "second" / "old.txt");
  status();
  // With no link, the line falls back to drive_d.
  fs::remove(link);
  status();
  fs::create_directory_symlink(prefix / "first", link);
  status();
  // "first" holds the two lines from before the switch plus the one from after the link returns.
  EXPECT_EQ(read(prefix / "first"), "Rx:114\r\nRx:114\r\nRx:114\r\n");
  EXPECT_EQ(testing_support::ReadFile((prefix / "second" / "old.txt").string()), "Rx:114\r\n");
  EXPECT_EQ(read(prefix / "second"), "Rx:114\r\n");
  EXPECT_EQ(read(prefix / "drive_d"), "Rx:114\r\n");
  // Each of the six status replies printed "Ready...", wherever its record line went.
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>(6, "Ready..."));
}
#endif

TEST_F(DecodeTest, ARecordFileThatCannotBeWrittenIsToldOnce) {
  // The drive folder is a file: nothing can be created inside it.
  const std::string prefix = std::getenv("RM460_PREFIX");
  std::filesystem::remove_all(prefix + "/drive_d");
  { std::ofstream(prefix + "/drive_d") << "x"; }
  // Only the first failing write reports the error. Both replies still print "Ready...".
  Receive(Reply('s', 'r', '0', '0', '0'));
  Receive(Reply('s', 'r', '0', '0', '0'));
  const auto lines = Lines(form->Memo1);
  ASSERT_EQ(lines.size(), 3u);
  // rfind at position 0 checks a prefix, because the reason after the colon depends on the system.
  EXPECT_EQ(lines[0].rfind("Record file D://RM460_Record.txt cannot be written: ", 0), 0u);
  EXPECT_EQ(lines[1], "Ready...");
  EXPECT_EQ(lines[2], "Ready...");
  std::filesystem::remove(prefix + "/drive_d");
}

}  // namespace
}  // namespace console_test
