// The 10 ms poll, its events, and the reads of the receive queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/comm/comm_fixture.h"

namespace comm_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace comm;
using namespace platform;

// The data handler counts events and, unless readInHandler is cleared, reads the whole queue each
// time; modem and error masks are recorded in the order they are raised.
class CommReceiveTest : public CommTest {
 protected:
  CommReceiveTest() : comm(MakeOpen()) {
    comm.OnReceiveData = [this](TObject* sender) {
      EXPECT_EQ(sender, &comm);
      ++dataEvents;
      if (readInHandler) reads.push_back(comm.ReadInputData());
    };
    comm.OnModemStateChange = [this](TObject*, DWORD mask) { modemEvents.push_back(mask); };
    comm.OnReceiveError = [this](TObject*, DWORD mask) { errorEvents.push_back(mask); };
  }

  TComm& comm;
  int dataEvents = 0;
  // Cleared by a test to leave bytes queued, so the threshold stays met on every tick.
  bool readInHandler = true;
  std::vector<std::string> reads;
  std::vector<DWORD> modemEvents;
  std::vector<DWORD> errorEvents;
};

// No threshold is set here, so no tick raises the data event, nothing reads the queue, and all 50
// bytes stay readable.
TEST_F(CommReceiveTest, ZeroThresholdNeverRaisesReceiveData) {
  port->Deliver(Bytes(50));
  loop.RunFor(100);
  EXPECT_EQ(dataEvents, 0);
  EXPECT_EQ(port->ReadableCount(), 50u);
}

// The bytes become readable 25 and 42 ms into the test; ticks fall every 10 ms, so the tick at 30
// reads the first three bytes and the tick at 50 reads the last one.
TEST_F(CommReceiveTest, TickDeliversEveryQueuedByteToTheHandler) {
  comm.SetRThreshold(1);
  port->Deliver("\x06\x15\x02", 25);
  port->Deliver("\x03", 42);

  loop.RunFor(20);
  EXPECT_EQ(dataEvents, 0);
  loop.RunFor(10);
  EXPECT_EQ(dataEvents, 1);
  EXPECT_THAT(reads, ElementsAre("\x06\x15\x02"));
  loop.RunFor(20);
  EXPECT_THAT(reads, ElementsAre("\x06\x15\x02", "\x03"));
  EXPECT_EQ(dataEvents, 2);
}

// Two bytes stay below threshold 3 for three ticks; after the third byte arrives, each of the next
// five ticks raises the event again because no one reads, giving 5 events in 50 ms.
TEST_F(CommReceiveTest, UnreadBytesRaiseReceiveDataEveryTick) {
  readInHandler = false;
  comm.SetRThreshold(3);
  port->Deliver(Bytes(2));
  loop.RunFor(30);
  EXPECT_EQ(dataEvents, 0);
  port->Deliver(Bytes(1));
  loop.RunFor(50);
  EXPECT_EQ(dataEvents, 5);
}

TEST_F(CommReceiveTest, EachTickPollsOnceAndStopsWhenClosed) {
  loop.RunFor(10);
  // One ClearCommError and one GetCommModemStatus per tick, in that order.
  EXPECT_THAT(CallNames(), ElementsAre("ClearCommError", "GetCommModemStatus"));
  comm.SetPortOpen(false);
  port->ClearCalls();
  loop.RunFor(100);
  EXPECT_TRUE(port->Calls().empty());
}

// The handler closes the port inside the tick, so the tick stops after ClearCommError and
// CloseHandle and never asks for the modem status, even with CTS set.
TEST_F(CommReceiveTest, HandlerClosingThePortEndsTheTicksPolling) {
  comm.SetRThreshold(1);
  comm.OnReceiveData = [this](TObject*) { comm.SetPortOpen(false); };
  port->SetModemStatus(MS_CTS_ON);
  port->Deliver("x");
  loop.RunFor(10);
  EXPECT_THAT(CallNames(), ElementsAre("ClearCommError", "CloseHandle"));
  EXPECT_FALSE(comm.PortOpen());
}

