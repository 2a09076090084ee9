/*
 * Parses "COMn" names into port numbers and formats the port map as one aligned line per entry,
 * with where its path leads.
 */
#include "platform/com_ports.h"

#include <cctype>
#include <string>
#include <vector>

namespace platform {

int ComPortNumber(const std::string& name) {
  // Four to eight characters: "COM" and one to five digits, so n cannot overflow. "COM0" gives 0,
  // as an invalid name does.
  if (name.size() < 4 || name.size() > 8) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

std::string FormatComPortMap(const std::vector<ComPortEntry>& map) {
  if (map.empty()) return "No serial ports found.\n";
  std::string out;
  for (const ComPortEntry& e : map) {
    std::string line = "COM" + std::to_string(e.number);
    // Pads "COM3" to seven characters so the paths line up: {3, "/dev/ttyS2", "/dev/ttyS2",
    // "UART"} prints "COM3   /dev/ttyS2  (UART)".
    line.resize(7, ' ');
    line += e.path + "  (";
    if (e.source == "link") {
      line += e.device.empty() ? "link to nothing present" : "link to " + e.device;
    } else {
      line += e.source;
      if (e.device != e.path) line += ", " + e.device;
    }
    out += line + ")\n";
  }
  return out;
}

}  // namespace platform
