// The termios backend under the component, on a stand-in driver whose
// transmit queue takes every write and then does not drain (a real UART
// with CTS held): the component takes the line for stalled as it does for a
// write that does not complete, once, and resumes when the queue drains.
#include <gtest/gtest.h>

#include <string>

#include "comm/comm.h"
#include "platform/serial/serial_port_posix.h"
#include "tests/platform/fake_posix_driver.h"
#include "toolkit/virtual_event_loop.h"

namespace comm_test {
namespace {

using namespace comm;
using namespace platform;

class CommOutputQueueStallTest : public ::testing::Test {
 protected:
  CommOutputQueueStallTest() {
    driver.clock = [this] { return static_cast<std::int64_t>(loop.NowMs()); };
    driver.queueWrites = true;
    RegisterDevice("COM3", [this] {
      return OpenPosixSerialPort("/dev/ttyFAKE0", PosixPortOptions{2000, &driver});
    });
    comm.OnOutputStalled = [this](TObject*) { ++stalled; };
    comm.OnOutputResumed = [this](TObject*) { ++resumed; };
    comm.SetPortOpen(true);
    EXPECT_TRUE(comm.PortOpen()) << comm.LastOpenError();
  }
  ~CommOutputQueueStallTest() override {
    comm.SetPortOpen(false);
    UnregisterDevice("COM3");
  }

  // Declared first: the loop outlives the component.
  toolkit::VirtualEventLoop loop;
  FakePosixDriver driver;
  toolkit::TComponent owner{nullptr};
  TComm& comm = *new TComm(&owner, {2, 4});
  const std::string frame = "0123456789";
  int stalled = 0;
  int resumed = 0;
};

TEST_F(CommOutputQueueStallTest, AQueueThatDrainsEachTimeIsNoStall) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(comm.OutputString(frame));
    loop.RunFor(100);
    driver.outQueue = 0;  // the line sent it
    loop.RunFor(1900);
  }
  EXPECT_EQ(driver.sent.size(), 50u);
  EXPECT_EQ(stalled, 0);
}

TEST_F(CommOutputQueueStallTest, AQueueThatDoesNotDrainIsToldOnceAndWritingResumesByItself) {
  EXPECT_TRUE(comm.OutputString(frame));
  loop.RunFor(1990);
  EXPECT_TRUE(comm.OutputString(frame));  // still within the stall time
  EXPECT_EQ(stalled, 0);
  loop.RunFor(2000);
  const std::uint64_t before = loop.NowMs();
  // The status poll's next frames, byte by byte as they are sent.
  for (int i = 0; i < 3; ++i) {
    for (char c : frame) EXPECT_FALSE(comm.OutputChar(c));
    loop.RunFor(2000);
  }
  EXPECT_EQ(stalled, 1);
  EXPECT_TRUE(comm.OutputStalled());
  EXPECT_EQ(driver.sent.size(), 20u);       // nothing after the first two frames
  EXPECT_EQ(loop.NowMs() - before, 6000u);  // the refusals cost no time

  driver.outQueue = 0;  // CTS comes back and the queue drains
  loop.RunFor(10);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(comm.OutputStalled());
  EXPECT_TRUE(comm.OutputString(frame));
  EXPECT_EQ(driver.sent.size(), 30u);
  EXPECT_EQ(stalled, 1);
}

}  // namespace
}  // namespace comm_test
