// The receive handler: acknowledgement and failure reports, reply assembly
// across reads, the "Rx : " lines, the debug dump.
#include <functional>

#include "tests/console/console_fixture.h"
#include "tests/support/console_texts.h"

namespace console_test {
namespace {

class ReceiveTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Start();
    form->Memo1->Clear();
    form->Memo2->Clear();
    form->Memo4->Clear();
  }
  // Puts bytes in the receive queue and lets the next poll read them.
  void Receive(const std::vector<platform::BYTE>& bytes) {
    port->Deliver(bytes, loop.NowMs());
    loop.RunFor(10);
  }
  static std::vector<platform::BYTE> Cat(std::initializer_list<std::vector<platform::BYTE>> parts) {
    std::vector<platform::BYTE> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(ReceiveTest, AnAckShowsTheTextOfThePendingCommand) {
  const auto& texts = testing_support::kAckTexts;
  for (std::uint32_t value = 0; value < texts.size(); ++value) {
    app::PendingCommand = value;
    Receive({protocol::ACK});
    EXPECT_EQ(form->Memo1->LastLine(), texts[value]);
    EXPECT_EQ(form->Memo2->LastLine(), "Rx : 06");
    EXPECT_EQ(form->Memo4->LastLine(), "Rx : 06");
    EXPECT_EQ(app::PendingCommand, value);
  }
  Receive({protocol::FailureByte});
  EXPECT_EQ(form->Memo1->LastLine(), testing_support::kFailureText);
  EXPECT_EQ(form->Memo2->LastLine(), "Rx : 0a");
  const std::string log = LogContent();
  EXPECT_NE(log.find("Rx : 06\r\n"), std::string::npos);
  EXPECT_NE(log.find("Rx : 0a\r\n"), std::string::npos);
}

TEST_F(ReceiveTest, AReplySplitOverTwoReadsIsAssembledAndDecodedInTheSecond) {
  const auto reply = Bytes(Reply('c', '0', '1', '2', '3'));
  Receive({reply.begin(), reply.begin() + 3});
  EXPECT_TRUE(form->Memo2->Lines().empty());
  Receive({reply.begin() + 3, reply.end()});
  EXPECT_EQ(Lines(form->Memo2), std::vector<std::string>{"Rx : 02 30 30 63 30 31 32 33 8B 03 "});
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{">> Total Count = 123"});
}

TEST_F(ReceiveTest, EveryReplyCompletedInOneReadIsDecodedFromItsOwnBytes) {
  const auto first = Bytes(Reply('c', '0', '0', '0', '7'));
  const auto second = Bytes(Reply('s', 'r', '0', '0', '0'));
  const auto third = Bytes(Reply('c', '0', '0', '0', '9'));
  Receive(Cat({first, second, {third.begin(), third.begin() + 5}}));
  EXPECT_EQ(form->Memo2->LineCount(), 2u);
  EXPECT_EQ(Lines(form->Memo1), (std::vector<std::string>{">> Total Count = 7", "Ready..."}));
  Receive({third.begin() + 5, third.end()});
  EXPECT_EQ(form->Memo1->LastLine(), ">> Total Count = 9");
}

// A poll's read can hold far more replies than the handler keeps in place.
TEST_F(ReceiveTest, AReadOfManyRepliesDecodesEachInArrivalOrder) {
  std::vector<platform::BYTE> read;
  std::vector<std::string> expected;
  for (int n = 0; n < 20; ++n) {
    const auto reply = Bytes(
        Reply('c', '0', '0', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)));
    read.insert(read.end(), reply.begin(), reply.end());
    expected.push_back(">> Total Count = " + std::to_string(n));
  }
  Receive(read);
  EXPECT_EQ(form->Memo2->LineCount(), 20u);
  EXPECT_EQ(Lines(form->Memo1), expected);
}

TEST_F(ReceiveTest, DataBytesThatLookLikeAcknowledgementsAreFrameData) {
  // 'c' with digits 0,0,0,1 has the checksum 0x06... find one: the sum of
  // the other bytes decides it, so build a reply whose checksum is 0x06 and
  // one that holds a 0x0A data byte.
  protocol::CommandFrame f = Reply('w', 0x00, 0x0A, 0x01, 0x00);
  Receive(Bytes(f));
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{"10 1 0"});
  EXPECT_EQ(form->Memo2->LineCount(), 1u);

  protocol::CommandFrame g{protocol::STX, '0', '0', 'w', 0, 0, 0, 0, 0, protocol::ETX};
  g[7] = static_cast<std::uint8_t>(0x06 + 256 - (protocol::FrameChecksum(g) % 256));
  g[8] = protocol::FrameChecksum(g);
  ASSERT_EQ(g[8], protocol::ACK);
  form->Memo1->Clear();
  Receive(Bytes(g));
  ASSERT_EQ(form->Memo1->LineCount(), 1u);
  EXPECT_NE(form->Memo1->LastLine(), testing_support::kAckTexts[0]);
}

