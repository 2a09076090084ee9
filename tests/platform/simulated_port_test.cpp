// The simulated port where it must behave as a real line and the contract
// checks (tests/real_port) cannot show it: bytes still on their way, a handle
// used after its close, and a call record that stays bounded.
#include "platform/serial/simulated_port.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial/comm_api_names.h"

namespace platform {
namespace {

class SimulatedPortTest : public ::testing::Test {
 protected:
  SimulatedPortTest() : previous_(InstallClock({[this] { return nowMs_; }, nullptr, nullptr})) {}
  ~SimulatedPortTest() override { InstallClock(previous_); }

  std::uint64_t nowMs_ = 1000;
  ClockHooks previous_;
  std::shared_ptr<SimulatedPort> port_ = SimulatedPort::Create();
};

TEST_F(SimulatedPortTest, APurgeDropsWhatArrivedAndKeepsWhatIsOnItsWay) {
  std::unique_ptr<SerialBackend> h = port_->Open();
  port_->Deliver("old", 1000);
  port_->Deliver("new", 1020);
  ASSERT_TRUE(h->Purge(PURGE_RXCLEAR));
  EXPECT_EQ(port_->ReadableCount(), 0u);
  EXPECT_EQ(port_->PendingCount(), 3u);

  nowMs_ = 1020;
  char buffer[8] = {};
  DWORD got = 0;
  ASSERT_TRUE(h->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "new");
}

TEST_F(SimulatedPortTest, AClosedHandleIsRefusedAndLeavesTheNextOpenerAlone) {
  std::unique_ptr<SerialBackend> first = port_->Open();
  first->Close();
  std::unique_ptr<SerialBackend> second = port_->Open();
  ASSERT_TRUE(second);

  DWORD errors = 0;
  COMSTAT stat;
  EXPECT_FALSE(first->ClearError(errors, stat));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Closing the stale handle again, or dropping it, does not release the
  // port that the second opener holds.
  first->Close();
  first.reset();
  EXPECT_TRUE(port_->IsOpen());
  EXPECT_TRUE(second->ClearError(errors, stat));

  // A handle dropped without a close releases the port, as a real one does.
  second.reset();
  EXPECT_FALSE(port_->IsOpen());
}

TEST_F(SimulatedPortTest, TheCallRecordKeepsTheLatestCalls) {
  port_->SetCallLimit(3);
  std::unique_ptr<SerialBackend> h = port_->Open();
  for (DWORD n : {1u, 2u, 3u, 4u}) {
    DWORD got = 0;
    char byte = 0;
    ASSERT_TRUE(h->Read(&byte, n, got));
  }
  ASSERT_EQ(port_->Calls().size(), 3u);
  EXPECT_EQ(port_->Calls().front().args, std::vector<DWORD>{2u});
  EXPECT_EQ(port_->Calls().back().args, std::vector<DWORD>{4u});
  EXPECT_EQ(port_->DroppedCalls(), 2u);  // the open and the first read
  port_->ClearCalls();
  EXPECT_EQ(port_->DroppedCalls(), 0u);
}

// The benchmark's port keeps no record; the line must not notice.
TEST_F(SimulatedPortTest, APortThatKeepsNoCallsStillCarriesTheLineInOrder) {
  port_->SetCallLimit(0);
  std::unique_ptr<SerialBackend> h = port_->Open();
  port_->Deliver("late", 1020);
  port_->Deliver("early", 1010);  // goes before the bytes due later
  port_->Deliver("last", 1020);   // and these after everything due by then
  nowMs_ = 1015;
  EXPECT_EQ(port_->ReadableCount(), 5u);

  nowMs_ = 1020;
  DWORD errors = 0;
  COMSTAT stat;
  ASSERT_TRUE(h->ClearError(errors, stat));
  EXPECT_EQ(stat.cbInQue, 13u);
  char buffer[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(h->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "earlylatelast");
  EXPECT_TRUE(port_->Calls().empty());
  EXPECT_EQ(port_->DroppedCalls(), 3u);  // the open, the error check and the read
}

}  // namespace
}  // namespace platform
