/*
 * Tests the serial-port lock files: how a lock name is derived from a device path, when Take
 * claims an existing lock or refuses it by whether the recorded process is alive, how Release
 * spares a lock another process rewrote, and how opening a COM port through CreateFileA takes and
 * drops the lock. The single-lock tests work in a plain temporary folder, while the LockedOpen
 * fixture uses FakeMachine to point the device and lock roots at one. PidText and EndedProcess
 * supply lock contents: a padded process ID and the ID of a child already reaped.
 */
#include "platform/serial/device_lock.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/serial/comm_api_names.h"
#include "tests/platform/fake_machine.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::FakeMachine;
using testing_support::ReadFile;

// Pads the ID to ten right-aligned characters plus a newline, so 1234 gives six spaces, 1234 and a
// newline; a lock this process takes must hold exactly this text.
std::string PidText(long pid) {
  char text[32];
  std::snprintf(text, sizeof(text), "%10ld\n", pid);
  return text;
}

// The ID of a process that has ended.
long EndedProcess() {
  // The child exits at once and waitpid reaps it before its ID is returned, so the ID names no
  // running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(DeviceLock, LockFilesAreNamedAfterTheDevice) {
  FakeMachine machine;
  machine.Node("ttyUSB0");
  machine.ById("usb-FTDI_FT232R_A12345-if00-port0", "ttyUSB0");
  std::filesystem::create_directories(machine.Dev() + "/pts");
  machine.Node("pts/3");
  const std::string dev = machine.Dev();

  // A device reached through a by-id link resolves to its node, so both names share one lock.
  EXPECT_EQ(LockFileName(dev + "/ttyUSB0", dev), "LCK..ttyUSB0");
  // The lock of the device, whichever name reached it.
  EXPECT_EQ(LockFileName(dev + "/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0", dev),
            "LCK..ttyUSB0");
  // A path below the device root keeps its subfolders, with each slash turned into an underscore,
  // so pts/3 becomes LCK..pts_3.
  EXPECT_EQ(LockFileName(dev + "/pts/3", dev), "LCK..pts_3");
  // A path that does not exist, or one outside the device root, still yields a name from its last
  // component.
  EXPECT_EQ(LockFileName("/nonexistent/dev/ttyS4", "/nonexistent/dev"), "LCK..ttyS4");
  EXPECT_EQ(LockFileName("/elsewhere/ttyX", dev), "LCK..ttyX");
}

