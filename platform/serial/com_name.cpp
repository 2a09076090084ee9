/*
 * Parses and normalizes port names: it strips the device namespace prefix, takes out a COM name's
 * digits, and upper-cases names into registry keys.
 */
#include "platform/serial/com_name.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string StripDeviceNamespace(const std::string& name) {
  // rfind at position 0 is a starts-with test on the four characters of the namespace prefix.
  return name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
}

std::string ComPortDigits(const std::string& name) {
  // "COM" alone has no digits and gives "". Leading zeros stay: "COM03" gives "03".
  if (name.size() < 4) return "";
  if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
      std::toupper(static_cast<unsigned char>(name[2])) != 'M') {
    return "";
  }
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return "";
  }
  return name.substr(3);
}

std::string NormalizeDeviceName(const std::string& name) {
  std::string n = StripDeviceNamespace(name);
  // Every character is upper-cased, so "\\.\com3" and "COM3" share one key.
  std::transform(n.begin(), n.end(), n.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return n;
}

}  // namespace platform