// The event is raised on every tick while a line is held, not only on change: DSR and CTS give
// EV_DSR 0x10 | EV_CTS 0x08 = 0x18 three times. With all lines down no event is raised, so the
// count stays at 4.
TEST_F(CommReceiveTest, ModemLinesAreReportedEveryTickUntilTheyChange) {
  port->SetModemStatus(MS_DSR_ON | MS_CTS_ON);
  loop.RunFor(30);
  EXPECT_THAT(modemEvents, ElementsAre(0x0018u, 0x0018u, 0x0018u));
  EXPECT_TRUE(comm.ReadDSRHolding());
  EXPECT_TRUE(comm.ReadCTSHolding());
  EXPECT_FALSE(comm.ReadCDHolding());
  EXPECT_FALSE(comm.ReadRIHolding());

  port->SetModemStatus(MS_CTS_ON);
  loop.RunFor(10);
  EXPECT_EQ(modemEvents.back(), 0x0008u);
  EXPECT_EQ(comm.ReadCommEvent(), 0x0008u);
  EXPECT_FALSE(comm.ReadDSRHolding());

  port->SetModemStatus(0);
  loop.RunFor(30);
  EXPECT_EQ(comm.ReadCommEvent(), 0u);
  EXPECT_EQ(modemEvents.size(), 4u);
}

// Each MS_ bit maps to its EV_ bit; all four together give 0x20 + 0x10 + 0x100 + 0x08 = 0x138.
TEST_F(CommReceiveTest, EachModemLineHasItsEventBit) {
  struct Line {
    DWORD status;
    DWORD event;
    bool (TComm::*holding)() const;
  };
  const Line lines[] = {{MS_RLSD_ON, EV_RLSD, &TComm::ReadCDHolding},
                        {MS_DSR_ON, EV_DSR, &TComm::ReadDSRHolding},
                        {MS_RING_ON, EV_RING, &TComm::ReadRIHolding},
                        {MS_CTS_ON, EV_CTS, &TComm::ReadCTSHolding}};
  for (const Line& line : lines) {
    port->SetModemStatus(line.status);
    loop.RunFor(10);
    EXPECT_EQ(comm.ReadCommEvent(), line.event) << std::hex << line.status;
    EXPECT_TRUE((comm.*line.holding)());
  }
  port->SetModemStatus(MS_RLSD_ON | MS_DSR_ON | MS_RING_ON | MS_CTS_ON);
  loop.RunFor(10);
  EXPECT_EQ(comm.ReadCommEvent(), 0x0138u);
}

// A failed GetCommModemStatus keeps the last known lines and is not taken for a lost line.
TEST_F(CommReceiveTest, FailedModemStatusChangesNothing) {
  port->SetModemStatus(MS_DSR_ON);
  loop.RunFor(10);
  port->SetModemStatusFails(true);
  port->SetModemStatus(0);
  loop.RunFor(20);
  EXPECT_TRUE(comm.ReadDSRHolding());
  EXPECT_EQ(comm.ReadCommEvent(), EV_DSR);
  EXPECT_FALSE(comm.LineLost());
}

// The modem state is kept while the port is closed and after reopening, until the first tick reads
// the status afresh.
TEST_F(CommReceiveTest, ModemStateSurvivesClosingAndReopening) {
  port->SetModemStatus(MS_DSR_ON);
  loop.RunFor(10);
  comm.SetPortOpen(false);
  port->SetModemStatus(0);
  EXPECT_EQ(comm.ReadCommEvent(), EV_DSR);
  comm.SetPortOpen(true);
  EXPECT_TRUE(comm.ReadDSRHolding());
  loop.RunFor(10);
  EXPECT_FALSE(comm.ReadDSRHolding());
  EXPECT_EQ(comm.ReadCommEvent(), 0u);
}

// The errors fetched by a tick are raised once and kept for ReadCommError; the next tick's fetch
// replaces them with 0.
TEST_F(CommReceiveTest, LineErrorIsReportedInTheTickThatFetchesIt) {
  port->RaiseErrors(CE_FRAME | CE_OVERRUN);
  loop.RunFor(10);
  EXPECT_THAT(errorEvents, ElementsAre(CE_FRAME | CE_OVERRUN));
  EXPECT_EQ(comm.ReadCommError(), CE_FRAME | CE_OVERRUN);
  loop.RunFor(10);
  EXPECT_EQ(errorEvents.size(), 1u);
  EXPECT_EQ(comm.ReadCommError(), 0u);
}

// The tick raises the data event before the error event. The handler's read calls ClearCommError
// again, which returns no error now, so the stored error becomes 0 and no error event follows.
TEST_F(CommReceiveTest, ReadInTheDataHandlerReplacesTheTicksError) {
  comm.SetRThreshold(1);
  port->Deliver("ab");
  port->RaiseErrors(CE_RXPARITY);
  loop.RunFor(30);
  EXPECT_THAT(reads, ElementsAre("ab"));
  EXPECT_THAT(errorEvents, IsEmpty());
  EXPECT_EQ(comm.ReadCommError(), 0u);
}

