// Test entry point: every test executable gets a private RM460_PREFIX, and
// empty device, device-attribute and lock-file folders in it, so that no test
// sees (or locks) the machine's own serial ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  testing_support::TempDir prefix;
  testing_support::SetEnvironment("RM460_PREFIX", prefix.path());
  for (const char* root : {"dev", "sys", "lock"}) {
    std::filesystem::create_directories(prefix.File(std::string("machine_") + root));
  }
  testing_support::SetEnvironment("RM460_TEST_DEV_ROOT", prefix.File("machine_dev"));
  testing_support::SetEnvironment("RM460_TEST_SYS_ROOT", prefix.File("machine_sys"));
  testing_support::SetEnvironment("RM460_TEST_LOCK_DIR", prefix.File("machine_lock"));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
