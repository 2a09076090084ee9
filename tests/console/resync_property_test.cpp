// The receive path against a reference model of its own, on damaged lines:
// streams of replies and single ACK and failure bytes, with bytes lost,
// added, doubled and corrupted at seeded random places, read in random
// pieces with short pauses, silences and failed reads in between. The
// console's panes and log must show exactly what the model expects, and
// the model's expectations must hold what any receiver that keeps its sync
// owes the operator: every ACK and failure byte that arrives outside a
// frame, and every reply that arrives whole once the line is back in step,
// each shown once.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "sim/random.h"
#include "tests/console/console_fixture.h"
#include "tests/support/line_model.h"

namespace console_test {
namespace {

using line_model::Heard;

// A byte on the line and where it came from: the item it belongs to and its
// place in it, or kAdded for a byte the damage put there.
struct LineByte {
  std::uint8_t value;
  int item;
  int offset;
};
constexpr int kAdded = -1;

struct SentItem {
  Heard::Kind kind;
  std::vector<std::uint8_t> bytes;
};

// Bytes that mean something to the receiver, so that damage hits them often.
constexpr std::uint8_t kTelling[] = {protocol::STX, protocol::ETX, protocol::ACK,
                                     protocol::FailureByte};

std::uint8_t SomeByte(sim::Random& random) {
  return random.Chance(0.5) ? kTelling[random.Below(4)]
                            : static_cast<std::uint8_t>(random.Below(256));
}

std::vector<SentItem> MakeItems(sim::Random& random, int count) {
  std::vector<SentItem> items;
  for (int k = 0; k < count; ++k) {
    const std::uint32_t pick = random.Below(10);
    if (pick < 2) {
      items.push_back({Heard::Kind::Ack, {protocol::ACK}});
    } else if (pick < 3) {
      items.push_back({Heard::Kind::Failure, {protocol::FailureByte}});
    } else if (pick < 4 && !items.empty() && items.back().kind == Heard::Kind::Reply) {
      items.push_back(items.back());  // a poll answers the same again
    } else {
      protocol::CommandFrame f{};
      if (random.Chance(0.5)) {
        f = Reply('c', '0' + random.Below(10), '0' + random.Below(10), '0' + random.Below(10),
                  '0' + random.Below(10));
      } else {
        // Raw values, often ones that look like STX, ETX, ACK or failure.
        f = Reply('w', SomeByte(random), SomeByte(random), SomeByte(random), SomeByte(random));
      }
      if (random.Chance(0.1)) f = Reply(static_cast<char>(f[3]), f[4], f[5], f[6], f[7], '0', '7');
      items.push_back({Heard::Kind::Reply, Bytes(f)});
    }
  }
  return items;
}

std::vector<LineByte> Damage(sim::Random& random, const std::vector<SentItem>& items,
                             double share) {
  std::vector<LineByte> line;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const auto& bytes = items[static_cast<std::size_t>(i)].bytes;
    for (int k = 0; k < static_cast<int>(bytes.size()); ++k) {
      const LineByte b{bytes[static_cast<std::size_t>(k)], i, k};
      if (!random.Chance(share)) {
        line.push_back(b);
        continue;
      }
      switch (random.Below(4)) {
        case 0:  // lost
          break;
        case 1:  // an extra byte before it
          line.push_back({SomeByte(random), kAdded, 0});
          line.push_back(b);
          break;
        case 2:  // doubled
          line.push_back(b);
          line.push_back({b.value, kAdded, 0});
          break;
        default:  // corrupted
          line.push_back(
              {static_cast<std::uint8_t>(b.value ^ (1u + random.Below(255))), kAdded, 0});
          break;
      }
    }
  }
  return line;
}

// Where each item arrived whole: the index of its first byte on the line.
std::vector<std::pair<int, std::size_t>> WholeArrivals(const std::vector<SentItem>& items,
                                                       const std::vector<LineByte>& line) {
  std::vector<std::pair<int, std::size_t>> whole;
  for (std::size_t p = 0; p < line.size(); ++p) {
    if (line[p].item == kAdded || line[p].offset != 0) continue;
    const int item = line[p].item;
    const std::size_t size = items[static_cast<std::size_t>(item)].bytes.size();
    bool intact = p + size <= line.size();
    for (std::size_t k = 0; intact && k < size; ++k) {
      intact = line[p + k].item == item && line[p + k].offset == static_cast<int>(k);
    }
    if (intact) whole.emplace_back(item, p);
  }
  return whole;
}

class ResyncPropertyTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Start();
    loop.RunFor(500);
  }

  // Feeds the line to the console in random reads and returns what the
  // console read, as the port recorded it.
  std::vector<line_model::Read> Feed(sim::Random& random, const std::vector<LineByte>& line) {
    port->ClearCalls();
    for (std::size_t p = 0; p < line.size();) {
      const std::size_t n = std::min<std::size_t>(1 + random.Below(24), line.size() - p);
      std::vector<platform::BYTE> bytes;
      for (std::size_t k = 0; k < n; ++k) bytes.push_back(line[p + k].value);
      p += n;
      port->Deliver(bytes, loop.NowMs());
      if (random.Chance(0.1)) {
        // The read fails once: the handler is handed the block before.
        port->SetReadFails(true);
        loop.RunFor(10);
        port->SetReadFails(false);
      }
      // Mostly a short pause; now and then the line falls silent.
      loop.RunFor(random.Chance(0.15) ? 100 + 50 * random.Below(8) : 10 + 10 * random.Below(4));
    }
    loop.RunFor(500);
    std::vector<line_model::Read> reads = collector_.Take(port->Calls());
    port->ClearCalls();
    return reads;
  }

  line_model::ReadCollector collector_;
};