// The count comes from ClearCommError, whose fetch also clears CE_BREAK, so no later tick reports
// it; the 7 bytes stay queued.
TEST_F(CommReceiveTest, InDataCountCountsAndSwallowsErrors) {
  port->Deliver(Bytes(7));
  port->RaiseErrors(CE_BREAK);
  EXPECT_EQ(comm.ReadInDataCount(), 7u);
  EXPECT_EQ(comm.ReadCommError(), 0u);
  EXPECT_EQ(port->ReadableCount(), 7u);
  loop.RunFor(30);
  EXPECT_THAT(errorEvents, IsEmpty());
}

// A nonzero count does nothing at all, not even a port call; only zero purges the receive queue.
TEST_F(CommReceiveTest, SetInDataCountZeroEmptiesTheQueue) {
  port->Deliver(Bytes(9));
  comm.SetInDataCount(5);
  EXPECT_TRUE(port->Calls().empty());
  EXPECT_EQ(port->ReadableCount(), 9u);
  comm.SetInDataCount(0);
  EXPECT_THAT(CallsOf("PurgeComm").at(0).args, ElementsAre(PURGE_RXCLEAR));
  EXPECT_EQ(port->ReadableCount(), 0u);
}

// --- reads ---

TEST_F(CommReceiveTest, EmptyQueueReturnsThePreviousBlock) {
  // Before the first block the previous block is empty. A read of an empty queue hands back the
  // last block, so the second read and ReadInputByte cost no ReadFile.
  EXPECT_EQ(comm.ReadInputData(), "");
  EXPECT_THAT(comm.ReadInputByte(), IsEmpty());
  port->Deliver("first");
  EXPECT_EQ(comm.ReadInputData(), "first");
  EXPECT_EQ(comm.ReadInputData(), "first");
  EXPECT_THAT(comm.ReadInputByte(), ElementsAre('f', 'i', 'r', 's', 't'));
  EXPECT_EQ(CallsOf("ReadFile").size(), 1u);
}

// The block's length comes from the bytes read, so an embedded zero does not cut it short.
TEST_F(CommReceiveTest, ZeroByteIsPartOfTheBlock) {
  port->Deliver(std::vector<BYTE>{0x02, 0x00, 0x03});
  const AnsiString block = comm.ReadInputData();
  EXPECT_EQ(block.size(), 3u);
  EXPECT_EQ(block, std::string("\x02\x00\x03", 3));
}

// Each block handed out is its own value: later reads leave text and bytes unchanged, and
// ReadInputData after ReadInputByte returns that same newer block.
TEST_F(CommReceiveTest, BlocksHandedOutNeverChange) {
  port->Deliver("one");
  const AnsiString text = comm.ReadInputData();
  const DynamicArray bytes = comm.ReadInputByte();
  port->Deliver("second");
  const DynamicArray next = comm.ReadInputByte();
  EXPECT_EQ(text, "one");
  EXPECT_THAT(bytes, ElementsAre('o', 'n', 'e'));
  EXPECT_EQ(std::string(next.begin(), next.end()), "second");
  EXPECT_EQ(comm.ReadInputData(), "second");
}

// 8192 bytes fit the buffer exactly; the last one is 1 + 8191 truncated to a byte. 8193 do not
// fit: nothing is read, the receive queue is purged, and the previous block "last" comes back.
TEST_F(CommReceiveTest, FullBufferIsReadButOneMoreIsDropped) {
  port->Deliver("prev");
  comm.ReadInputData();

  port->Deliver(Bytes(8192, 1));
  const AnsiString full = comm.ReadInputData();
  ASSERT_EQ(full.size(), 8192u);
  EXPECT_EQ(static_cast<BYTE>(full[8191]), static_cast<BYTE>(1 + 8191));
  EXPECT_EQ(port->PendingCount(), 0u);

  port->Deliver("last");
  comm.ReadInputData();
  port->ClearCalls();
  port->Deliver(Bytes(8193));
  EXPECT_EQ(comm.ReadInputData(), "last");
  EXPECT_EQ(port->PendingCount(), 0u);
  EXPECT_THAT(CallNames(), ElementsAre("ClearCommError", "PurgeComm"));
  EXPECT_THAT(CallsOf("PurgeComm")[0].args, ElementsAre(PURGE_RXCLEAR));
}

