#include "protocol/command_table.h"

#include <algorithm>
#include <string>

#include "protocol/text_numbers.h"

namespace protocol {

const std::vector<CommandSpec>& CommandTable() {
  using enum Command;
  constexpr auto E = IdSource::Edits;
  constexpr auto U = PendingWrite::Unchanged;
  constexpr auto A = PendingWrite::AfterSending;
  constexpr auto B = PendingWrite::BeforeLatchTest;
  namespace p = pending;
  // The reply each command brings: 's' for Status; ACK, then 'b' (bills
  // dispensed) or 'E' (device error) for the Out Bills; ACK for the commands
  // that set PendingCommand; 'c', 'y' and 'z', 'r', 'p', 'd', 'x' and '0' for
  // the questions; nothing for Powerful Out Bill.
  static const std::vector<CommandSpec> table = {
      {Status, "S0000", E, U, 0},
      {OutBill, "B0000", E, A, p::OutBill},
      {OutBillOne, "B0001", E, A, p::OutBillOne},
      {PowerOut, "60000", E, U, 0},
      {TotalCount, "C0000", E, U, 0},
      {AllBillRecord, "T0000", E, U, 0},
      {ClearCount, "I0001", E, A, p::ClearCount},
      {ClearError, "I0002", E, A, p::ClearError},
      {ClearCountAndError, "I0003", E, A, p::ClearCountAndError},
      {KeyDisable, "K1010", E, A, p::KeyDisable},
      {KeyEnable, "K0000", E, A, p::KeyEnable},
      {ErrorRecord, "R0000", E, U, 0},
      {ClearErrorRecord, "U0000", E, A, p::ClearErrorRecord},
      {Calibration, "A0000", E, A, p::Calibration},
      {GetPassword, "P0000", E, U, 0},
      {PasswordEnable, "71000", E, B, p::PasswordEnable},
      {PasswordDisable, "70000", E, B, p::PasswordDisable},
      {DipSwitch, "D0000", E, U, 0},
      // Also sent by every Timer1Timer tick while the live poll runs.
      {LivePoll, "X0000", IdSource::Fixed00, U, 0},
      {AutoTest, "00000", E, U, 0},
  };
  return table;
}

const CommandSpec& SpecOf(Command c) {
  return CommandTable()[static_cast<std::size_t>(c)];
}

CommandFrame BuildCommandFrame(Command c, std::uint8_t id10, std::uint8_t id1) {
  const CommandSpec& spec = SpecOf(c);
  if (spec.id == IdSource::Fixed00) return MakeFrame('0', '0', spec.field);
  return MakeFrame(id10, id1, spec.field);
}

std::optional<CommandFrame> BuildOutBillFrame(std::string_view countText, std::uint8_t id10,
                                              std::uint8_t id1) {
  if (countText.empty()) return std::nullopt;
  if (StrToInt(countText) <= 0) return std::nullopt;

  // The digits come from the text itself, not from the converted value: its
  // first three characters, a shorter text padded with '0's in front. (A
  // fixed buffer, not string arithmetic: GCC 12 at -O3 warns falsely of
  // overlapping copies inside std::string.)
  const std::string_view head = countText.substr(0, 3);
  char field[5] = {'B', '0', '0', '0', '0'};
  std::copy(head.begin(), head.end(), field + 5 - head.size());
  return MakeFrame(id10, id1, std::string_view(field, 5));
}

CommandFrame BuildAutoTestStepFrame(char step, std::uint8_t id10, std::uint8_t id1) {
  const char field[5] = {step, '0', '0', '0', '0'};
  return MakeFrame(id10, id1, std::string_view(field, 5));
}

}  // namespace protocol