TEST(DeviceLock, ALiveOwnerKeepsItAndAStaleLockIsTakenOver) {
  struct Case {
    const char* what;
    std::string before;  // the lock file's content; "-" for no file
    bool taken;
  };
  // The parent's ID stands for a live process other than this one.
  const long live = ::getppid();
  const Case cases[] = {
      {"no lock", "-", true},
      {"a live process", PidText(live), false},
      {"a live process, plain digits", std::to_string(live), false},
      {"an ended process", PidText(EndedProcess()), true},
      {"no process ID", "\n", true},
      {"garbage", "modem\n", true},
      {"an empty file", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir dir;
    const std::string path = dir.File("LCK..ttyUSB0");
    // For "-" nothing is written, so no file exists, while the empty-string case still creates an
    // empty file.
    if (c.before != "-") std::ofstream(path) << c.before;
    {
      DeviceLock lock;
      // Every case except a lock naming the live parent ends in a take: a dead ID, no ID, text
      // that is not a number, and an empty file all count as stale.
      EXPECT_EQ(lock.Take(dir.path(), "LCK..ttyUSB0"), c.taken);
      EXPECT_EQ(lock.Held(), c.taken);
      if (c.taken) {
        EXPECT_EQ(ReadFile(path), PidText(::getpid()));
        EXPECT_EQ(lock.Refusal(), "");
      } else {
        // A refused Take leaves the other owner's file byte for byte, and Refusal names that
        // owner's ID and the lock path.
        EXPECT_EQ(ReadFile(path), c.before);
        EXPECT_EQ(lock.Refusal(),
                  "in use by process " + std::to_string(live) + " (lock file " + path + ")");
      }
    }
    // Gone with the lock that took it; another's lock stays.
    EXPECT_EQ(std::filesystem::exists(path), !c.taken);
    // No helper file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.taken ? 0 : 1);
  }
}

TEST(DeviceLock, ALockTakenOverByAnotherIsNotRemoved) {
  const testing_support::TempDir dir;
  DeviceLock lock;
  ASSERT_TRUE(lock.Take(dir.path(), "LCK..ttyS0"));
  // Rewriting the file with a live parent's ID stands for another process taking the lock over;
  // Release must leave that content alone.
  std::ofstream(dir.File("LCK..ttyS0")) << PidText(::getppid());
  lock.Release();
  EXPECT_EQ(ReadFile(dir.File("LCK..ttyS0")), PidText(::getppid()));
}

TEST(DeviceLock, WithoutALockFolderThePortGoesUnlocked) {
  DeviceLock lock;
  // A missing lock folder is not a refusal: Take returns true while Held stays false, so the port
  // opens with no lock.
  EXPECT_TRUE(lock.Take("/nonexistent/run/lock", "LCK..ttyS0"));
  EXPECT_FALSE(lock.Held());
}

// The real open path: COM7 is linked to a pseudo-terminal.
class LockedOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    int slave = -1;
    // The slave end is closed at once; the master stays open until TearDown so that the pty stays
    // available under its name.
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const std::string dos = Prefix() + "/dosdevices";
    std::filesystem::create_directories(dos);
    link_ = dos + "/com7";
    // The link in dosdevices makes COM7 resolve to the pty.
    std::filesystem::create_symlink(name, link_);
    // The pty lies outside FakeMachine's device root, so its lock name follows the rule for paths
    // elsewhere checked above.
    lockPath_ = machine_.LockDir() + "/" + LockFileName(name, machine_.Dev());
  }
  void TearDown() override {
    std::filesystem::remove(link_);
    ::close(master_);
  }
  static HANDLE Open() {
    return CreateFileA("COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  FakeMachine machine_;
  int master_ = -1;
  std::string link_;
  std::string lockPath_;
};

TEST_F(LockedOpen, ThePortHoldsItsLockWhileOpen) {
  const HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << LastErrorText();
  // While the handle is open, the lock file holds this process's padded ID, and closing the handle
  // removes it.
  EXPECT_EQ(ReadFile(lockPath_), PidText(::getpid()));
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(lockPath_));
}

TEST_F(LockedOpen, APortLockedByALiveProcessIsRefused) {
  // A lock naming a live process makes the open fail with access denied, and the error text starts
  // with the link's path.
  std::ofstream(lockPath_) << PidText(::getppid());
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(LastErrorText(), link_ + ": in use by process " + std::to_string(::getppid()) +
                                 " (lock file " + lockPath_ + ")");
  // The refused open leaves the other owner's lock as it found it.
  EXPECT_EQ(ReadFile(lockPath_), PidText(::getppid()));

  // Once that process has let go, the port opens.
  std::filesystem::remove(lockPath_);
  const HANDLE h = Open();
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << LastErrorText();
  CloseHandle(h);
}

TEST_F(LockedOpen, AFailedOpenLeavesNoLock) {
  // The link leads to a device that is not there.
  std::filesystem::remove(link_);
  // The link now leads to a node that does not exist, so the open fails with file-not-found.
  std::filesystem::create_symlink(machine_.Dev() + "/ttyUSB9", link_);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Whatever happened before the failure, no lock file is left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(machine_.LockDir()));
}

TEST_F(LockedOpen, NoDeviceForTheNumberIsSaidSo) {
  // COM9 has no link in dosdevices, so the open fails with file-not-found and its text points to a
  // way to list the ports.
  EXPECT_EQ(
      CreateFileA("COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LastErrorText(), "no serial device is COM9 (rm460-console --list-ports lists them)");
}

}  // namespace
}  // namespace platform
