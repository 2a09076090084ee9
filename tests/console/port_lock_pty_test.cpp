// The serial programs' lock files on the real termios backend: the console
// runs on the virtual loop with COM2 linked to a pseudo-terminal.
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "comm/comm.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/device_lock.h"
#include "tests/console/console_fixture.h"
#include "tests/support/temp_dir.h"

namespace console_test {
namespace {

// Formats a pid right-aligned in ten characters followed by a newline, the form the tests write
// into a lock and expect to read back. For example, 42 becomes eight spaces, "42", then "\n".
std::string PidText(long pid) {
  char text[32];
  std::snprintf(text, sizeof(text), "%10ld\n", pid);
  return text;
}

class PortLockPtyTest : public ConsoleTest {
 protected:
  // The slave side is closed at once because the console opens the terminal by name through the
  // com2 link. The lock path comes from the system serial roots and that terminal name.
  void SetUp() override {
    ConsoleTest::SetUp();
    char name[256] = {};
    int slave = -1;
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    std::filesystem::create_directories(prefix.path() + "/dosdevices");
    link_ = prefix.path() + "/dosdevices/com2";
    std::filesystem::create_symlink(name, link_);
    const platform::SerialRoots roots = platform::SystemSerialRoots();
    lock_ = roots.lock + "/" + platform::LockFileName(name, roots.dev);
    form->ComboBox1->SetItemIndex(1);  // COM2
  }
  // End runs first so that the console lets go of the port before the lock file and the master
  // side are removed.
  void TearDown() override {
    form->EndBtn->Click();
    std::filesystem::remove(lock_);
    ::close(master_);
    ConsoleTest::TearDown();
  }

  int master_ = -1;
  std::string link_;
  std::string lock_;
};

TEST_F(PortLockPtyTest, APortLockedByALiveProcessIsRefusedAndSaidSo) {
  // The parent process stays alive while the test runs, so its pid stands for another live holder
  // of the port.
  const long other = ::getppid();
  std::ofstream(lock_) << PidText(other);
  form->StartBtn->Click();
  EXPECT_FALSE(app::Comm1->PortOpen());
  EXPECT_EQ(Lines(form->Memo1),
            std::vector<std::string>{"COM2 (" + link_ + ") cannot be opened: " + link_ +
                                     ": in use by process " + std::to_string(other) +
                                     " (lock file " + lock_ + ")"});
  // A refused open leaves the other process's lock content as it was.
  EXPECT_EQ(testing_support::ReadFile(lock_), PidText(other));
}

TEST_F(PortLockPtyTest, TheConsoleHoldsTheLockWhileStartedAndTakesOverAStaleOne) {
  // A child that exits at once and is reaped leaves a pid with no live process behind it, so the
  // lock written next is stale.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  std::ofstream(lock_) << PidText(ended);

  form->StartBtn->Click();
  ASSERT_TRUE(app::Comm1->PortOpen()) << app::Comm1->LastOpenError();
  EXPECT_EQ(testing_support::ReadFile(lock_), PidText(::getpid()));
  EXPECT_TRUE(form->Memo1->Lines().empty());

  form->EndBtn->Click();
  EXPECT_FALSE(std::filesystem::exists(lock_));
}

}  // namespace
}  // namespace console_test
