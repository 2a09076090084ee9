// The poll that rests while nothing can be observed, and wakes at once when
// the port has something to tell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/comm/comm_fixture.h"

namespace comm_test {
namespace {

using ::testing::ElementsAre;
using namespace comm;
using namespace platform;

// The console's set-up: a data handler that reads, threshold 1, no modem or
// error handler. The first quiet tick puts the poll to rest.
class RestingPollTest : public CommTest {
 protected:
  RestingPollTest() : comm(MakeOpen()) {
    comm.SetRThreshold(1);
    comm.OnReceiveData = [this](TObject*) {
      readAt.push_back(loop.NowMs());
      reads.push_back(comm.ReadInputData());
    };
  }
  void SetUp() override {
    const char* plain = std::getenv("RM460_PLAIN_POLL");
    if (plain != nullptr && *plain != '\0' && std::string(plain) != "0") {
      GTEST_SKIP() << "the poll is forced to plain ticking";
    }
    loop.RunFor(10);
    ASSERT_TRUE(comm.PollResting());
    port->ClearCalls();
  }

  TComm& comm;
  std::vector<std::uint64_t> readAt;
  std::vector<std::string> reads;
};

TEST_F(RestingPollTest, AQuietPortCostsNothingWhileThePollStaysRunning) {
  const std::uint64_t delivered = loop.Deliveries();
  loop.RunFor(60000);
  EXPECT_TRUE(port->Calls().empty());
  EXPECT_EQ(loop.Deliveries(), delivered);
  EXPECT_TRUE(PollRunning(comm));
  EXPECT_TRUE(comm.Timer().Enabled());
  // The grid it would tick on is kept.
  EXPECT_EQ(loop.TimerDue(comm.Timer()), loop.NowMs() + 10);
}

TEST_F(RestingPollTest, BytesRunTheTickWhenTheyBecomeDue) {
  const std::uint64_t t0 = loop.NowMs();
  port->Deliver("\x02\x30\x30", t0 + 37);  // a frame split in two pieces
  port->Deliver("\x63\x03", t0 + 41);
  loop.RunFor(36);
  EXPECT_TRUE(reads.empty());
  loop.RunFor(1);
  EXPECT_THAT(readAt, ElementsAre(t0 + 37));
  // The handler read the queue empty: the poll rests again at once, and the
  // second piece wakes it when it arrives.
  EXPECT_TRUE(comm.PollResting());
  loop.RunFor(100);
  EXPECT_THAT(readAt, ElementsAre(t0 + 37, t0 + 41));
  EXPECT_THAT(reads, ElementsAre("\x02\x30\x30", "\x63\x03"));
  EXPECT_TRUE(comm.PollResting());
  EXPECT_EQ(port->CountCalls("GetCommModemStatus"), 2u);  // one tick per piece
}

TEST_F(RestingPollTest, UnreadBytesKeepThePlainPoll) {
  comm.OnReceiveData = [this](TObject*) { readAt.push_back(loop.NowMs()); };
  port->Deliver("\x06", loop.NowMs() + 5);
  loop.RunFor(100);
  EXPECT_EQ(readAt.size(), 10u);  // at the wake and every tick after it
  EXPECT_FALSE(comm.PollResting());
  comm.SetInDataCount(0);
  loop.RunFor(10);
  EXPECT_TRUE(comm.PollResting());
}

struct Listener {
  const char* name;
  std::function<void(TComm&, std::vector<DWORD>&)> assign;
  std::function<void(TComm&)> remove;
};

class RestingPollListenerTest : public RestingPollTest,
                                public ::testing::WithParamInterface<Listener> {};

TEST_P(RestingPollListenerTest, AssigningAHandlerBringsThePlainPollBack) {
  std::vector<DWORD> events;
  GetParam().assign(comm, events);
  EXPECT_FALSE(comm.PollResting());
  port->SetModemStatus(MS_DSR_ON | MS_CTS_ON);
  loop.RunFor(100);
  EXPECT_EQ(port->CountCalls("ClearCommError"), 10u);
  port->RaiseErrors(CE_FRAME);
  loop.RunFor(10);
  EXPECT_FALSE(events.empty());

  GetParam().remove(comm);
  loop.RunFor(10);
  EXPECT_TRUE(comm.PollResting());
  port->ClearCalls();
  loop.RunFor(1000);
  EXPECT_TRUE(port->Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Handlers, RestingPollListenerTest,
                         ::testing::Values(Listener{
                                               "ModemStateChange",
                                               [](TComm& c, std::vector<DWORD>& ev) {
                                                 c.OnModemStateChange = [&ev](TObject*, DWORD m) {
                                                   ev.push_back(m);
                                                 };
                                               },
                                               [](TComm& c) { c.OnModemStateChange = nullptr; }},
                                           Listener{"ReceiveError",
                                                    [](TComm& c, std::vector<DWORD>& ev) {
                                                      c.OnReceiveError = [&ev](TObject*, DWORD m) {
                                                        ev.push_back(m);
                                                      };
                                                    },
                                                    [](TComm& c) { c.OnReceiveError = nullptr; }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestingPollTest, ModemLinesAndErrorsAreReadFreshWhileResting) {
  port->SetModemStatus(MS_DSR_ON | MS_CTS_ON);
  EXPECT_EQ(comm.ReadCommEvent(), 0x0018u);
  EXPECT_TRUE(comm.ReadDSRHolding());
  EXPECT_TRUE(comm.ReadCTSHolding());
  EXPECT_FALSE(comm.ReadCDHolding());
  port->SetModemStatus(MS_CTS_ON | MS_RING_ON);
  EXPECT_FALSE(comm.ReadDSRHolding());
  EXPECT_TRUE(comm.ReadRIHolding());
  EXPECT_EQ(comm.ReadCommEvent(), EV_CTS | EV_RING);

  // An error raised wakes the poll; read before the wake runs, it is there.
  port->RaiseErrors(CE_OVERRUN);
  EXPECT_EQ(comm.ReadCommError(), CE_OVERRUN);
  loop.RunFor(20);
  EXPECT_EQ(comm.ReadCommError(), 0u);
  EXPECT_TRUE(comm.PollResting());
}

TEST_F(RestingPollTest, ALostDeviceIsNoticedAtOnceAndThenCostsNothing) {
  int lost = 0;
  comm.OnLineLost = [&](TObject*) { ++lost; };
  loop.RunFor(123);
  port->Vanish();
  loop.RunFor(0);
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(comm.LineLost());
  port->ClearCalls();
  loop.RunFor(10000);
  EXPECT_TRUE(port->Calls().empty());
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(PollRunning(comm));
}

TEST_F(RestingPollTest, ClosingForgetsTheWakeAndReopeningWatchesAgain) {
  comm.CloseComm();
  EXPECT_FALSE(port->WakeArmed());
  port->Deliver("\x06", loop.NowMs() + 5);
  loop.RunFor(100);
  EXPECT_TRUE(reads.empty());

  comm.OpenComm();  // purges the line, as every open does
  ASSERT_TRUE(comm.PortOpen());
  loop.RunFor(10);
  EXPECT_TRUE(comm.PollResting());
  port->Deliver("\x15", loop.NowMs() + 3);
  loop.RunFor(3);
  EXPECT_THAT(reads, ElementsAre("\x15"));
}

}  // namespace
}  // namespace comm_test
