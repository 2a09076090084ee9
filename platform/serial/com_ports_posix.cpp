/*
 * Finds the serial devices under the dev and sys roots, which tests may redirect through the
 * environment. It numbers them from COM1: first the fitted UARTs by ttyS number, then the adapters
 * by their sorted by-id names, then the ttyUSB and ttyACM nodes that no by-id link reached.
 * ComPortMap then lets each comN entry under Prefix()/dosdevices replace or add the entry of that
 * number. The result comes back ordered by number.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/serial.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/serial/com_ports.h"

namespace platform {
namespace {

std::string FromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // An unset or empty variable yields the fallback.
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A missing or unreadable folder gives an empty list. Names come in readdir order, so callers
  // sort.
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a dangling link counts as missing.
  return ::stat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  // Resolves every link in the path. It gives "" when the path or a link target is missing, which
  // callers read as leading nowhere.
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// "ttyS" followed by digits only; the number, or -1.
long NumberAfter(const std::string& name, const std::string& stem) {
  // The stem alone, or the stem followed by any non-digit, gives -1. "ttyS12" with "ttyS" gives
  // 12.
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return -1;
  for (std::size_t i = stem.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  }
  return std::strtol(name.c_str() + stem.size(), nullptr, 10);
}

// A /dev/ttyS node has a UART behind it when the kernel knows the UART's
// type; the nodes of ports that are not fitted report type 0 (unknown).
bool HasUart(const SerialRoots& roots, const std::string& name) {
  std::ifstream type(roots.sys + "/class/tty/" + name + "/type");
  if (type) {
    long value = 0;
    // With a type attribute present, only a readable non-zero number counts as a UART.
    return static_cast<bool>(type >> value) && value != 0;
  }
  // If the sysfs folder exists but has no type file, the node is taken as having no UART, and the
  // device is not opened.
  if (Exists(roots.sys + "/class/tty/" + name)) return false;
#if defined(__linux__)
  // No attribute to read: ask the driver.
  const int fd = ::open((roots.dev + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  serial_struct info{};
  const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return known;
#else
  return false;
#endif
}

// Nodes named stem + number in `folder`, by number.
std::vector<std::string> Numbered(const std::vector<std::string>& names, const std::string& stem) {
  std::vector<std::pair<long, std::string>> found;
  for (const std::string& n : names) {
    const long number = NumberAfter(n, stem);
    if (number >= 0) found.emplace_back(number, n);
  }
  // Pairs sort by number first, so ttyS2 comes before ttyS10, which a plain name sort would
  // reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  out.reserve(found.size());
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

std::string AdapterKind(const std::string& device) {
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
  const std::string base = device.substr(device.rfind('/') + 1);
  return base.rfind("ttyACM", 0) == 0 ? "ACM" : "USB";
}

}  // namespace

SerialRoots SystemSerialRoots() {
  SerialRoots roots;
  roots.dev = FromEnvironment("RM460_TEST_DEV_ROOT", roots.dev);
  roots.sys = FromEnvironment("RM460_TEST_SYS_ROOT", roots.sys);
  roots.lock = FromEnvironment("RM460_TEST_LOCK_DIR", roots.lock);
  return roots;
}

std::vector<SerialDevice> PresentSerialDevices(const SerialRoots& roots) {
  std::vector<SerialDevice> out;
  const std::vector<std::string> nodes = Entries(roots.dev);
  for (const std::string& name : Numbered(nodes, "ttyS")) {
    if (HasUart(roots, name))
      out.push_back({roots.dev + "/" + name, roots.dev + "/" + name, "UART"});
  }

  // Adapters by their stable names, then those that udev gave none.
  std::set<std::string> named;
  const std::string byId = roots.dev + "/serial/by-id";
  std::vector<std::string> ids = Entries(byId);
  // Sorted by-id names give an order that depends on the adapters and not on plug-in order.
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    const std::string device = RealPath(byId + "/" + id);
    if (device.empty()) continue;  // a link left by an adapter that has gone
    // Recording the target stops the same adapter from appearing again under its node name below.
    named.insert(device);
    out.push_back({byId + "/" + id, device, AdapterKind(device)});
  }
  for (const char* stem : {"ttyUSB", "ttyACM"}) {
    for (const std::string& name : Numbered(nodes, stem)) {
      const std::string path = roots.dev + "/" + name;
      const std::string device = RealPath(path);
      // A node is skipped when it, or the node it resolves to, was already reached through a by-id
      // link.
      if (named.count(device.empty() ? path : device) != 0) continue;
      out.push_back({path, path, AdapterKind(path)});
    }
  }
  return out;
}

std::vector<ComPortEntry> ComPortMap(const SerialRoots& roots) {
  std::map<int, ComPortEntry> byNumber;
  const std::vector<SerialDevice> present = PresentSerialDevices(roots);
  for (std::size_t i = 0; i < present.size(); ++i) {
    // COM numbers are positions from 1: the third device present is COM3.
    const int n = static_cast<int>(i) + 1;
    byNumber[n] = {n, present[i].path, present[i].device, present[i].kind};
  }
  const std::string links = Prefix() + "/dosdevices";
  for (const std::string& name : Entries(links)) {
    // Names in dosdevices that are not COM names, such as drive links, give 0 and are skipped.
    const int n = ComPortNumber(name);
    if (n == 0) continue;
    const std::string link = links + "/" + name;
    // A link replaces the device entry of its number. With two devices present and a com2 link,
    // COM2 becomes the link. A dangling link has device "" and prints as a link to nothing
    // present.
    byNumber[n] = {n, link, RealPath(link), "link"};
  }
  std::vector<ComPortEntry> out;
  out.reserve(byNumber.size());
  // The map iterates in ascending key order, so the entries come out by COM number.
  for (auto& [n, entry] : byNumber) out.push_back(entry);
  return out;
}

}  // namespace platform
