/*
 * Checks DeviceModel's fault injection: each test builds a model whose Settings carry the chosen
 * Faults, feeds it command frames at set virtual times, and compares the count, bytes and due
 * times of its answers with those of a fault-free model. Exchange gives a fixed forty-command
 * workload, and CountAnswer gives the wire bytes of one Total Count question. Where a seed is set,
 * the same seed must give the same answers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/device_model.h"
#include "tests/sim/sim_test_support.h"

namespace sim {
namespace {

using sim_test::Command;
using sim_test::Hex;
using sim_test::Reply;
using sim_test::Seen;
using sim_test::Send;

DeviceModel WithFaults(const Faults& faults) {
  Settings settings;
  settings.faults = faults;
  return DeviceModel(settings);
}

// A run of commands that gives ACKs and frames: 0.5 s apart, ten rounds.
std::vector<Answer> Exchange(DeviceModel& model) {
  std::vector<Answer> all;
  // The forty commands go out from 1000 ms in steps of 500 ms, the last at 20500 ms; answers are
  // kept in the order Receive returns them.
  std::uint64_t t = 1000;
  for (int round = 0; round < 10; ++round) {
    for (const char* field : {"S0000", "C0000", "K0000", "R0000"}) {
      const auto bytes = Command(field);
      for (Answer& a : model.Receive(bytes, t)) all.push_back(std::move(a));
      t += 500;
    }
  }
  return all;
}

TEST(Faults, SilentDeviceAnswersNothing) {
  Faults f;
  f.silent = true;
  DeviceModel model = WithFaults(f);
  EXPECT_TRUE(Exchange(model).empty());
  // It still acts on what it hears.
  Send(model, Command("K1010"), 100000);
  EXPECT_TRUE(model.state().startKeyLocked);
}

TEST(Faults, DropShareDropsThatShareAndRepeatsWithTheSeed) {
  DeviceModel clean;
  const std::size_t all =
      Exchange(clean).size();  // 10 x (1 + 1 + 1 + 12), and the first Status's 'v'
  ASSERT_EQ(all, 151u);

  Faults f;
  f.dropShare = 1.0;
  DeviceModel none = WithFaults(f);
  EXPECT_TRUE(Exchange(none).empty());

  f.dropShare = 0.5;
  f.seed = 42;
  DeviceModel a = WithFaults(f);
  DeviceModel b = WithFaults(f);
  const auto ra = Exchange(a);
  const auto rb = Exchange(b);
  // With half the answers dropped, the 151 must shrink to more than 37 and fewer than 113 (151 / 4
  // and 151 * 3 / 4 in integer division).
  EXPECT_GT(ra.size(), all / 4);
  EXPECT_LT(ra.size(), all * 3 / 4);
  // Equal seeds drop the same answers, so both runs match byte for byte.
  ASSERT_EQ(ra.size(), rb.size());
  for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(ra[i].bytes, rb[i].bytes);

  f.seed = 43;
  DeviceModel c = WithFaults(f);
  const auto rc = Exchange(c);
  // Seed 43 must differ from seed 42 in the number of answers or in at least one due time.
  EXPECT_FALSE(rc.size() == ra.size() &&
               std::equal(rc.begin(), rc.end(), ra.begin(),
                          [](const Answer& x, const Answer& y) { return x.dueMs == y.dueMs; }));
}

TEST(Faults, CorruptedAnswersFailTheConsolesChecks) {
  Faults f;
  f.corruptShare = 1.0;
  DeviceModel model = WithFaults(f);
  const auto answers = Exchange(model);
  // Corruption spoils answers without removing any, so the count stays at 151.
  ASSERT_EQ(answers.size(), 151u);
  int flipped = 0;
  int badSum = 0;
  for (const Answer& a : answers) {
    if (a.bytes.size() == 1) {
      EXPECT_NE(a.bytes[0], protocol::ACK);
      continue;
    }
    // Still a whole frame, so the console assembles it and then rejects it.
    ASSERT_EQ(a.bytes.size(), protocol::FrameSize);
    EXPECT_EQ(a.bytes[0], protocol::STX);
    EXPECT_EQ(a.bytes[9], protocol::ETX);
    protocol::CommandFrame frame{};
    std::copy(a.bytes.begin(), a.bytes.end(), frame.begin());
    // The note marks the answers whose checksum was made wrong; the rest count as flipped, and
    // both kinds must occur.
    EXPECT_NE(protocol::FrameChecksum(frame), frame[8]);
    (a.note.find("wrong checksum") != std::string::npos ? badSum : flipped)++;
  }
  EXPECT_GT(flipped, 0);
  EXPECT_GT(badSum, 0);
}

TEST(Faults, FailureByteInsteadOfAckLeavesTheCommandUndone) {
  Faults f;
  f.failShare = 1.0;
  DeviceModel model = WithFaults(f);
  model.state().total = 8;
  // With every command failed, 0A comes 5 ms after the command in place of the ACK, I0001 leaves
  // total at 8, and B0002 leaves stack at 500.
  EXPECT_EQ(Send(model, Command("I0001"), 1000), (std::vector<Seen>{{"0A", 1005}}));
  EXPECT_EQ(model.state().total, 8);
  EXPECT_EQ(Send(model, Command("B0002"), 2000), (std::vector<Seen>{{"0A", 2005}}));
  EXPECT_EQ(model.state().stack, 500);
  // Questions are still answered.
  EXPECT_EQ(Send(model, Command("C0000"), 3000), (std::vector<Seen>{{Reply('c', "0008"), 3025}}));
}

TEST(Faults, SplitFramesComeInTwoPiecesThatNeverInterleave) {
  Faults f;
  f.splitGapMs = 40;
  DeviceModel model = WithFaults(f);
  // With a 40 ms gap, 's' comes in pieces at 1025 and 1065 ms, and then the 'v' follows at least
  // 30 ms later, again in two pieces 40 ms apart.
  const auto seen = Send(model, Command("S0000"), 1000);  // 's' then 'v', both split
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].dueMs, 1025u);
  EXPECT_EQ(seen[1].dueMs, 1065u);
  EXPECT_GE(seen[2].dueMs, seen[1].dueMs + 30);  // the frame gap after the whole 's'
  EXPECT_EQ(seen[3].dueMs, seen[2].dueMs + 40);
  EXPECT_EQ(seen[0].hex + " " + seen[1].hex, Reply('s', "r000"));
  EXPECT_EQ(seen[2].hex + " " + seen[3].hex, Reply("00", 'v', 1, 8, 0, 0));
  // A single byte is not split, and it never lands inside a split frame.
  EXPECT_EQ(Send(model, Command("K0000"), 2000), (std::vector<Seen>{{"06", 2005}}));
  Send(model, Command("B0000"), 3000);  // ACK at 3005, 'b' split from 3030 to 3070
  // Unsplit, this ACK would be due at 3045 ms, inside the 'b' that runs to 3070 ms, so it waits
  // until 3070.
  const auto ack = Send(model, Command("A0000"), 3040);
  EXPECT_EQ(ack, (std::vector<Seen>{{"06", 3070}}));
}

TEST(Faults, ExtraDelayComesBeforeEveryAnswer) {
  Faults f;
  f.extraDelayMs = 100;
  DeviceModel model = WithFaults(f);
  // 100 ms comes before each answer: 's' at 1125 instead of 1025, and the ACK at 2105 instead of
  // 2005.
  EXPECT_EQ(Send(model, Command("S0000"), 1000),
            (std::vector<Seen>{{Reply('s', "r000"), 1125}, {Reply("00", 'v', 1, 8, 0, 0), 1155}}));
  EXPECT_EQ(Send(model, Command("B0001"), 2000),
            (std::vector<Seen>{{"06", 2105}, {Reply('b', "0001"), 2380}}));
}

TEST(Faults, JamAfterCountsBillsAcrossCommands) {
  Faults f;
  f.jamAfterBills = 2;
  DeviceModel model = WithFaults(f);
  // Single bills, as the stepping dispense sends them: the third one jams.
  EXPECT_EQ(Send(model, Command("B0001"), 1000).back().hex, Reply('b', "0001"));
  EXPECT_EQ(Send(model, Command("B0001"), 2000).back().hex, Reply('b', "0001"));
  const auto third = Send(model, Command("B0001"), 3000);
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[1].hex, Reply('E', "2000"));
  EXPECT_EQ(third[2].hex, Reply('b', "0000"));
  // SetFaults arms it anew.
  Send(model, Command("I0002"), 4000);
  model.SetFaults(f);
  // After SetFaults the count starts again, so B0005 stops at two bills.
  EXPECT_EQ(Send(model, Command("B0005"), 5000).back().hex, Reply('b', "0002"));
}

// The bytes that leave for one Total Count question.
std::vector<std::uint8_t> CountAnswer(const Faults& faults) {
  // Joins the bytes of every answer to C0000 at 1000 ms, in order, ignoring their due times.
  DeviceModel model = WithFaults(faults);
  std::vector<std::uint8_t> out;
  for (const Answer& a : model.Receive(Command("C0000"), 1000)) {
    out.insert(out.end(), a.bytes.begin(), a.bytes.end());
  }
  return out;
}

TEST(Faults, DamageOnTheWireDoesWhatItSaysAndRepeatsWithTheSeed) {
  const std::vector<std::uint8_t> clean = CountAnswer({});
  ASSERT_EQ(clean.size(), 10u);
  const auto without = [](const std::vector<std::uint8_t>& v, std::size_t at) {
    std::vector<std::uint8_t> rest;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != at) rest.push_back(v[i]);
    }
    return rest;
  };
  // For each seed: truncation keeps a proper prefix of 1 to 9 bytes, noise inside the frame adds
  // one byte somewhere after the STX, noise before it adds one byte at the front, and lost bytes
  // repeat with the seed and never add any.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Faults f;
    f.seed = seed;
    f.truncateShare = 1.0;
    const auto cut = CountAnswer(f);
    EXPECT_GE(cut.size(), 1u);
    EXPECT_LT(cut.size(), 10u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), clean.begin())) << Hex(cut);

    f = Faults{};
    f.seed = seed;
    f.frameNoiseShare = 1.0;
    const auto inside = CountAnswer(f);
    ASSERT_EQ(inside.size(), 11u);
    EXPECT_EQ(inside.front(), 0x02);  // the noise is inside, after the STX
    bool found = false;
    for (std::size_t at = 1; at < 11; ++at) found = found || without(inside, at) == clean;
    EXPECT_TRUE(found) << Hex(inside);

    f = Faults{};
    f.seed = seed;
    f.noiseShare = 1.0;
    const auto before = CountAnswer(f);
    ASSERT_EQ(before.size(), 11u);
    EXPECT_EQ(without(before, 0), clean);

    f = Faults{};
    f.seed = seed;
    f.lostByteShare = 0.3;
    const auto lost = CountAnswer(f);
    EXPECT_EQ(lost, CountAnswer(f));  // the same seed, the same bytes
    EXPECT_LE(lost.size(), 10u);
  }
  Faults all;
  all.lostByteShare = 1.0;
  EXPECT_TRUE(CountAnswer(all).empty());

  // Over many answers a share of the bytes goes, near the share asked for.
  Faults some;
  some.lostByteShare = 0.25;
  DeviceModel model = WithFaults(some);
  std::size_t sent = 0;
  for (const Answer& a : Exchange(model)) sent += a.bytes.size();
  DeviceModel cleanModel;
  std::size_t all_bytes = 0;
  for (const Answer& a : Exchange(cleanModel)) all_bytes += a.bytes.size();
  // At a 0.25 share, the forty-command exchange must keep between 65 and 85 percent of the
  // fault-free byte count.
  EXPECT_GT(sent, all_bytes * 65 / 100);
  EXPECT_LT(sent, all_bytes * 85 / 100);
}

}  // namespace
}  // namespace sim
