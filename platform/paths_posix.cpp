#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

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

namespace {

// The prefix as its two pieces: $RM460_PREFIX and "", or $HOME and "/.rm460".
struct PrefixPieces {
  std::string_view base;
  std::string_view tail;
};

PrefixPieces PrefixAsPieces() {
  const char* prefix = std::getenv("RM460_PREFIX");
  if (prefix != nullptr && *prefix != '\0') return {prefix, {}};
  const char* home = std::getenv("HOME");
  return {home != nullptr ? home : "", "/.rm460"};
}

// Takes `head` off the front of `text`; false, and text as it was, when text
// does not begin with it.
bool TakeFront(std::string_view& text, std::string_view head) {
  if (text.substr(0, head.size()) != head) return false;
  text.remove_prefix(head.size());
  return true;
}

}  // namespace

std::string Prefix() {
  const PrefixPieces pieces = PrefixAsPieces();
  std::string prefix(pieces.base);
  prefix += pieces.tail;
  return prefix;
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

// A drive path split into its drive letter (lower case) and what follows
// the drive, its separators as written; false for a path without a drive
// letter.
bool SplitDrivePath(std::string_view path, char* drive, std::string_view* rest) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return false;
  }
  *drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  // "D://x" and "D:\x" both name x at the root of the drive.
  std::size_t start = 2;
  while (start < path.size() && (path[start] == '/' || path[start] == '\\')) ++start;
  *rest = path.substr(start);
  return true;
}

char Slashed(char c) {
  return c == '\\' ? '/' : c;
}

// The rest of a drive path with '/' separators.
std::string Slashed(std::string_view rest) {
  std::string slashed(rest);
  for (char& c : slashed) c = Slashed(c);
  return slashed;
}

std::string DriveLink(char drive) {
  return Prefix() + "/dosdevices/" + drive + ":";
}

}  // namespace

bool ResolvesThroughDriveLink(const std::string& path, const std::string& resolved) {
  // Compared piece by piece with what ResolveFilePath builds through the
  // link, without building it: this runs for every status line.
  char drive = 0;
  std::string_view rest;
  if (!SplitDrivePath(path, &drive, &rest)) return false;
  if (DriveOverrides().count(drive) != 0) return false;
  const PrefixPieces prefix = PrefixAsPieces();
  const char driveFolder[] = {drive, ':', '/'};
  std::string_view left = resolved;
  if (!TakeFront(left, prefix.base) || !TakeFront(left, prefix.tail) ||
      !TakeFront(left, "/dosdevices/") || !TakeFront(left, {driveFolder, sizeof driveFolder}) ||
      left.size() != rest.size()) {
    return false;
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (left[i] != Slashed(rest[i])) return false;
  }
  return true;
}

std::string ResolveFilePath(const std::string& path) {
  char drive = 0;
  std::string_view drivePath;
  if (!SplitDrivePath(path, &drive, &drivePath)) return path;
  const std::string rest = Slashed(drivePath);
  const auto overridden = DriveOverrides().find(drive);
  if (overridden != DriveOverrides().end()) return overridden->second + "/" + rest;
  const std::string link = DriveLink(drive);
  if (Exists(link)) return link + "/" + rest;
  const std::string folder = Prefix() + "/drive_" + drive;
  MakeFolders(folder);
  return folder + "/" + rest;
}

}  // namespace platform
