// The receive path's marks for the benchmark trace: a reply's steps, in the
// order they happen, so that a slow reply's timeline can be read.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/trace_mark.h"
#include "tests/console/console_fixture.h"

namespace console_test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> marks;

class TraceMarksTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    Start();
    marks.clear();
    previous_ = platform::InstallTraceSink([](const char* what) { marks.emplace_back(what); });
  }
  void TearDown() override {
    platform::InstallTraceSink(previous_);
    ConsoleTest::TearDown();
  }
  // The marks of the tick that read: from its wake (or its plain tick) to
  // its last step; the poll's other ticks are left out.
  std::vector<std::string> Steps() const {
    auto read = std::find(marks.begin(), marks.end(), "read");
    if (read == marks.end()) return {};
    auto first = read;
    if (first != marks.begin() && *(first - 1) == "tick") --first;
    if (first != marks.begin() && *(first - 1) == "wake") --first;
    auto last = marks.end();
    while (last != read && *(last - 1) == "tick") --last;
    return {first, last};
  }

 private:
  platform::TraceSink previous_ = nullptr;
};

TEST_F(TraceMarksTest, AReplyIsMarkedFromTheWakeToItsDecoding) {
  const bool resting = app::Comm1->PollResting();
  port->Deliver(Bytes(Reply('c', '0', '1', '2', '3')), loop.NowMs() + 3);
  loop.RunFor(10);
  ASSERT_EQ(form->Memo1->LastLine(), ">> Total Count = 123");
  if (resting) {
    EXPECT_THAT(Steps(), ElementsAre("wake", "tick", "read", "scanned", "logged", "decoded"));
  } else {
    EXPECT_THAT(Steps(), ElementsAre("tick", "read", "scanned", "logged", "decoded"));
  }
}

TEST_F(TraceMarksTest, APartOfAReplyIsNotMarkedDecoded) {
  const auto reply = Bytes(Reply('c', '0', '1', '2', '3'));
  port->Deliver(std::vector<platform::BYTE>(reply.begin(), reply.begin() + 4), loop.NowMs());
  loop.RunFor(10);
  EXPECT_THAT(Steps(), ::testing::Contains("read"));
  EXPECT_THAT(Steps(), ::testing::Not(::testing::Contains("decoded")));
}

TEST_F(TraceMarksTest, NothingIsMarkedWithoutASink) {
  platform::InstallTraceSink(nullptr);
  port->Deliver(Bytes(Reply('c', '0', '1', '2', '3')), loop.NowMs());
  loop.RunFor(10);
  EXPECT_TRUE(marks.empty());
}

}  // namespace
}  // namespace console_test
