/*
 * Checks that LineErrorsBetween raises one CE_ flag for each of five counters that changed between
 * two readings: frame, overrun, parity, break and buffer overrun.
 */
#include "platform/serial/line_errors_posix.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LineErrors, EachMovedCounterRaisesItsFlag) {
  // Every counter starts at 3, so any other value counts as moved, whether 4, 9 or the wrapped
  // lowest int.
  const LineCounters before{3, 3, 3, 3, 3};
  const struct {
    LineCounters now;
    DWORD errors;
  } cases[] = {
      {{3, 3, 3, 3, 3}, 0},
      {{4, 3, 3, 3, 3}, CE_FRAME},
      {{3, 9, 3, 3, 3}, CE_OVERRUN},
      {{3, 3, 4, 3, 3}, CE_RXPARITY},
      {{3, 3, 3, 4, 3}, CE_BREAK},
      {{3, 3, 3, 3, 4}, CE_RXOVER},
      {{4, 4, 4, 4, 4}, CE_FRAME | CE_OVERRUN | CE_RXPARITY | CE_BREAK | CE_RXOVER},
      // A counter that wrapped around still moved.
      {{-2147483647 - 1, 3, 3, 3, 3}, CE_FRAME},
  };
  for (const auto& c : cases) EXPECT_EQ(LineErrorsBetween(before, c.now), c.errors);
}

}  // namespace
}  // namespace platform
