#include "app/port_choice.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/serial/com_name.h"

namespace app {
namespace {

constexpr int kHighestComNumber = 16;

std::string Trimmed(const std::string& text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// n of "COMn" for n in 1 ... 16, written without leading zeros; 0 otherwise.
int TypedComNumber(const std::string& typed) {
  const std::string digits = platform::ComPortDigits(Trimmed(typed));
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
  const int n = std::stoi(digits);
  return n <= kHighestComNumber ? n : 0;
}

// A link (the prefix's comN, a by-id name) is shown as the device it points
// to: that is what the operator plugged in.
std::string DeviceShown(const std::string& path) {
  std::error_code error;
  const std::filesystem::path link(path);
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  if (error) return path;
  return target.is_absolute() ? target.string()
                              : (link.parent_path() / target).lexically_normal().string();
}

}  // namespace

std::optional<comm::TComPortNumber> ChosenPort(int itemIndex, const std::string& text) {
  // An item is taken by its position, as the serial component does.
  if (itemIndex >= 0) return static_cast<comm::TComPortNumber>(itemIndex);
  const int n = TypedComNumber(text);
  if (n == 0) return std::nullopt;
  return static_cast<comm::TComPortNumber>(n - 1);
}

std::string PortHint(int itemIndex, const std::string& text) {
  const std::optional<comm::TComPortNumber> port = ChosenPort(itemIndex, text);
  if (!port) return "\"" + text + "\" is not a port: COM1 to COM16";
  const std::string name = "COM" + std::to_string(*port + 1);
  const std::string path = platform::ResolveComDevice(name);
  if (path.empty()) return name + ": no serial device";
  const std::string device = DeviceShown(path);
  // Where the system's own names are COM names, the name says it all.
  return device == name ? name : name + ": " + device;
}

std::string NoPortLine(const std::string& text) {
  return "No port opened: \"" + text + "\" is not a port (COM1 to COM16)";
}

std::optional<int> ChosenBaudIndex(int itemIndex, const std::string& text,
                                   const std::vector<std::string>& items) {
  if (itemIndex >= 0) return itemIndex;
  const std::string typed = Trimmed(text);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == typed) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string NoBaudLine(const std::string& text, const std::vector<std::string>& items) {
  std::string rates;
  for (const std::string& item : items) rates += (rates.empty() ? "" : ", ") + item;
  return "No port opened: \"" + text + "\" is not a baud rate (" + rates + ")";
}

}  // namespace app
