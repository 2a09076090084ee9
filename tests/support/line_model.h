// A reference model of what the console must make of the bytes it reads,
// written on its own terms for the tests: it looks at the whole stream at
// once, where the console goes byte by byte. Tests compare the console's
// panes and log with what this model expects.
//
// The model's rules: between answers a 0x06 is an ACK and a 0x0A a failure
// byte; an STX opens a window of ten bytes that is a reply when its tenth is
// ETX and all ten came without the line falling silent in between. A window
// that ends in another byte gives way to the next STX inside it; a window cut
// by a silence is given up and the byte after the silence is read afresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/simulated_port.h"

namespace line_model {

using Frame = std::array<std::uint8_t, 10>;

// The bytes of one read, and whether the line was seen silent for longer
// than a frame takes at 1200 baud between the byte before and this read.
struct Read {
  std::vector<std::uint8_t> bytes;
  bool silenceBefore = false;
};

// Something the console reports: an ACK, a failure byte or a reply frame.
struct Heard {
  enum class Kind { Ack, Failure, Reply };
  Kind kind = Kind::Ack;
  Frame frame{};         // a reply's ten bytes
  std::size_t at = 0;    // index of its first byte in the whole stream
  std::size_t read = 0;  // index of the read that completed it
};

// Everything the console must report for these reads, in byte order.
std::vector<Heard> Expect(const std::vector<Read>& reads);

// The same for a stream that comes in pieces: each call returns what the
// new reads complete, and keeps a frame still open for the next call.
class Listener {
 public:
  std::vector<Heard> Add(const std::vector<Read>& reads);

 private:
  // The bytes from the open frame's STX on, with their silences and reads.
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> silentBefore_;
  std::vector<std::size_t> readOf_;
  std::size_t base_ = 0;   // stream index of bytes_[0]
  std::size_t reads_ = 0;  // reads seen so far
};

// The traffic line: "Rx : 06", "Rx : 0a", "Rx : 02 30 ... 03 ".
std::string TrafficLine(const Heard& heard);

// The results-pane line of an item. ACK and failure always have one; a
// reply has one when it is valid for the ID and is a 'c' (total count) or
// 'w' (three values) reply; a valid reply of any other code is outside the
// model and gives std::nullopt with *outside set.
std::optional<std::string> ResultLine(const Heard& heard, std::uint32_t pendingCommand,
                                      std::uint8_t id10, std::uint8_t id1, bool* outside);

// The results-pane lines of a whole run, in the console's order: per read,
// the ACK and failure texts first, then the decoded replies.
std::vector<std::string> ResultLines(const std::vector<Heard>& heard, std::uint32_t pendingCommand,
                                     std::uint8_t id10, std::uint8_t id1, bool* outside);

// The reads a console made on a simulated port, from the port's record of
// calls: each successful ReadFile that brought bytes is a read; a
// ClearCommError that found the queue empty is a moment of silence. Fed the
// record in pieces, it carries what it has seen from one piece to the next.
class ReadCollector {
 public:
  std::vector<Read> Take(const platform::SimulatedPort::CallRecord& calls);

 private:
  std::optional<std::uint64_t> lastByteMs_;
  bool silence_ = false;
};

}  // namespace line_model