TEST_F(ResyncPropertyTest, DamagedStreamsShowWhatTheModelExpects) {
  std::size_t owed = 0;
  std::size_t sentWhole = 0;
  std::string expectedLog;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    sim::Random random(seed);
    const auto items = MakeItems(random, 40);
    const auto line = Damage(random, items, seed % 5 == 0 ? 0.0 : 0.004 * (seed % 10));
    app::PendingCommand = random.Below(11);
    for (toolkit::TMemo* m : {form->Memo1, form->Memo2, form->Memo4}) m->Clear();

    const std::vector<line_model::Read> reads = Feed(random, line);

    // What was read is the line itself: nothing lost or added on the way.
    std::vector<std::uint8_t> readBytes;
    std::vector<bool> silentBefore;
    for (const line_model::Read& r : reads) {
      for (std::size_t k = 0; k < r.bytes.size(); ++k) {
        readBytes.push_back(r.bytes[k]);
        silentBefore.push_back(k == 0 && r.silenceBefore);
      }
    }
    std::vector<std::uint8_t> lineBytes;
    for (const LineByte& b : line) lineBytes.push_back(b.value);
    ASSERT_EQ(readBytes, lineBytes);

    const std::vector<Heard> expected = line_model::Expect(reads);
    std::vector<std::string> traffic;
    for (const Heard& h : expected) traffic.push_back(line_model::TrafficLine(h));
    bool outside = false;
    const std::vector<std::string> results = line_model::ResultLines(
        expected, app::PendingCommand, form->IdTens(), form->IdUnits(), &outside);
    ASSERT_FALSE(outside) << "a frame the model does not decode";

    EXPECT_EQ(Lines(form->Memo2), traffic);
    std::vector<std::string> received;
    for (const std::string& l : Lines(form->Memo4)) {
      if (l.rfind("Rx : ", 0) == 0) received.push_back(l);
    }
    EXPECT_EQ(received, traffic);
    EXPECT_EQ(Lines(form->Memo1), results);
    for (const std::string& l : traffic) expectedLog += l + "\r\n";

    // The operator is owed every item that arrived whole once the line was
    // back in step: after a silence, right after another item owed, or when
    // no frame opened by an STX among the nine bytes before it can still be
    // open. For an ACK or failure byte that means no such STX at all; a reply
    // is owed as well when every frame opened there breaks inside it (its
    // tenth byte is not ETX), since a broken frame must not swallow it.
    std::size_t m = 0;
    std::size_t inStepUntil = 0;  // the line index after the last item owed
    for (const auto& [item, at] : WholeArrivals(items, line)) {
      const SentItem& sent = items[static_cast<std::size_t>(item)];
      // A reply whose bytes the line held back past a silence is not whole.
      if (std::any_of(silentBefore.begin() + static_cast<long>(at) + 1,
                      silentBefore.begin() + static_cast<long>(at + sent.bytes.size()),
                      [](bool silent) { return silent; })) {
        continue;
      }
      ++sentWhole;
      bool mayBeInsideAFrame = false;
      for (std::size_t k = at >= 9 ? at - 9 : 0; k < at; ++k) {
        if (lineBytes[k] != protocol::STX) continue;
        mayBeInsideAFrame = mayBeInsideAFrame || sent.kind != Heard::Kind::Reply ||
                            lineBytes[k + 9] == protocol::ETX;
      }
      if (!silentBefore[at] && inStepUntil != at && mayBeInsideAFrame) continue;
      ++owed;
      while (m < expected.size() && expected[m].at < at) ++m;
      ASSERT_LT(m, expected.size()) << "item " << item << " at " << at << " not shown";
      EXPECT_EQ(expected[m].at, at) << "item " << item;
      EXPECT_EQ(expected[m].kind, sent.kind) << "item " << item;
      if (sent.kind == Heard::Kind::Reply) {
        EXPECT_TRUE(std::equal(sent.bytes.begin(), sent.bytes.end(), expected[m].frame.begin()))
            << "item " << item;
      }
      inStepUntil = at + sent.bytes.size();
    }
    // None is shown twice: every item the model expects has bytes of its own.
    for (std::size_t k = 1; k < expected.size(); ++k) {
      const std::size_t size = expected[k - 1].kind == Heard::Kind::Reply ? 10 : 1;
      EXPECT_GE(expected[k].at, expected[k - 1].at + size);
    }
    if (HasFailure()) break;
  }
  // The line got back in step often enough for the check above to matter.
  EXPECT_GT(owed * 10, sentWhole * 8) << owed << " of " << sentWhole;

  const std::string log = LogContent();
  std::string loggedRx;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("Rx : ", 0) == 0) loggedRx += l + "\n";
  }
  EXPECT_EQ(loggedRx, expectedLog);
}

}  // namespace
}  // namespace console_test
