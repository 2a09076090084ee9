/*
 * Checks the command table against a fixed list of rows: for each Command, the spec's ID source,
 * its pending-write timing and value, and the whole frame built for ID characters '1' and '7'.
 * Further cases cover the count text of the out-bill frame, which gives no frame for a zero or
 * empty count and throws EConvertError for text that is not a number. The last case covers the
 * auto-test step frames, which carry the step character and the given ID bytes. Frames are
 * compared as Hex text, byte by byte, checksum and end byte included.
 */
#include "protocol/command_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/text_numbers.h"
#include "tests/protocol/hex_bytes.h"

namespace protocol {
namespace {

using testing::Hex;

// One expected entry: frameToId17 is also used as the trace label, so a failure names the frame.
struct Row {
  Command command;
  std::string_view frameToId17;  // the whole frame for ID "17", checksum and all
  IdSource id;
  PendingWrite pendingWrite;
  std::uint32_t pendingValue;
};

TEST(CommandTable, EveryCommandItsFrameAndPendingCommand) {
  // Single-letter aliases keep each row of the table on one line.
  constexpr auto E = IdSource::Edits;
  constexpr auto F = IdSource::Fixed00;
  constexpr auto U = PendingWrite::Unchanged;
  constexpr auto A = PendingWrite::AfterSending;
  constexpr auto B = PendingWrite::BeforeLatchTest;
  const Row expected[] = {
      {Command::Status, "02 31 37 53 30 30 30 30 7D 03", E, U, 0},
      {Command::OutBill, "02 31 37 42 30 30 30 30 6C 03", E, A, 0},
      {Command::OutBillOne, "02 31 37 42 30 30 30 31 6D 03", E, A, 10},
      {Command::PowerOut, "02 31 37 36 30 30 30 30 60 03", E, U, 0},
      {Command::TotalCount, "02 31 37 43 30 30 30 30 6D 03", E, U, 0},
      {Command::AllBillRecord, "02 31 37 54 30 30 30 30 7E 03", E, U, 0},
      {Command::ClearCount, "02 31 37 49 30 30 30 31 74 03", E, A, 1},
      {Command::ClearError, "02 31 37 49 30 30 30 32 75 03", E, A, 2},
      {Command::ClearCountAndError, "02 31 37 49 30 30 30 33 76 03", E, A, 3},
      {Command::KeyDisable, "02 31 37 4B 31 30 31 30 77 03", E, A, 4},
      {Command::KeyEnable, "02 31 37 4B 30 30 30 30 75 03", E, A, 5},
      {Command::ErrorRecord, "02 31 37 52 30 30 30 30 7C 03", E, U, 0},
      {Command::ClearErrorRecord, "02 31 37 55 30 30 30 30 7F 03", E, A, 6},
      {Command::Calibration, "02 31 37 41 30 30 30 30 6B 03", E, A, 7},
      {Command::GetPassword, "02 31 37 50 30 30 30 30 7A 03", E, U, 0},
      {Command::PasswordEnable, "02 31 37 37 31 30 30 30 62 03", E, B, 8},
      {Command::PasswordDisable, "02 31 37 37 30 30 30 30 61 03", E, B, 9},
      {Command::DipSwitch, "02 31 37 44 30 30 30 30 6E 03", E, U, 0},
      // The live poll goes to ID "00" whatever the edits hold.
      {Command::LivePoll, "02 30 30 58 30 30 30 30 7A 03", F, U, 0},
      {Command::AutoTest, "02 31 37 30 30 30 30 30 5A 03", E, U, 0},
  };
  // Compares the sizes first, so that a command added to the table without a row here fails the
  // test.
  ASSERT_EQ(CommandTable().size(), std::size(expected));
  for (const Row& row : expected) {
    const CommandSpec& spec = SpecOf(row.command);
    SCOPED_TRACE(std::string(row.frameToId17));
    EXPECT_EQ(spec.command, row.command);
    EXPECT_EQ(spec.id, row.id);
    EXPECT_EQ(spec.pendingWrite, row.pendingWrite);
    EXPECT_EQ(spec.pendingValue, row.pendingValue);
    // The ID goes in as two characters, '1' and '7', and that is where every command row differs
    // from the live poll's fixed "00".
    EXPECT_EQ(Hex(BuildCommandFrame(row.command, '1', '7')), row.frameToId17);
  }
}

// Count text to out-bill frame for ID "00": digit texts give a frame, while the empty text and
// every all-zero text of one to four digits give nullopt.
TEST(CommandTable, CountFieldRule) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> hex;  // nullopt: no frame
  };
  const Case cases[] = {
      {"7", "02 30 30 42 30 30 30 37 6B 03"},
      {"42", "02 30 30 42 30 30 34 32 6A 03"},
      {"100", "02 30 30 42 30 31 30 30 65 03"},
      {"1234", "02 30 30 42 30 31 32 33 6A 03"},
      {"0012", "02 30 30 42 30 30 30 31 65 03"},
      {"0", std::nullopt},
      {"00", std::nullopt},
      {"000", std::nullopt},
      {"0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CommandFrame> f = BuildOutBillFrame(c.text, '0', '0');
    // ASSERT rather than EXPECT, so a missing frame is not dereferenced on the next line.
    ASSERT_EQ(f.has_value(), c.hex.has_value()) << "'" << c.text << "'";
    if (f) {
      EXPECT_EQ(Hex(*f), *c.hex) << "'" << c.text << "'";
    }
  }
}

// Texts that are not numbers throw instead of returning nullopt; the message quotes the text as
// given.
TEST(CommandTable, CountThatIsNotANumberThrowsTheToolkitsError) {
  try {
    BuildOutBillFrame("1a", '0', '0');
    // Reached only when BuildOutBillFrame returned instead of throwing.
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1a' is not a valid integer value");
  }
  // Text of a single space also throws, unlike the empty text, which gives nullopt.
  EXPECT_THROW(BuildOutBillFrame(" ", '0', '0'), EConvertError);
}

TEST(CommandTable, AutoTestStepFramesCarryTheStepAndTheGivenId) {
  EXPECT_EQ(Hex(BuildAutoTestStepFrame('0', '0', '0')), "02 30 30 30 30 30 30 30 52 03");
  EXPECT_EQ(Hex(BuildAutoTestStepFrame('5', '0', '7')), "02 30 37 35 30 30 30 30 5E 03");
  // A raw 0x00 passed as the second ID byte goes into the frame as is; it is not turned into a
  // digit character.
  EXPECT_EQ(Hex(BuildAutoTestStepFrame('3', '0', 0x00)), "02 30 00 33 30 30 30 30 25 03");
}

}  // namespace
}  // namespace protocol
