/*
 * Checks that LineAppender writes each line with a CRLF ending to whatever file the path names at
 * the moment of the call, and reports a reason when it cannot. The table-driven test appends one
 * line, changes the file or its folder, appends a second line, and then reads both the path and
 * any place the first line was moved to. Other tests cover a folder that appears after a failed
 * line, embedded newlines and NUL bytes, switching between paths, and a process killed right after
 * it wrote.
 */
#include "platform/line_appender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

// Each line lands where a fresh open of the path would put it, whatever
// happened to the file or its folder since the line before.
TEST(LineAppender, EachLineGoesToTheFileThePathNamesThen) {
  struct Case {
    const char* what;
    // Runs on the folder after the first line and before the second.
    std::function<void(const fs::path& folder)> between;
    bool secondWritten;
    const char* atPath;     // the file at folder/rec.txt afterwards
    const char* elsewhere;  // folder/../moved/rec.txt or folder/old.txt, if any
  };
  const Case cases[] = {
    {"nothing", [](const fs::path&) {}, true, "one\r\ntwo\r\n", ""},
    {"file removed", [](const fs::path& d) { fs::remove(d / "rec.txt"); }, true, "two\r\n", ""},
    {"file renamed", [](const fs::path& d) { fs::rename(d / "rec.txt", d / "old.txt"); }, true,
     "two\r\n", "one\r\n"},
    {"file replaced",
     [](const fs::path& d) {
       // The replacement is written under another name and renamed over rec.txt, so the path names
       // a new file that already holds x.
       std::ofstream(d / "new.txt", std::ios::binary) << "x\r\n";
       fs::rename(d / "new.txt", d / "rec.txt");
     },
     true, "x\r\ntwo\r\n", ""},
    {"folder renamed", [](const fs::path& d) { fs::rename(d, d.parent_path() / "moved"); }, false,
     "", "one\r\n"},
    {"folder renamed and made anew",
     [](const fs::path& d) {
       // The first line moves with the old folder, and the fresh empty folder receives the second
       // line as a new rec.txt.
       fs::rename(d, d.parent_path() / "moved");
       fs::create_directory(d);
     },
     true, "two\r\n", "one\r\n"},
    {"folder replaced by a file",
     [](const fs::path& d) {
       // With a plain file where the folder was, the path cannot be opened, so the second line
       // fails and neither place holds anything.
       fs::remove_all(d);
       std::ofstream(d) << "x";
     },
     false, "", ""},
#if !defined(_WIN32)
    // A drive's link pointed at another folder.
    {"link retargeted",
     [](const fs::path& d) {
       // The link now leads to an empty folder, so the second line starts a new rec.txt there
       // while the first stays in d.
       fs::create_directory(d.parent_path() / "other");
       fs::remove(d.parent_path() / "link");
       fs::create_directory_symlink(d.parent_path() / "other", d.parent_path() / "link");
     },
     true, "one\r\n", "two\r\n"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "d";
    fs::create_directory(folder);
    std::string path = (folder / "rec.txt").string();
    // Only this case writes through the link, so retargeting the link changes what the path names
    // without touching d.
    const bool viaLink = std::string(c.what) == "link retargeted";
    if (viaLink) {
      fs::create_directory_symlink(folder, fs::path(dir.path()) / "link");
      path = (fs::path(dir.path()) / "link" / "rec.txt").string();
    }
    LineAppender appender;
    ASSERT_TRUE(appender.AppendLine(path, "one"));
    c.between(folder);
    std::string reason;
    EXPECT_EQ(appender.AppendLine(path, "two", &reason), c.secondWritten);
    // A failed line must come with a reason, and a written line with none.
    EXPECT_EQ(reason.empty(), c.secondWritten) << reason;
    EXPECT_EQ(ReadFile((folder / "rec.txt").string()), c.atPath);
    // The first line's new home depends on the case: other for the link, old.txt after a rename in
    // place, otherwise the moved folder; a missing file reads as empty.
    const fs::path moved = viaLink ? fs::path(dir.path()) / "other" / "rec.txt"
                           : fs::exists(folder / "old.txt")
                               ? folder / "old.txt"
                               : fs::path(dir.path()) / "moved" / "rec.txt";
    EXPECT_EQ(ReadFile(moved.string()), c.elsewhere);
  }
}

TEST(LineAppender, WritesAgainOnceTheFolderIsBackAndStoresLineFeedsAsCrLf) {
  const testing_support::TempDir dir;
  const std::string folder = dir.File("d");
  const std::string path = folder + "/rec.txt";
  LineAppender appender;
  std::string reason;
  EXPECT_FALSE(appender.AppendLine(path, "lost", &reason));
  // The reason is the system's text for the missing folder.
  EXPECT_EQ(reason, "No such file or directory");
  fs::create_directory(folder);
  // An embedded line feed is stored as CRLF too, so a\nb becomes two lines.
  EXPECT_TRUE(appender.AppendLine(path, "a\nb"));
  // The explicit length keeps the leading NUL byte, which is stored as it is.
  EXPECT_TRUE(appender.AppendLine(path, std::string_view("\0c", 2)));
  // Another path is another file; the first one is let go.
  EXPECT_TRUE(appender.AppendLine(folder + "/other.txt", "o"));
  EXPECT_TRUE(appender.AppendLine(path, "d"));
  // 13 bytes: a CR LF b CR LF NUL c CR LF d CR LF.
  EXPECT_EQ(ReadFile(path), std::string("a\r\nb\r\n\0c\r\nd\r\n", 13));
  EXPECT_EQ(ReadFile(folder + "/other.txt"), "o\r\n");
}

#if !defined(_WIN32)
TEST(LineAppender, AProgramKilledRightAfterALineLeavesItWhole) {
  const testing_support::TempDir dir;
  const std::string path = dir.File("rec.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LineAppender appender;
    appender.AppendLine(path, "first");
    appender.AppendLine(path, "second");
    ::raise(SIGKILL);  // no destructor, no close
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have died by the signal and not by _exit; otherwise the check would not show
  // that both lines were already in the file.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
}
#endif

}  // namespace
}  // namespace platform
