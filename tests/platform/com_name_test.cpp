#include "platform/serial/com_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Each row pairs a name with the digits expected. A lone "COM" and "COM1a" both give an empty
// string, so an empty result means no COM number at all.
TEST(ComName, DigitsOnlyForCOMFollowedByDigits) {
  const struct {
    const char* name;
    const char* digits;
  } cases[] = {
      {"COM1", "1"}, {"com12", "12"}, {"CoM7", "7"},        {"COM", ""},         {"COMX", ""},
      {"COM1a", ""}, {"LPT1", ""},    {"/dev/ttyUSB0", ""}, {"\\\\.\\COM3", ""},  // the device
                                                                                  // namespace is
                                                                                  // taken off first
  };
  for (const auto& c : cases) EXPECT_EQ(ComPortDigits(c.name), c.digits) << c.name;
}

// NormalizeDeviceName upper-cases paths as well, so "/dev/ttyS0" becomes "/DEV/TTYS0".
TEST(ComName, NormalisedNamesDropTheDeviceNamespaceAndCase) {
  EXPECT_EQ(StripDeviceNamespace("\\\\.\\com3"), "com3");
  EXPECT_EQ(StripDeviceNamespace("/dev/ttyS0"), "/dev/ttyS0");
  EXPECT_EQ(NormalizeDeviceName("\\\\.\\com3"), "COM3");
  EXPECT_EQ(NormalizeDeviceName("com12"), "COM12");
  EXPECT_EQ(NormalizeDeviceName("/dev/ttyS0"), "/DEV/TTYS0");
}

}  // namespace
}  // namespace platform
