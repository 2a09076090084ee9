/*
 * Builds the 10-byte frame and formats bytes as hexadecimal text for display. MakeFrame fills
 * bytes 0 to 7 first, so FrameChecksum can sum them and fill byte 8.
 */
#include "protocol/frame.h"

namespace protocol {

std::uint8_t FrameChecksum(const CommandFrame& frame) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum % 256);
}

CommandFrame MakeFrame(std::uint8_t id10, std::uint8_t id1, std::string_view field) {
  CommandFrame f{};
  f[0] = STX;
  f[1] = id10;
  f[2] = id1;
  for (std::size_t i = 0; i < 5; ++i) {
    // A field shorter than five characters is padded with '0' at its end, and characters past the
    // fifth are ignored.
    f[3 + i] = i < field.size() ? static_cast<std::uint8_t>(field[i]) : '0';
  }
  f[8] = FrameChecksum(f);
  f[9] = ETX;
  return f;
}

std::string HexLine(const std::uint8_t* bytes, std::size_t count, std::string_view prefix) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string line(prefix.size() + count * 3, ' ');
  prefix.copy(line.data(), prefix.size());
  char* out = line.data() + prefix.size();
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = digits[bytes[i] >> 4];
    out[3 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return line;
}

std::string HexLine(const CommandFrame& frame, std::string_view prefix) {
  return HexLine(frame.data(), frame.size(), prefix);
}

}  // namespace protocol
