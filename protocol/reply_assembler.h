// Reassembly of the dispenser's answers from the bytes of successive reads:
// single ACK and failure bytes, and 10-byte reply frames that may be split
// over several reads. The state lives between reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame.h"

namespace protocol {

struct ReceivedItem {
  enum class Kind { Ack, Failure, Reply } kind;
  CommandFrame frame{};  // Reply only: the reply's own ten bytes
};

// The silence that ends a partial reply: longer than a whole frame takes at
// the slowest rate the console offers (10 bytes of 10 bits at 1200 baud,
// 83.3 ms), so 84 ms or more. A dispenser sends a reply in one go; after
// such a silence the rest of it is not coming.
inline constexpr std::uint64_t StaleFrameMs = 84;

// How the line is kept in step (every rule keeps a byte that may be the
// start of a good reply, and never reports a byte that may be frame data):
//
// - Between replies a 0x06 is an ACK and a 0x0A a failure byte, each
//   reported; an STX starts a reply; any other byte is dropped.
// - From an STX on, the next nine bytes are the reply's, whatever their
//   value: a 0x06, 0x0A or STX among them is frame data.
// - Ten bytes ending in ETX are a reply. Ten bytes that do not end in ETX
//   are a broken run: the assembly starts again at the first STX among its
//   last nine bytes (that STX may open a good reply that lost its start to
//   the broken one); without one, the run is dropped and the next byte is
//   read as between replies, so an ACK or failure byte there is reported.
// - A partial reply that the line has left silent for StaleFrameMs is
//   dropped, so that a stray STX cannot hold the assembly
//   and swallow the next ACK or reply.
class ReplyAssembler {
 public:
  // Scans one read, byte by byte, and returns in byte order the ACKs, the
  // failure bytes and every reply completed during the scan. nowMs is the
  // time of the read on the loop's clock.
  std::vector<ReceivedItem> Scan(std::string_view bytes, std::uint64_t nowMs = 0);
  // The same, handing each item to onItem(const ReceivedItem&) as it is
  // found, with nothing to allocate on the receive path. onItem must not
  // scan this assembler again (it only shows and logs the item).
  template <typename OnItem>
  void ScanEach(std::string_view bytes, std::uint64_t nowMs, OnItem&& onItem);

  // The line was seen with nothing waiting at quietMs: a partial reply whose
  // last byte came StaleFrameMs or more before that is dropped.
  void LineQuietAt(std::uint64_t quietMs);

  // A new connection starts clean.
  void Reset();

  int FramePos() const { return framePos_; }
  bool FrameInProgress() const { return frameInProgress_; }
  // The bytes of the reply being assembled; slots not yet overwritten keep
  // the bytes of an earlier reply.
  const CommandFrame& RxFrame() const { return rxFrame_; }

 private:
  void StartAgainInsideBrokenRun();

  CommandFrame rxFrame_{};
  int framePos_ = 0;
  bool frameInProgress_ = false;
  std::uint64_t lastByteMs_ = 0;
};

template <typename OnItem>
void ReplyAssembler::ScanEach(std::string_view bytes, std::uint64_t nowMs, OnItem&& onItem) {
  if (!bytes.empty()) lastByteMs_ = nowMs;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);

    if (!frameInProgress_) {
      if (b == ACK) {
        onItem(ReceivedItem{ReceivedItem::Kind::Ack});
      } else if (b == FailureByte) {
        onItem(ReceivedItem{ReceivedItem::Kind::Failure});
      } else if (b == STX) {
        frameInProgress_ = true;
        framePos_ = 0;
      }
      if (!frameInProgress_) continue;
    }

    rxFrame_[static_cast<std::size_t>(framePos_)] = b;
    ++framePos_;
    if (framePos_ < static_cast<int>(FrameSize)) continue;
    if (rxFrame_[FrameSize - 1] == ETX) {
      // Every complete reply is handed out as its own ten bytes, before a
      // later reply in the same read can overwrite them.
      framePos_ = 0;
      frameInProgress_ = false;
      onItem(ReceivedItem{ReceivedItem::Kind::Reply, rxFrame_});
    } else {
      StartAgainInsideBrokenRun();
    }
  }
}

// The text shown for an ACK, chosen by PendingCommand (pending_command.h); ""
// for a value no command sets.
std::string AckText(std::uint32_t pendingCommand);

inline constexpr std::string_view FailureText = "Protocol failure...";

// The traffic line of a received item: "Rx : 06", "Rx : 0a", or "Rx : "
// followed by the reply's hexadecimal dump.
std::string RxLine(const ReceivedItem& item);

}  // namespace protocol
