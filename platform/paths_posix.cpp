#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/path_overrides.h"
#include "platform/paths.h"
#include "platform/serial/com_name.h"
#include "platform/serial/com_ports.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

std::string Prefix() {
  const char* prefix = std::getenv("RM460_PREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.rm460";
}

std::string ExecutableFolder() {
  if (!FolderOverride().empty()) {
    const std::string& f = FolderOverride();
    return f.back() == '/' ? f : f + "/";
  }
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string ResolveComDevice(const std::string& name) {
  const std::string digits = ComPortDigits(name);
  if (digits.empty()) return name;
  // A link may stand before its device exists (the simulator may be late).
  std::string link = Prefix() + "/dosdevices/com" + digits;  // returned, so not const
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) return link;
  const int number = ComPortNumber(name);
  for (const ComPortEntry& e : ComPortMap(SystemSerialRoots())) {
    if (e.number == number) return e.path;
  }
  return "";
}

namespace {

// A drive path split into its drive letter (lower case) and the rest with
// '/' separators; false for a path without a drive letter.
bool SplitDrivePath(const std::string& path, char* drive, std::string* rest) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return false;
  }
  *drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  // "D://x" and "D:\x" both name x at the root of the drive.
  std::size_t start = 2;
  while (start < path.size() && (path[start] == '/' || path[start] == '\\')) ++start;
  *rest = path.substr(start);
  for (char& c : *rest) {
    if (c == '\\') c = '/';
  }
  return true;
}

std::string DriveLink(char drive) {
  return Prefix() + "/dosdevices/" + drive + ":";
}

}  // namespace

bool ResolvesThroughDriveLink(const std::string& path, const std::string& resolved) {
  char drive = 0;
  std::string rest;
  if (!SplitDrivePath(path, &drive, &rest)) return false;
  if (DriveOverrides().count(drive) != 0) return false;
  return resolved == DriveLink(drive) + "/" + rest;
}

std::string ResolveFilePath(const std::string& path) {
  char drive = 0;
  std::string rest;
  if (!SplitDrivePath(path, &drive, &rest)) return path;
  const auto overridden = DriveOverrides().find(drive);
  if (overridden != DriveOverrides().end()) return overridden->second + "/" + rest;
  const std::string link = DriveLink(drive);
  if (Exists(link)) return link + "/" + rest;
  const std::string folder = Prefix() + "/drive_" + drive;
  MakeFolders(folder);
  return folder + "/" + rest;
}

}  // namespace platform
