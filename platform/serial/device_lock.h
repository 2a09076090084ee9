// The lock files that Linux serial programs (terminal programs, modem
// managers, other consoles) use to keep off each other's ports:
// <lock dir>/LCK..ttyUSB0 holding the owner's process ID in ASCII.
#pragma once

#include <string>

namespace platform {

// "LCK..ttyUSB0" for the device a path leads to (links followed); a device
// in a folder below /dev gets its folder too, with '_' for '/'
// ("LCK..pts_3"). `devRoot` is where device nodes live ("/dev").
std::string LockFileName(const std::string& path, const std::string& devRoot);

// Holds the lock of one device while it lives.
class DeviceLock {
 public:
  DeviceLock() = default;
  ~DeviceLock() { Release(); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;

  // Takes the lock file `name` in `lockDir` for this process. A lock left by a
  // process that no longer runs (or one that does not hold a process ID) is
  // taken over. False, with the reason in Refusal(), while a live process
  // holds it. Where the folder cannot hold lock files (missing, not
  // writable) the port goes unlocked: true, and Held() is false.
  bool Take(const std::string& lockDir, const std::string& name);
  // Removes the lock file, if it still holds this process's ID.
  void Release();

  bool Held() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  const std::string& Refusal() const { return refusal_; }

 private:
  std::string path_;
  std::string refusal_;
};

}  // namespace platform
