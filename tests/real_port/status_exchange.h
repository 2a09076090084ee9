// The one exchange the far side of a test line knows: a Status frame for
// device 00 and the status reply it gets ("r000", ready).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/frame.h"

namespace real_port_test {

inline protocol::CommandFrame StatusFrame() {
  return protocol::MakeFrame('0', '0', "S0000");
}

inline protocol::CommandFrame StatusReply() {
  protocol::CommandFrame f{protocol::STX, '0', '0', 's', 'r', '0', '0', '0', 0, protocol::ETX};
  f[8] = protocol::FrameChecksum(f);
  return f;
}

// Reads the near side's bytes a frame at a time, from each STX on, and tells
// when a whole Status frame has come; other frames are passed over.
class StatusListener {
 public:
  bool Take(std::uint8_t byte) {
    if (pos_ == 0 && byte != protocol::STX) return false;
    frame_[pos_++] = byte;
    if (pos_ < protocol::FrameSize) return false;
    pos_ = 0;
    return frame_ == StatusFrame();
  }

 private:
  protocol::CommandFrame frame_{};
  std::size_t pos_ = 0;
};

}  // namespace real_port_test
