// Appends whole lines to a file named by its path, with the outcome of
// opening, writing and closing the file for every line: each line reaches the
// file in one write (a killed program leaves only complete lines), and the
// line goes to whatever file the path names at that moment (created when it
// is missing), or fails as that open would.
//
// POSIX keeps the file open between lines while the path still names the
// same file with the same owner and mode, which a stat shows for far less
// than an open and a close. Windows opens and closes it every time: a file
// held open there could not be removed or renamed by others meanwhile.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class LineAppender {
 public:
  LineAppender() = default;
  ~LineAppender();
  LineAppender(const LineAppender&) = delete;
  LineAppender& operator=(const LineAppender&) = delete;

  // Writes the text and a line feed, each line feed stored as carriage return
  // and line feed. On failure returns false with the system's reason in
  // *reason.
  bool AppendLine(const std::string& path, std::string_view text, std::string* reason = nullptr);
  // The same, but only into the file kept open for `path` while the path
  // still names it; false (nothing written) otherwise, and always on Windows.
  bool AppendToKeptFile(const std::string& path, std::string_view text);
  // Lets go of the file kept open, if any.
  void Close();

 private:
  bool StillTheFileAt(const std::string& path) const;

  // The file kept open and what the path's stat showed when it was opened.
  int fd_ = -1;
  std::string path_;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  unsigned owner_ = 0;
  unsigned group_ = 0;
  unsigned mode_ = 0;
  // The line as written, CR LF and all (POSIX).
  std::string line_;
};

}  // namespace platform
