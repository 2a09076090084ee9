// The exchanges the far side of a test line knows: a Status frame for device
// 00 and the status reply it gets ("r000", ready); and a hold frame, which the
// peer acknowledges with an ACK and then stops reading for the tenths of a
// second it names, as a device whose input stalls, and then sends a second ACK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

inline protocol::CommandFrame HoldFrame(int tenths) {
  const std::string field = "H" + std::to_string(10000 + tenths).substr(1);
  return protocol::MakeFrame('0', '0', field);
}

// The tenths of a second a hold frame names, or -1 for another frame.
inline int HoldTenths(const protocol::CommandFrame& f) {
  if (f[3] != 'H') return -1;
  int tenths = 0;
  for (int i = 4; i < 8; ++i) {
    if (f[i] < '0' || f[i] > '9') return -1;
    tenths = tenths * 10 + (f[i] - '0');
  }
  return HoldFrame(tenths) == f ? tenths : -1;
}

// Reads the near side's bytes a frame at a time, from each STX on.
class FrameListener {
 public:
  // True when `byte` completes a frame, which Frame() then holds.
  bool Take(std::uint8_t byte) {
    if (pos_ == 0 && byte != protocol::STX) return false;
    frame_[pos_++] = byte;
    if (pos_ < protocol::FrameSize) return false;
    pos_ = 0;
    return true;
  }
  const protocol::CommandFrame& Frame() const { return frame_; }

 private:
  protocol::CommandFrame frame_{};
  std::size_t pos_ = 0;
};

}  // namespace real_port_test