// InputLen sets the count asked of ReadFile: 4 of 10 are read, leaving 6; then 6 + 2 = 8 are
// queued, and asking for 10 returns those 8.
TEST_F(CommReceiveTest, InputLenReadsAFixedCount) {
  comm.InputLen = 4;
  port->Deliver(Bytes(10));
  EXPECT_THAT(comm.ReadInputByte(), ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(port->ReadableCount(), 6u);

  port->Deliver(Bytes(2, 100));
  comm.InputLen = 10;
  EXPECT_EQ(comm.ReadInputByte().size(), 8u);
  comm.InputLen = 4;
  port->Deliver(Bytes(2, 50));
  // Asks for 4, gets what the port delivers.
  EXPECT_THAT(comm.ReadInputByte(), ElementsAre(50, 51));
  EXPECT_THAT(CallsOf("ReadFile").back().args, ElementsAre(4u));
}

TEST_F(CommReceiveTest, InputLenOutsideTheBufferIsClamped) {
  struct Case {
    int inputLen;
    DWORD asked;
  };
  // A negative InputLen asks for the queued count, here 10; one above the 8192-byte buffer is cut
  // to 8192.
  for (const Case c : {Case{-5, 10}, Case{9000, 8192}, Case{8192, 8192}}) {
    comm.InputLen = c.inputLen;
    port->ClearCalls();
    port->Deliver(Bytes(10));
    EXPECT_EQ(comm.ReadInputByte().size(), 10u) << c.inputLen;
    EXPECT_THAT(CallsOf("ReadFile").at(0).args, ElementsAre(c.asked)) << c.inputLen;
  }
}

// The failed read keeps "lost" queued, so the next successful read returns it.
TEST_F(CommReceiveTest, FailedReadKeepsThePreviousBlock) {
  port->Deliver("good");
  comm.ReadInputData();
  port->SetReadFails(true);
  port->Deliver("lost");
  EXPECT_EQ(comm.ReadInputData(), "good");
  port->SetReadFails(false);
  EXPECT_EQ(comm.ReadInputData(), "lost");
}

// Every new block gets a nonzero number, and a block handed back again keeps its number; a new
// component starts at 0, and its first block's number is above any number its predecessor gave.
TEST_F(CommReceiveTest, AHandedBackBlockKeepsItsNumber) {
  port->Deliver("one");
  comm.ReadInputData();
  const std::uint64_t one = comm.InputBlock();
  EXPECT_NE(one, 0u);
  // Nothing queued, a failed read, an overflow: the same block again.
  comm.ReadInputData();
  EXPECT_EQ(comm.InputBlock(), one);
  port->SetReadFails(true);
  port->Deliver("two");
  EXPECT_EQ(comm.ReadInputData(), "one");
  EXPECT_EQ(comm.InputBlock(), one);
  port->SetReadFails(false);
  EXPECT_EQ(comm.ReadInputData(), "two");
  const std::uint64_t two = comm.InputBlock();
  EXPECT_NE(two, one);
  port->Deliver(Bytes(8193));
  EXPECT_EQ(comm.ReadInputData(), "two");
  EXPECT_EQ(comm.InputBlock(), two);

  // A new component's blocks are never numbered like its predecessor's.
  comm.SetPortOpen(false);
  TComm& next = MakeOpen();
  EXPECT_EQ(next.InputBlock(), 0u);
  port->Deliver("x");
  next.ReadInputData();
  EXPECT_GT(next.InputBlock(), two);
}

// LastQuietMs takes the tick's time whenever the poll finds the queue empty; a tick that finds
// bytes leaves it unchanged.
TEST_F(CommReceiveTest, APollThatFindsTheQueueEmptyNotesTheSilence) {
  comm.SetRThreshold(1);
  loop.RunFor(30);
  const std::uint64_t quiet = comm.LastQuietMs();
  EXPECT_EQ(quiet, loop.NowMs());
  port->Deliver("abc");
  loop.RunFor(10);
  EXPECT_THAT(reads, ElementsAre("abc"));
  EXPECT_EQ(comm.LastQuietMs(), quiet);
  loop.RunFor(10);
  EXPECT_EQ(comm.LastQuietMs(), loop.NowMs());
}

// Once the component is closed, reads return the stored block or zero, and a direct call to the
// poll, the modem read or the timer handler makes no port call.
TEST_F(CommReceiveTest, ClosedComponentReadsNothing) {
  port->Deliver("kept");
  comm.ReadInputData();
  comm.SetPortOpen(false);
  port->ClearCalls();

  EXPECT_EQ(comm.ReadInputData(), "kept");
  EXPECT_THAT(comm.ReadInputByte(), ElementsAre('k', 'e', 'p', 't'));
  EXPECT_EQ(comm.ReadInDataCount(), 0u);
  comm.SetInDataCount(0);
  comm.ReadProcess();
  comm.GetModemState();
  comm.ProcTimer(&comm);
  EXPECT_TRUE(port->Calls().empty());

  // The block survives a reopen too.
  comm.SetPortOpen(true);
  EXPECT_EQ(comm.ReadInputData(), "kept");
}

}  // namespace
}  // namespace comm_test
