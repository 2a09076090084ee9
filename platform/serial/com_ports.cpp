/*
 * Turns COM names into port numbers through ComPortDigits and formats the port map as one aligned
 * line per entry.
 */
#include "platform/serial/com_ports.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/serial/com_name.h"

namespace platform {

int ComPortNumber(const std::string& name) {
  const std::string digits = ComPortDigits(name);
  // More digits than any port number has would overflow.
  if (digits.empty() || digits.size() > 6) return 0;
  // Six digits always fit an int. Leading zeros read as decimal, so "COM007" gives 7, and "COM0"
  // gives 0, as a non-COM name does.
  return std::stoi(digits);
}

std::string FormatComPortMap(const std::vector<ComPortEntry>& map) {
  if (map.empty()) return "No serial ports found.\n";
  std::string out;
  for (const ComPortEntry& e : map) {
    std::string line = "COM" + std::to_string(e.number);
    // Pads to seven characters so that each path starts in the same column.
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
