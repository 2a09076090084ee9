/*
 * Turns the dispenser's byte stream into reported items and the lines shown for them. Scan
 * collects what ScanEach finds into a vector. StartAgainInsideBrokenRun resynchronises after ten
 * bytes that do not end in ETX. LineQuietAt drops a partial reply that has gone stale, and Reset
 * clears all assembly state for a new connection. AckText and RxLine give the texts shown for each
 * item.
 */
#include "protocol/reply_assembler.h"

#include <algorithm>
#include <array>

#include "protocol/pending_command.h"

namespace protocol {

std::vector<ReceivedItem> ReplyAssembler::Scan(std::string_view bytes, std::uint64_t nowMs) {
  std::vector<ReceivedItem> items;
  ScanEach(bytes, nowMs, [&items](const ReceivedItem& item) { items.push_back(item); });
  return items;
}

void ReplyAssembler::StartAgainInsideBrokenRun() {
  // The bytes skipped here are not reported even when they are 0x06 or 0x0A:
  // they may be data of the reply that the run broke.
  for (std::size_t k = 1; k < FrameSize; ++k) {
    if (rxFrame_[k] != STX) continue;
    // Example: an STX at index 3 moves bytes 3 to 9 to slots 0 to 6, so framePos_ becomes 7 and
    // three more bytes complete the frame; frameInProgress_ stays true.
    std::copy(rxFrame_.begin() + static_cast<long>(k), rxFrame_.end(), rxFrame_.begin());
    framePos_ = static_cast<int>(FrameSize - k);
    return;
  }
  framePos_ = 0;
  frameInProgress_ = false;
}

void ReplyAssembler::LineQuietAt(std::uint64_t quietMs) {
  // Example: a last byte at 1000 ms and quiet seen at 1084 ms drop the partial reply, while quiet
  // at 1083 ms keeps it.
  if (frameInProgress_ && quietMs >= lastByteMs_ + StaleFrameMs) {
    framePos_ = 0;
    frameInProgress_ = false;
  }
}

void ReplyAssembler::Reset() {
  rxFrame_ = {};
  framePos_ = 0;
  frameInProgress_ = false;
  lastByteMs_ = 0;
}

std::string AckText(std::uint32_t pendingCommand) {
  // By the value of PendingCommand, pending::OutBill to pending::OutBillOne.
  static constexpr std::array<std::string_view, pending::OutBillOne + 1> texts = {
      "Out Bill ...OK",
      ">> Clear Account ...OK",
      ">> Clear Error message...OK",
      ">> Clear Account and Error message...OK",
      ">> Disable Key ...OK",
      ">> Enable Key...OK",
      ">> Clear Error Record...OK",
      ">> Calibration IR...OK",
      ">> Password Enable...OK",
      ">> Password Disable...OK",
      "Out Bill...OK",
  };
  // Any value past pending::OutBillOne gives an empty string rather than reading past the table.
  if (pendingCommand >= texts.size()) return {};
  return std::string(texts[pendingCommand]);
}

std::string RxLine(const ReceivedItem& item) {
  switch (item.kind) {
    case ReceivedItem::Kind::Ack:
      return "Rx : 06";
    case ReceivedItem::Kind::Failure:
      return "Rx : 0a";
    case ReceivedItem::Kind::Reply:
      break;
  }
  // A Reply falls out of the switch to the hexadecimal dump of its ten bytes.
  return HexLine(item.frame, "Rx : ");
}

}  // namespace protocol
