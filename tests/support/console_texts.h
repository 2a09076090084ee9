// The console's fixed texts as the tests expect them, written here on their
// own, apart from the code that shows them: the reference model, the tests
// and the fuzzer all check against this one table.
#pragma once

#include <array>
#include <string_view>

namespace testing_support {

// What an ACK shows in the results pane, by the pending command; a pending
// command past the end shows an empty line.
inline constexpr std::array<std::string_view, 11> kAckTexts = {
    "Out Bill ...OK",
    ">> Clear Account ...OK",
    ">> Clear Error message...OK",
    ">> Clear Account and Error message...OK",
    ">> Disable Key ...OK",
    ">> Enable Key...OK",
    ">> Clear Error Record...OK",
    ">> Calibration IR...OK",
    ">> Password Enable...OK",
    ">> Password Disable...OK",
    "Out Bill...OK",
};

// What a failure byte shows.
inline constexpr std::string_view kFailureText = "Protocol failure...";

}  // namespace testing_support
