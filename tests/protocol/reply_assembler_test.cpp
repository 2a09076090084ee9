/*
 * Tests ReplyAssembler, which takes each read's bytes through Scan and returns every finished
 * item, whether a whole reply or a lone ACK or failure byte, in the order the bytes came. A reply
 * cut short by the end of a read is held over: FrameInProgress and FramePos show how far it got,
 * and the next Scan finishes it. Damaged runs and stray bytes between replies are dropped.
 * LineQuietAt, together with a timed Scan, lets a long enough silence throw away a partial reply,
 * and Reset throws it away at once. Results are compared as RxLine text, which shows both the kind
 * of item and its bytes.
 */
#include "protocol/reply_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/protocol/hex_bytes.h"
#include "tests/support/console_texts.h"

namespace protocol {
namespace {

using testing::BytesFromHex;

// A whole ten-byte reply, from STX to ETX, reused in most cases.
constexpr std::string_view kTotal = "02 30 30 63 30 31 32 33 8B 03";
constexpr std::string_view kStatus = "02 30 30 73 72 30 30 30 D7 03";
// The names state which byte sits inside each reply: a 0A, a 06 in the checksum place, an STX at
// index 5.
constexpr std::string_view kDipWith0A = "02 30 30 63 30 0A 30 30 5F 03";
constexpr std::string_view kChecksum06 = "02 30 30 63 10 10 10 11 06 03";
constexpr std::string_view kStxAt5 = "02 30 30 63 30 02 30 30 57 03";

// Each item as its traffic line, which names both the kind and the bytes.
std::vector<std::string> Lines(const std::vector<ReceivedItem>& items) {
  std::vector<std::string> lines;
  for (const ReceivedItem& item : items) lines.push_back(RxLine(item));
  return lines;
}

// Expected line for a whole reply: the hex followed by one trailing space; single bytes appear as
// "Rx : 06", in lower case and with no trailing space.
std::string Rx(std::string_view hex) {
  return "Rx : " + std::string(hex) + " ";
}

TEST(ReplyAssembler, ReplySplitOverTwoReadsCompletesInTheSecond) {
  ReplyAssembler a;
  const std::string bytes = BytesFromHex(kTotal);
  // Three bytes make no item yet; they are kept, so FramePos is 3.
  EXPECT_TRUE(a.Scan(bytes.substr(0, 3)).empty());
  EXPECT_TRUE(a.FrameInProgress());
  EXPECT_EQ(a.FramePos(), 3);
  EXPECT_EQ(Lines(a.Scan(bytes.substr(3))), std::vector<std::string>{Rx(kTotal)});
  EXPECT_FALSE(a.FrameInProgress());
  EXPECT_EQ(a.FramePos(), 0);
}

TEST(ReplyAssembler, EveryReplyOfOneReadComesBackWithItsOwnBytes) {
  ReplyAssembler a;
  const std::string read =
      BytesFromHex(kTotal) + BytesFromHex(kStatus) + BytesFromHex(kTotal).substr(0, 5);
  // 10 + 10 + 5 bytes: two whole replies and the first five bytes of a third.
  ASSERT_EQ(read.size(), 25u);
  EXPECT_EQ(Lines(a.Scan(read)), (std::vector<std::string>{Rx(kTotal), Rx(kStatus)}));
  // The five bytes of the third reply are held for the next read.
  EXPECT_EQ(a.FramePos(), 5);

  // The third reply completes in the next read.
  EXPECT_EQ(Lines(a.Scan(BytesFromHex(kTotal).substr(5))), std::vector<std::string>{Rx(kTotal)});
}

TEST(ReplyAssembler, StxInsideAReplyIsData) {
  ReplyAssembler a;
  EXPECT_EQ(Lines(a.Scan(BytesFromHex(kStxAt5))), std::vector<std::string>{Rx(kStxAt5)});
}

TEST(ReplyAssembler, AckAndFailureBytesInsideAReplyAreData) {
  ReplyAssembler a;
  const std::string read = BytesFromHex(kChecksum06) + BytesFromHex(kDipWith0A);
  // The 06 and 0A sit inside frames, so they stay part of the replies and are not reported on
  // their own.
  EXPECT_EQ(Lines(a.Scan(read)), (std::vector<std::string>{Rx(kChecksum06), Rx(kDipWith0A)}));
}

TEST(ReplyAssembler, AckAndFailureBetweenRepliesInByteOrder) {
  ReplyAssembler a;
  const std::string read = BytesFromHex("06 41 0A") + BytesFromHex(kTotal) + BytesFromHex("06");
  EXPECT_EQ(Lines(a.Scan(read)),
            (std::vector<std::string>{"Rx : 06", "Rx : 0a", Rx(kTotal), "Rx : 06"}));
}

// One read of a case, and the silence (in ms since the read before) that
// the line showed before it.
struct TimedRead {
  // Added to the running clock before the read, and LineQuietAt is called with the result.
  std::uint64_t silenceMs;
  std::string hex;
};

struct ResyncCase {
  const char* name;
  std::vector<TimedRead> reads;
  std::vector<std::string> expected;
};

// A 'w' reply with an STX as data, as a poll repeats it; the same with its
// fifth byte lost.
constexpr std::string_view kWithStx = "02 30 30 77 00 02 30 31 3C 03";
// Nine bytes: kWithStx without its fifth byte.
constexpr std::string_view kWithStxLost = "02 30 30 77 02 30 31 3C 03";

TEST(ReplyAssembler, KeepsOrRegainsStepAfterDamage) {
  // The same first nine bytes as kTotal, but ending in 33 where kTotal ends in 03, so the run
  // never closes as a reply.
  const std::string broken = "02 30 30 63 30 31 32 33 8B 33 ";
  const ResyncCase cases[] = {
      {"a broken run is dropped; the next STX starts a reply",
       {{0, broken + std::string(kStatus)}},
       {Rx(kStatus)}},
      {"an ACK or failure byte that ends a broken run is reported",
       {{0, broken + "06 " + std::string(kTotal) + " " + broken + "0A"}},
       {"Rx : 06", Rx(kTotal), "Rx : 0a"}},
      {"a good reply that starts inside a broken run is found again",
       {{0, "02 30 30 63 30 " + std::string(kTotal)}},
       {Rx(kTotal)}},
      {"a reply that lost a byte does not cost the identical ones after it",
       {{0, std::string(kWithStx) + " " + std::string(kWithStxLost) + " " + std::string(kWithStx) +
                " " + std::string(kWithStx)}},
       {Rx(kWithStx), Rx(kWithStx), Rx(kWithStx)}},
      {"a stray STX on an idle line does not swallow the ACK after a silence",
       {{0, "02"}, {84, "06 0A"}},
       {"Rx : 06", "Rx : 0a"}},
      {"nor the reply after a silence",
       {{0, "41 02 30"}, {500, std::string(kTotal)}},
       {Rx(kTotal)}},
      {"a pause shorter than a frame at 1200 baud keeps the partial reply",
       {{0, std::string(kTotal.substr(0, 11))}, {83, std::string(kTotal.substr(12))}},
       {Rx(kTotal)}},
      {"a partial reply dropped after a silence is not searched for ACKs",
       {{0, "02 30 06 0A"}, {100, std::string(kStatus)}},
       {Rx(kStatus)}},
  };
  for (const ResyncCase& c : cases) {
    ReplyAssembler a;
    std::vector<std::string> lines;
    // Every case starts its clock at 1000 ms. LineQuietAt is called even before a read with no
    // silence, so only the gaps given in a case count.
    std::uint64_t now = 1000;
    for (const TimedRead& read : c.reads) {
      // The line was seen silent just before the read.
      now += read.silenceMs;
      // The 83 and 84 ms cases mark the edge: a partial reply survives a silence of 83 ms and is
      // dropped after 84. kTotal.substr(0, 11) is the hex text of the first four bytes, and
      // substr(12) skips the space before the rest.
      a.LineQuietAt(now);
      for (const std::string& line : Lines(a.Scan(BytesFromHex(read.hex), now))) {
        lines.push_back(line);
      }
    }
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

TEST(ReplyAssembler, NoiseBetweenRepliesIsDropped) {
  ReplyAssembler a;
  // No byte here is an STX, so nothing is started; the next reply is found as if nothing had come
  // before.
  EXPECT_TRUE(a.Scan(BytesFromHex("00 03 FF 30")).empty());
  EXPECT_FALSE(a.FrameInProgress());
  EXPECT_EQ(Lines(a.Scan(BytesFromHex(kTotal))), std::vector<std::string>{Rx(kTotal)});
}

TEST(ReplyAssembler, ResetDropsAHalfCollectedReply) {
  ReplyAssembler a;
  // Four bytes leave a reply half collected; Reset sets FramePos back to 0.
  a.Scan(BytesFromHex(kTotal).substr(0, 4));
  a.Reset();
  EXPECT_FALSE(a.FrameInProgress());
  EXPECT_EQ(a.FramePos(), 0);
  EXPECT_EQ(Lines(a.Scan(BytesFromHex(kStatus))), std::vector<std::string>{Rx(kStatus)});
}

TEST(AckText, OneTextPerPendingCommand) {
  const auto& texts = testing_support::kAckTexts;
  // Each index that has a shared text maps to that text, index 0 included; index 11 gives the
  // empty string.
  for (std::uint32_t v = 0; v < texts.size(); ++v) EXPECT_EQ(AckText(v), texts[v]) << v;
  EXPECT_EQ(AckText(11), "");
  EXPECT_EQ(FailureText, testing_support::kFailureText);
}

}  // namespace
}  // namespace protocol
