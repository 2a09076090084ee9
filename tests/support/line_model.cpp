/*
 * Turns the reads recorded on a simulated port into the items the console must report, and renders
 * each item as a traffic line or a results-pane line. ReadCollector::Take pulls reads and silences
 * out of the call record. Listener::Add scans all bytes not yet decided and keeps only an
 * unfinished frame for its next call. Both classes carry state between calls, so pieces must be
 * fed in stream order.
 */
#include "tests/support/line_model.h"

#include <cstdio>

#include "tests/support/console_texts.h"

namespace line_model {
namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kFailure = 0x0A;
constexpr std::size_t kWindow = 10;

std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

// A fresh Listener keeps nothing afterwards, so a frame still open when the reads end is never
// reported.
std::vector<Heard> Expect(const std::vector<Read>& reads) {
  return Listener().Add(reads);
}

std::vector<Heard> Listener::Add(const std::vector<Read>& reads) {
  for (const Read& read : reads) {
    for (std::size_t k = 0; k < read.bytes.size(); ++k) {
      bytes_.push_back(read.bytes[k]);
      readOf_.push_back(reads_);
      // Only a read's first byte carries the silence, because the gap came before the read and not
      // between its bytes.
      silentBefore_.push_back(k == 0 && read.silenceBefore);
    }
    ++reads_;
  }
  const std::vector<std::uint8_t>& s = bytes_;
  const std::size_t n = s.size();

  std::vector<Heard> heard;
  std::size_t i = 0;
  // Stays n unless a window runs past the end; in that case every byte is erased below.
  std::size_t open = n;  // where a frame still waiting for bytes begins
  while (i < n) {
    // These bytes count only between windows; one inside a window that is skipped or cut is never
    // reported.
    if (s[i] == kAck || s[i] == kFailure) {
      heard.push_back(
          {s[i] == kAck ? Heard::Kind::Ack : Heard::Kind::Failure, {}, base_ + i, readOf_[i]});
      ++i;
      continue;
    }
    if (s[i] != kStx) {
      ++i;
      continue;
    }
    // Windows opened at successive STX bytes until one is a reply, one is
    // cut by a silence, or none is left inside the last.
    std::size_t start = i;
    for (;;) {
      std::size_t cut = 0;
      // The scan starts after the STX, so a silence before the STX itself does not cut its own
      // window.
      for (std::size_t j = start + 1; j < start + kWindow && j < n; ++j) {
        if (silentBefore_[j]) {
          cut = j;
          break;
        }
      }
      if (cut != 0) {
        // For example, with STX at 0 and a silence before byte 4, scanning resumes at 4. Bytes 1
        // to 3 are dropped, and byte 4 may open a window of its own.
        i = cut;
        break;
      }
      // Byte start+9 is not read yet. For example, with n=15 and start=7, the window needs index
      // 16.
      if (start + kWindow > n) {
        open = start;
        i = n;
        break;
      }
      if (s[start + kWindow - 1] == kEtx) {
        // The item takes the read of its tenth byte, and ResultLines groups items by that read.
        Heard reply{Heard::Kind::Reply, {}, base_ + start, readOf_[start + kWindow - 1]};
        for (std::size_t k = 0; k < kWindow; ++k) reply.frame[k] = s[start + k];
        heard.push_back(reply);
        i = start + kWindow;
        break;
      }
      std::size_t next = 0;
      for (std::size_t j = start + 1; j < start + kWindow; ++j) {
        if (s[j] == kStx) {
          next = j;
          break;
        }
      }
      // With no other STX inside, all ten bytes are passed over, including any ACK byte among
      // them.
      if (next == 0) {
        i = start + kWindow;
        break;
      }
      start = next;
    }
  }

  // Only the open frame's bytes are kept; the rest is decided.
  const auto from = static_cast<long>(open);
  bytes_.erase(bytes_.begin(), bytes_.begin() + from);
  silentBefore_.erase(silentBefore_.begin(), silentBefore_.begin() + from);
  readOf_.erase(readOf_.begin(), readOf_.begin() + from);
  // Keeps each item's `at` index counted from the start of the whole stream after the erase.
  base_ += open;
  return heard;
}

std::string TrafficLine(const Heard& heard) {
  switch (heard.kind) {
    case Heard::Kind::Ack:
      return "Rx : 06";
    case Heard::Kind::Failure:
      return "Rx : 0a";
    case Heard::Kind::Reply:
      break;
  }
  std::string line = "Rx : ";
  for (std::uint8_t b : heard.frame) line += Hex2(b) + " ";
  return line;
}

std::optional<std::string> ResultLine(const Heard& heard, std::uint32_t pendingCommand,
                                      std::uint8_t id10, std::uint8_t id1, bool* outside) {
  if (heard.kind == Heard::Kind::Ack) {
    using testing_support::kAckTexts;
    return std::string(pendingCommand < kAckTexts.size() ? kAckTexts[pendingCommand] : "");
  }
  if (heard.kind == Heard::Kind::Failure) return std::string(testing_support::kFailureText);

  const Frame& f = heard.frame;
  unsigned sum = 0;
  // The checksum is the low byte of the sum of bytes 0 to 7, with the STX included.
  for (std::size_t k = 0; k < 8; ++k) sum += f[k];
  const bool valid =
      f[0] == kStx && f[9] == kEtx && (sum & 0xFF) == f[8] && f[1] == id10 && f[2] == id1;
  if (!valid) return std::nullopt;
  switch (f[3]) {
    case 'c': {
      // Four ASCII digits; for example '0','1','2','5' give 125.
      const int count = (f[4] - 48) * 1000 + (f[5] - 48) * 100 + (f[6] - 48) * 10 + (f[7] - 48);
      return ">> Total Count = " + std::to_string(count);
    }
    case 'w':
      // Byte 4 is not shown; data bytes 1, 2 and 3 in places 5 to 7 give "1 2 3".
      return std::to_string(f[5]) + " " + std::to_string(f[6]) + " " + std::to_string(f[7]);
    case 'x':
      return std::nullopt;  // the lamps only
    default:
      if (outside != nullptr) *outside = true;
      return std::nullopt;
  }
}

std::vector<std::string> ResultLines(const std::vector<Heard>& heard, std::uint32_t pendingCommand,
                                     std::uint8_t id10, std::uint8_t id1, bool* outside) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < heard.size();) {
    // One read's items: its reports in byte order, then its decoded replies.
    std::size_t end = k;
    while (end < heard.size() && heard[end].read == heard[k].read) ++end;
    for (std::size_t m = k; m < end; ++m) {
      if (heard[m].kind != Heard::Kind::Reply) {
        // The dereference holds because ACK and failure always return a line.
        lines.push_back(*ResultLine(heard[m], pendingCommand, id10, id1, outside));
      }
    }
    for (std::size_t m = k; m < end; ++m) {
      if (heard[m].kind != Heard::Kind::Reply) continue;
      if (auto line = ResultLine(heard[m], pendingCommand, id10, id1, outside)) {
        lines.push_back(*line);
      }
    }
    k = end;
  }
  return lines;
}

std::vector<Read> ReadCollector::Take(const platform::SimulatedPort::CallRecord& calls) {
  std::vector<Read> reads;
  for (const platform::SimulatedPort::Call& call : calls) {
    if (call.name == "ClearCommError" && call.result && call.args.size() == 2 &&
        call.args[1] == 0) {
      // Longer than a frame at 1200 baud: 10 bytes of 10 bits, 250/3 ms.
      if (lastByteMs_ && 3 * (call.atMs - *lastByteMs_) > 250) silence_ = true;
    } else if (call.name == "ReadFile" && call.result && !call.bytes.empty()) {
      reads.push_back({call.bytes, silence_});
      silence_ = false;
      // The time of the ReadFile call stands in for the time of the last byte. A silence seen with
      // no read after it carries over to the next Take.
      lastByteMs_ = call.atMs;
    }
  }
  return reads;
}

}  // namespace line_model
