#include "platform/serial/stalled_output_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial/comm_api_names.h"

namespace platform {
namespace {

// A line that takes, at each write, the number of bytes its script says
// (-1: the write fails outright), and writes down each call it gets.
class ScriptedLine final : public TimedWriteCalls {
 public:
  explicit ScriptedLine(std::vector<int> takes) : takes_(std::move(takes)) {}

  bool SetWriteTimeout(DWORD perByteMs, DWORD constantMs) override {
    trace += " T" + std::to_string(perByteMs) + "+" + std::to_string(constantMs);
    return true;
  }
  bool WriteBytes(const void*, DWORD count, DWORD& written) override {
    const int take = takes_.at(next_++);
    trace += " W" + std::to_string(take);
    if (take < 0) {
      SetLastError(ERROR_GEN_FAILURE, "The write failed.");
      return false;
    }
    written = std::min<DWORD>(count, static_cast<DWORD>(take));
    return true;
  }
  bool DropOutput() override {
    trace += " D";
    return true;
  }

  std::string trace;

 private:
  std::vector<int> takes_;
  std::size_t next_ = 0;
};

struct LineCase {
  std::string line;
  std::vector<int> takes;  // what the line takes of each 10-byte write
  std::string results;     // '1' for a write that succeeded, '0' for one that failed
  std::string trace;       // the calls made, in order
};

// At 19200 bit/s a probe may take 1 ms per byte plus 10 ms; the full
// time-out is 10 ms per byte plus 2000 ms.
const LineCase kLines[] = {
    {"takes every write", {10, 10}, "11", " W10 W10"},
    {"never takes output again", {0, 0, 0}, "000", " W0 T1+10 W0 W0"},
    {"takes output again later", {0, 0, 10, 10}, "0011", " W0 T1+10 W0 W10 T10+2000 W10"},
    {"takes part of a write, then holds", {4, 0, 10}, "001", " W4 D T1+10 W0 W10 T10+2000"},
    {"a probe takes part of a frame", {0, 3, 10}, "001", " W0 T1+10 W3 D W10 T10+2000"},
    {"a write that fails is no stall", {-1, 10}, "01", " W-1 W10"},
    {"a failure while probing keeps probing", {0, -1, 10}, "001", " W0 T1+10 W-1 W10 T10+2000"},
};

TEST(StalledOutputProbe, LinesThatStopTakingOutput) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    ScriptedLine line(c.takes);
    StalledOutputProbe probe(line, {10, 2000}, "COM3");
    probe.SetBaudRate(19200);
    std::string results;
    const std::string frame(10, 'x');
    for (std::size_t i = 0; i < c.takes.size(); ++i) {
      DWORD written = 99;
      const bool ok = probe.Write(frame.data(), 10, written);
      results += ok ? '1' : '0';
      EXPECT_EQ(written, static_cast<DWORD>(std::max(c.takes[i], 0)));
      if (!ok && c.takes[i] >= 0) {
        EXPECT_EQ(GetLastError(), ERROR_COUNTER_TIMEOUT);
        EXPECT_EQ(LastErrorText(), "COM3: write timed out, the line takes no data");
      }
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(line.trace, c.trace);
  }
}

TEST(StalledOutputProbe, TheProbeTakesTheBytesTimeAtTheLineRate) {
  const struct {
    DWORD rate;
    DWORD perByteMs;
  } kRates[] = {{1200, 10}, {2400, 5}, {4800, 3}, {9600, 2}, {19200, 1}, {38400, 1}, {0, 10}};
  for (const auto& r : kRates) {
    EXPECT_EQ(ProbeTimeout(r.rate).perByteMs, r.perByteMs) << r.rate;
    EXPECT_EQ(ProbeTimeout(r.rate).constantMs, 10u) << r.rate;
  }
}

}  // namespace
}  // namespace platform
