// A machine's /dev, /sys and /run/lock built in a temporary folder, with the
// test roots pointed at it for the life of the object.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class FakeMachine {
 public:
  FakeMachine() {
    for (const char* root : {"dev", "sys/class/tty", "run/lock"}) {
      std::filesystem::create_directories(folder_.File(root));
    }
    Swap("RM460_TEST_DEV_ROOT", Dev(), oldDev_);
    Swap("RM460_TEST_SYS_ROOT", folder_.File("sys"), oldSys_);
    Swap("RM460_TEST_LOCK_DIR", LockDir(), oldLock_);
  }
  ~FakeMachine() {
    SetEnvironment("RM460_TEST_DEV_ROOT", oldDev_);
    SetEnvironment("RM460_TEST_SYS_ROOT", oldSys_);
    SetEnvironment("RM460_TEST_LOCK_DIR", oldLock_);
  }
  FakeMachine(const FakeMachine&) = delete;
  FakeMachine& operator=(const FakeMachine&) = delete;

  std::string Dev() const { return folder_.File("dev"); }
  std::string LockDir() const { return folder_.File("run/lock"); }

  // A /dev/ttyS node whose UART has the kernel's type number (0: none).
  void Uart(const std::string& name, int type) {
    Node(name);
    std::filesystem::create_directories(folder_.File("sys/class/tty/" + name));
    std::ofstream(folder_.File("sys/class/tty/" + name + "/type")) << type << "\n";
  }
  // A device node with nothing in sysfs.
  void Node(const std::string& name) { std::ofstream(Dev() + "/" + name).flush(); }
  // /dev/serial/by-id/<id> -> ../../<target>, as udev makes it.
  void ById(const std::string& id, const std::string& target) {
    std::filesystem::create_directories(Dev() + "/serial/by-id");
    std::filesystem::create_symlink("../../" + target, Dev() + "/serial/by-id/" + id);
  }

 private:
  static void Swap(const char* name, const std::string& value, std::string& old) {
    old = Environment(name);
    SetEnvironment(name, value);
  }

  TempDir folder_;
  std::string oldDev_, oldSys_, oldLock_;
};

}  // namespace testing_support
