/*
 * Applies the configured faults to each outgoing answer and times it so that answers do not
 * collide on the line. Send decides on drop, corruption and damage; Place then pushes the due time
 * past every scheduled span it would overlap. The answer leaves whole or, under the split fault,
 * as two parts. Every random choice comes from one generator seeded from the faults, so the same
 * seed and the same calls give the same faults; SetFaults restarts that sequence.
 */
#include "sim/transmitter.h"

#include <algorithm>

#include "protocol/frame.h"

namespace sim {

Transmitter::Transmitter(const Faults& faults) {
  SetFaults(faults);
}

void Transmitter::SetFaults(const Faults& faults) {
  faults_ = faults;
  random_ = Random(faults.seed);
}

bool Transmitter::RefuseNext() {
  return random_.Chance(faults_.failShare);
}

void Transmitter::Send(Answer answer, std::uint32_t frameGapMs, std::uint64_t nowMs,
                       std::vector<Answer>& out, const Trace& trace) {
  // Only an answer of exactly FrameSize bytes counts as a frame; single bytes get the simpler
  // corruption and spacing.
  const bool frame = answer.bytes.size() == protocol::FrameSize;
  // silent is tested first, so while it is set the generator is not drawn from for this answer.
  if (faults_.silent || random_.Chance(faults_.dropShare)) {
    if (trace) {
      trace(nowMs, "   (not sent: " + protocol::HexLine(answer.bytes.data(), answer.bytes.size()) +
                       " " + answer.note + ")");
    }
    return;
  }
  if (random_.Chance(faults_.corruptShare)) Corrupt(answer, frame);
  Damage(answer, frame);
  // Lost bytes can empty the answer; nothing is scheduled then, and no span is recorded.
  if (answer.bytes.empty()) {
    if (trace) trace(nowMs, "   (not sent: every byte of " + answer.note + " lost)");
    return;
  }

  // Spans that ended more than frameGapMs before now are dropped from the list.
  spans_.erase(std::remove_if(spans_.begin(), spans_.end(),
                              [&](const Span& s) { return s.end + frameGapMs < nowMs; }),
               spans_.end());
  const bool split = frame && faults_.splitGapMs > 0;
  // A split frame occupies splitGapMs on the line: its first part is due at due and its second at
  // due + length.
  const std::uint64_t length = split ? faults_.splitGapMs : 0;
  const std::uint64_t due = Place(answer.dueMs + faults_.extraDelayMs, length, frame, frameGapMs);
  spans_.push_back({due, due + length, frame});

  if (!split) {
    answer.dueMs = due;
    out.push_back(std::move(answer));
    return;
  }
  const auto size = static_cast<std::uint32_t>(answer.bytes.size());
  // The cut is at least 1, so the first part is never empty. For a one-byte answer, size - 1 would
  // be 0, so 1 is passed instead.
  const std::ptrdiff_t cut =
      1 + static_cast<std::ptrdiff_t>(random_.Below(size > 1 ? size - 1 : 1));
  Answer first{
      {answer.bytes.begin(), answer.bytes.begin() + cut}, due, answer.note + " (1st part)"};
  Answer second{
      {answer.bytes.begin() + cut, answer.bytes.end()}, due + length, answer.note + " (2nd part)"};
  out.push_back(std::move(first));
  out.push_back(std::move(second));
}

// Repeats until a whole pass moves nothing, because pushing past one span can collide with one
// already checked. For example, a frame due at 100 against a frame span 90-90 with a gap of 30
// moves to 120; the next pass finds 120 < 120 false and stops.
std::uint64_t Transmitter::Place(std::uint64_t due, std::uint64_t length, bool frame,
                                 std::uint32_t gap) {
  bool moved = true;
  while (moved) {
    moved = false;
    for (const Span& s : spans_) {
      // Frames keep the gap between them; anything else only stays out of a
      // split frame (a byte due at its very start would land inside it).
      const std::uint64_t g = frame && s.frame ? gap : 0;
      if (due < s.end + g && s.start < due + length + std::max<std::uint64_t>(g, 1)) {
        due = s.end + g;
        moved = true;
      }
    }
  }
  return due;
}

// The order matters: a cut comes first, then noise inside what is left, then byte loss, which may
// also remove that noise. Only a non-empty result gets leading noise.
void Transmitter::Damage(Answer& answer, bool frame) {
  auto& bytes = answer.bytes;
  if (frame && random_.Chance(faults_.truncateShare)) {
    // At least one byte is kept, so a cut frame never becomes empty here.
    const std::uint32_t kept = 1 + random_.Below(protocol::FrameSize - 1);
    bytes.resize(kept);
    answer.note += " (cut short after " + std::to_string(kept) + " bytes)";
  }
  if (frame && random_.Chance(faults_.frameNoiseShare)) {
    // The insertion point is at least 1, so this noise never comes before the first byte; leading
    // noise is handled separately below.
    const std::uint32_t at = 1 + random_.Below(static_cast<std::uint32_t>(bytes.size()));
    const auto noise = static_cast<std::uint8_t>(random_.Below(256));
    bytes.insert(bytes.begin() + at, noise);
    answer.note += " (noise " + protocol::HexLine(&noise, 1) + "inside)";
  }
  if (faults_.lostByteShare > 0.0) {
    std::vector<std::uint8_t> kept;
    for (std::uint8_t b : bytes) {
      if (!random_.Chance(faults_.lostByteShare)) kept.push_back(b);
    }
    if (kept.size() != bytes.size()) {
      answer.note += " (" + std::to_string(bytes.size() - kept.size()) + " of " +
                     std::to_string(bytes.size()) + " bytes lost)";
      bytes = std::move(kept);
    }
  }
  if (!bytes.empty() && random_.Chance(faults_.noiseShare)) {
    const auto noise = static_cast<std::uint8_t>(random_.Below(256));
    bytes.insert(bytes.begin(), noise);
    answer.note += " (noise " + protocol::HexLine(&noise, 1) + "before)";
  }
}

// A non-frame answer gets one bit of its first byte flipped. A frame gets, with even odds, either
// a flipped bit at 1 + Below(7) or its byte 8 raised by one; the uint8 wraps, so 0xFF becomes
// 0x00.
void Transmitter::Corrupt(Answer& answer, bool frame) {
  if (!frame) {
    answer.bytes[0] ^= static_cast<std::uint8_t>(1u << random_.Below(8));
    answer.note += " (bit flipped)";
  } else if (random_.Chance(0.5)) {
    // A bit inside the ID, code or data: the frame still assembles, its sum no longer fits.
    answer.bytes[1 + random_.Below(7)] ^= static_cast<std::uint8_t>(1u << random_.Below(8));
    answer.note += " (bit flipped)";
  } else {
    answer.bytes[8] = static_cast<std::uint8_t>(answer.bytes[8] + 1);
    answer.note += " (wrong checksum)";
  }
}

}  // namespace sim