TEST_F(ReceiveTest, ABrokenFrameDoesNotSwallowTheNextGoodOne) {
  std::vector<platform::BYTE> broken = {protocol::STX, '0', '0', 'c',  '0',
                                        '0',           '0', '1', 0x64, 'X'};
  Receive(Cat({broken, Bytes(Reply('c', '0', '0', '0', '5'))}));
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{">> Total Count = 5"});
  EXPECT_EQ(form->Memo2->LineCount(), 1u);
}

TEST_F(ReceiveTest, AStrayStxOnAnIdleLineLetsTheNextAckThrough) {
  app::PendingCommand = 2;
  Receive({protocol::STX});
  loop.RunFor(200);  // the line falls silent
  Receive({protocol::ACK});
  EXPECT_EQ(Lines(form->Memo2), std::vector<std::string>{"Rx : 06"});
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{">> Clear Error message...OK"});
}

TEST_F(ReceiveTest, AReplyHeldUpWhileTheWindowWasBusyIsNotTakenForSilence) {
  // The rest of the reply arrives while the window sleeps; no poll saw the
  // line silent, so the start of the reply is kept.
  const auto reply = Bytes(Reply('c', '0', '0', '1', '7'));
  Receive({reply.begin(), reply.begin() + 4});
  port->Deliver(std::vector<platform::BYTE>(reply.begin() + 4, reply.end()), loop.NowMs() + 20);
  loop.Sleep(500);
  loop.RunFor(10);
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{">> Total Count = 17"});
}

TEST_F(ReceiveTest, ABlockHandedBackAfterAFailedReadOrAnOverflowIsNotScannedAgain) {
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"failed read",
       [&] {
         port->SetReadFails(true);
         Receive({0x41});
         port->SetReadFails(false);
       }},
      {"overflow", [&] { Receive(std::vector<platform::BYTE>(comm::InBufferSize + 1, 0x41)); }},
  };
  app::PendingCommand = 4;
  form->Debug->Click();
  for (const Case& c : cases) {
    form->Memo1->Clear();
    form->Memo2->Clear();
    form->Memo3->Clear();
    Receive(Cat({{protocol::ACK}, Bytes(Reply('c', '0', '0', '0', '3'))}));
    c.fault();
    // The handler ran on the handed-back block and found nothing new in it.
    EXPECT_EQ(Lines(form->Memo3).back(), "") << c.name;
    EXPECT_EQ(Lines(form->Memo1),
              (std::vector<std::string>{">> Disable Key ...OK", ">> Total Count = 3"}))
        << c.name;
    EXPECT_EQ(form->Memo2->LineCount(), 2u) << c.name;
    loop.RunFor(50);
    Receive({protocol::ACK});
    EXPECT_EQ(form->Memo1->LineCount(), 3u) << c.name;
  }
}

TEST_F(ReceiveTest, AnStxInsideAReplyIsData) {
  // 'w' with a raw 0x02 at B5: completes only at its own ETX.
  Receive(Bytes(Reply('w', 0, protocol::STX, 3, 4)));
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{"2 3 4"});
}

TEST_F(ReceiveTest, ANewConnectionStartsTheAssemblyClean) {
  const auto reply = Bytes(Reply('c', '0', '0', '4', '2'));
  Receive({reply.begin(), reply.begin() + 4});
  form->EndBtn->Click();
  Start();
  form->Memo1->Clear();
  Receive(reply);
  EXPECT_EQ(Lines(form->Memo1), std::vector<std::string>{">> Total Count = 42"});
}

TEST_F(ReceiveTest, TheDebugDumpGetsOneLinePerCallWhileChecked) {
  form->Debug->Click();
  // A fresh component whose first call finds nothing: an empty line.
  form->Comm1ReceiveData(app::Comm1);
  Receive({0x41, protocol::ACK, 0x00});
  EXPECT_EQ(Lines(form->Memo3), (std::vector<std::string>{"", "41 06 00 "}));
  form->Debug->Click();
  Receive({0x41});
  EXPECT_EQ(form->Memo3->LineCount(), 2u);
  EXPECT_EQ(LogContent().find("41 06 00"), std::string::npos);
}

TEST_F(ReceiveTest, OutputOfOneCallComesInByteOrderThenDecoding) {
  app::PendingCommand = 1;
  Receive(Cat({Bytes(Reply('s', 'r', '0', '0', '0')), {protocol::ACK}}));
  EXPECT_EQ(Lines(form->Memo1),
            (std::vector<std::string>{std::string(testing_support::kAckTexts[1]), "Ready..."}));
  EXPECT_EQ(Lines(form->Memo2),
            (std::vector<std::string>{"Rx : 02 30 30 73 72 30 30 30 D7 03 ", "Rx : 06"}));
}

TEST_F(ReceiveTest, EveryLineOfAReadIsInTheLogWhenTheHandlerReturns) {
  // The log stays open: what is in the file is what a kill would leave.
  const std::string before = LogContent();
  Receive(Cat({{protocol::ACK}, Bytes(Reply('s', 'r', '0', '0', '0')), {0x0A}}));
  EXPECT_EQ(LogContent().substr(before.size()),
            "Rx : 06\r\nRx : 02 30 30 73 72 30 30 30 D7 03 \r\nRx : 0a\r\n");
}

}  // namespace
}  // namespace console_test
