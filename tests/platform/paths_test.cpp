#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Each test gets a prefix of its own, so that links made here stay here.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("RM460_PREFIX");
    oldPrefix_ = old != nullptr ? old : "";
    ::setenv("RM460_PREFIX", prefix_.path().c_str(), 1);
    ::mkdir(prefix_.File("dosdevices").c_str(), 0755);
  }
  void TearDown() override { ::setenv("RM460_PREFIX", oldPrefix_.c_str(), 1); }

  std::string Dos(const std::string& name) const { return prefix_.File("dosdevices/" + name); }

  testing_support::TempDir prefix_;
  std::string oldPrefix_;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(Paths, DriveFolderIsMadeOnFirstUse) {
  ASSERT_FALSE(IsFolder(prefix_.File("drive_d")));
  EXPECT_EQ(ResolveFilePath("D://RM460_Record.txt"), prefix_.File("drive_d/RM460_Record.txt"));
  EXPECT_TRUE(IsFolder(prefix_.File("drive_d")));
  EXPECT_EQ(ResolveFilePath("d:\\logs\\a.txt"), prefix_.File("drive_d/logs/a.txt"));
}

TEST_F(Paths, DriveLinkWinsOverTheFolder) {
  const testing_support::TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), Dos("d:").c_str()), 0);
  const std::string path = ResolveFilePath("D://RM460_Record.txt");
  EXPECT_EQ(path, Dos("d:") + "/RM460_Record.txt");
  std::ofstream(path) << "x";
  EXPECT_EQ(testing_support::ReadFile(elsewhere.File("RM460_Record.txt")), "x");
  EXPECT_FALSE(IsFolder(prefix_.File("drive_d")));
}

TEST_F(Paths, PathsWithoutDriveStandAsTheyAre) {
  EXPECT_EQ(ResolveFilePath("log.txt"), "log.txt");
  EXPECT_EQ(ResolveFilePath("/tmp/log.txt"), "/tmp/log.txt");
  EXPECT_EQ(ResolveFilePath("1:x"), "1:x");
}

// Says "the same file as before" without looking at the disk, so a wrong
// yes would send record lines past a changed drive: it must agree with
// ResolveFilePath through the link and with nothing else.
TEST_F(Paths, ResolvingThroughTheDriveLinkIsToldFromThePathAlone) {
  const testing_support::TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), Dos("d:").c_str()), 0);
  const std::string record = Dos("d:") + "/RM460_Record.txt";
  struct Case {
    std::string path;
    std::string resolved;
    bool through;
  };
  const Case cases[] = {
      {"D://RM460_Record.txt", record, true},
      {"d:\\logs\\a.txt", Dos("d:") + "/logs/a.txt", true},
      {"D:/logs/a.txt", Dos("d:") + "/logs\\a.txt", false},
      {"D://RM460_Record.txt", record + "x", false},
      {"D://RM460_Record.txt", Dos("d:") + "/RM460_Record.tx", false},
      {"D://RM460_Record.txt", Dos("e:") + "/RM460_Record.txt", false},
      {"D://RM460_Record.txt", prefix_.File("drive_d/RM460_Record.txt"), false},
      {"D://RM460_Record.txt", prefix_.path() + "x/dosdevices/d:/RM460_Record.txt", false},
      {"RM460_Record.txt", "RM460_Record.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvesThroughDriveLink(c.path, c.resolved), c.through)
        << c.path << " " << c.resolved;
    if (c.through) {
      EXPECT_EQ(ResolveFilePath(c.path), c.resolved) << c.path;
    }
  }

  // A drive put elsewhere by a test has no link to go through.
  OverrideDriveFolder('D', elsewhere.path());
  EXPECT_FALSE(ResolvesThroughDriveLink("D://RM460_Record.txt", record));
  OverrideDriveFolder('D', "");
}

TEST_F(Paths, PrefixComesFromTheEnvironment) {
  EXPECT_EQ(Prefix(), prefix_.path());
}

}  // namespace
}  // namespace platform
