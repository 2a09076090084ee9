// The serial poll on the Qt loop and a pseudo-terminal: at rest it runs no
// timer, and bytes or a hang-up on the line wake it.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "comm/comm.h"
#include "platform/serial/serial_port_posix.h"
#include "platform/serial/serial_backend.h"
#include "tests/qt/qt_test_app.h"

namespace {

using comm::TComm;

// True only when the variable is set, non-empty and not exactly "0": unset, "" or "0" give false,
// while "1" or "00" give true.
bool PlainPollForced() {
  const char* plain = std::getenv("RM460_PLAIN_POLL");
  return plain != nullptr && *plain != '\0' && std::string(plain) != "0";
}

// Runs the Qt loop until the condition holds or five seconds pass.
bool Within(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Blocks until an event arrives or 50 ms pass, so the deadline is checked at least that often
    // even when nothing happens.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

class QtRestingPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PlainPollForced()) GTEST_SKIP() << "the poll is forced to plain ticking";
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    const std::string path = name;
    // The path is captured by value because `name` is a local buffer that is gone once SetUp
    // returns.
    platform::RegisterDevice("COM5", [path] { return platform::OpenPosixSerialPort(path); });
    comm_ = new TComm(&owner_, {4, 3});
    // A threshold of 1 lets any byte that arrives raise OnReceiveData.
    comm_->SetRThreshold(1);
    comm_->OnReceiveData = [this](toolkit::TObject*) { received_ += comm_->ReadInputData(); };
    comm_->SetPortOpen(true);
    ASSERT_TRUE(comm_->PortOpen()) << comm_->LastOpenError();
  }
  void TearDown() override {
    platform::UnregisterDevice("COM5");
    // The test may already have closed the master and set it to -1.
    if (master_ >= 0) ::close(master_);
  }

  bool Write(const std::string& bytes) {
    // A short write counts as failure, as does -1.
    return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  qt_test::RecordingLoop loop_;
  toolkit::TComponent owner_{nullptr};
  TComm* comm_ = nullptr;
  int master_ = -1;
  std::string received_;
};

TEST_F(QtRestingPollTest, RestsWithoutATimerAndWakesForBytesAndForAHangUp) {
  ASSERT_TRUE(Within([&] { return comm_->PollResting(); }));
  ASSERT_NE(loop_.QtTimerOf(comm_->Timer()), nullptr);
  EXPECT_FALSE(loop_.QtTimerOf(comm_->Timer())->isActive());

  // The frame holds a NUL byte, so the length of 6 is given explicitly.
  ASSERT_TRUE(Write(std::string("\x02\x30\x30\x63\x00\x03", 6)));
  ASSERT_TRUE(Within([&] { return received_.size() == 6; })) << received_.size();
  EXPECT_EQ(received_, std::string("\x02\x30\x30\x63\x00\x03", 6));
  ASSERT_TRUE(Within([&] { return comm_->PollResting(); }));

  // The far side goes away: the resting poll hears the hang-up.
  bool lost = false;
  comm_->OnLineLost = [&](toolkit::TObject*) { lost = true; };
  ::close(master_);
  // Marks the master closed so TearDown does not close it a second time.
  master_ = -1;
  ASSERT_TRUE(Within([&] { return lost; }));
  EXPECT_TRUE(comm_->LineLost());
  // After the hang-up the poll still runs without a timer.
  EXPECT_TRUE(comm_->PollResting());
}

}  // namespace
