#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/serial/device_lock.h"

namespace platform {
namespace {

// The process ID a lock file holds, or 0 when it holds none.
long LockOwner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t n = ::read(fd, text, sizeof(text) - 1);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return 0;
  return pid;
}

// A process runs under that ID (perhaps another user's).
bool Runs(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Writes our ID, in the ten-column form of the serial programs, into a new
// file beside the lock, to be linked into place whole.
bool WriteOwnFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char text[32];
  const int n = std::snprintf(text, sizeof(text), "%10ld\n", static_cast<long>(::getpid()));
  const bool ok = ::write(fd, text, static_cast<std::size_t>(n)) == n;
  ::close(fd);
  // The lock directory's mode limits who may lock; the file itself is for all
  // to read.
  ::chmod(path.c_str(), 0644);
  return ok;
}

}  // namespace

std::string LockFileName(const std::string& path, const std::string& devRoot) {
  char real[PATH_MAX];
  std::string device = ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  std::string root = devRoot;
  if (::realpath(devRoot.c_str(), real) != nullptr) root = real;
  std::string rest;
  if (!root.empty() && device.rfind(root + "/", 0) == 0) {
    rest = device.substr(root.size() + 1);
  } else if (device.rfind("/dev/", 0) == 0) {
    rest = device.substr(5);
  } else {
    rest = device.substr(device.rfind('/') + 1);
  }
  for (char& c : rest) {
    if (c == '/') c = '_';
  }
  return "LCK.." + rest;
}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::exchange(other.path_, {})), refusal_(std::move(other.refusal_)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
    refusal_ = std::move(other.refusal_);
  }
  return *this;
}

bool DeviceLock::Take(const std::string& lockDir, const std::string& name) {
  Release();
  refusal_.clear();
  const std::string lock = lockDir + "/" + name;
  const std::string own = lockDir + "/LTMP." + std::to_string(::getpid()) + "." + name;
  ::unlink(own.c_str());
  if (!WriteOwnFile(own)) {
    ::unlink(own.c_str());
    // Nowhere to keep lock files: nothing to honour either.
    return true;
  }
  // Linking the whole file into place cannot leave a half-written lock, and
  // of two programs that try at once only one succeeds. A stale lock is
  // removed and the link tried once more.
  bool taken = false;
  for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
    if (::link(own.c_str(), lock.c_str()) == 0) {
      taken = true;
      break;
    }
    if (errno != EEXIST) break;
    const long owner = LockOwner(lock);
    if (owner != 0 && Runs(owner)) {
      refusal_ = "in use by process " + std::to_string(owner) + " (lock file " + lock + ")";
      ::unlink(own.c_str());
      return false;
    }
    ::unlink(lock.c_str());
  }
  ::unlink(own.c_str());
  if (taken) path_ = lock;
  return true;
}

void DeviceLock::Release() {
  if (path_.empty()) return;
  if (LockOwner(path_) == static_cast<long>(::getpid())) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace platform
