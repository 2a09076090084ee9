/*
 * Tests AppendTextFile, a file handle that appends to whatever the file already holds and writes
 * every line feed as CR LF while passing all other bytes, NUL included, through unchanged. The
 * static AppendLine opens the file, adds one line ended by CR LF and closes it again. Moving hands
 * the open file to the new object, and assigning into an open object first closes the file it
 * held, which puts that file's text on disk. A failed Open can report the system's reason text and
 * leaves the object closed, so its writes fail.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadFile;

TEST(AppendTextFile, KeepsContentAndStoresLineFeedsAsCrLf) {
  const testing_support::TempDir dir;
  const std::string path = dir.File("log.txt");
  // Written in binary mode so that the CR LF already in the file stays as two bytes, and the
  // append must land after them.
  std::ofstream(path, std::ios::binary) << "old\r\n";

  AppendTextFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_TRUE(file.Write("a\nb"));
  // The explicit length of 3 keeps the leading NUL, which a plain C string literal would end at.
  EXPECT_TRUE(file.Write(std::string_view("\0c\n", 3)));
  file.Close();
  // The length is given because the expected text holds a NUL: 5 old bytes, then "a\r\nb" (4),
  // then NUL, "c", CR, LF (4), 13 in all.
  EXPECT_EQ(ReadFile(path), std::string("old\r\na\r\nb\0c\r\n", 13));

  ASSERT_TRUE(AppendTextFile::AppendLine(path, "line"));
  ASSERT_TRUE(AppendTextFile::AppendLine(path, "next"));
  EXPECT_EQ(ReadFile(path), std::string("old\r\na\r\nb\0c\r\nline\r\nnext\r\n", 25));
}

TEST(AppendTextFile, MovingHandsTheFileOverAndAssigningClosesTheOldOne) {
  const testing_support::TempDir dir;
  const std::string first = dir.File("first.txt");
  const std::string second = dir.File("second.txt");
  AppendTextFile file;
  ASSERT_TRUE(file.Open(first));
  ASSERT_TRUE(file.Write("kept\n"));

  AppendTextFile taken(std::move(file));
  // The moved-from file is closed and refuses writes.
  EXPECT_FALSE(file.IsOpen());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(taken.IsOpen());
  EXPECT_FALSE(file.Write("lost\n"));

  AppendTextFile other;
  ASSERT_TRUE(other.Open(second));
  ASSERT_TRUE(other.Write("two\n"));
  taken = std::move(other);  // the first file is closed, so its line is on disk
  EXPECT_EQ(ReadFile(first), "kept\r\n");
  ASSERT_TRUE(taken.Write("more\n"));
  // Assigning a fresh, closed object closes the second file, so both of its lines can be read
  // back.
  taken = AppendTextFile{};
  EXPECT_FALSE(taken.IsOpen());
  EXPECT_EQ(ReadFile(second), "two\r\nmore\r\n");
}

TEST(AppendTextFile, OpenFailureGivesTheReason) {
  const testing_support::TempDir dir;
  const std::string path = dir.File("no-such-folder/log.txt");
  AppendTextFile file;
  std::string reason;
  EXPECT_FALSE(file.Open(path, &reason));
  // The reason is the bare system error text for the missing folder, with no path added.
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write("x\n"));

  reason.clear();
  // AppendLine opens the file itself, so it fails on the same missing folder.
  EXPECT_FALSE(AppendTextFile::AppendLine(path, "x", &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace platform
