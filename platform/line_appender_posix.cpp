#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line_appender.h"

namespace platform {
namespace {

// Into `line`, whose room is kept from one line to the next.
const std::string& WithCrLf(std::string_view text, std::string& line) {
  line.clear();
  for (const char c : text) {
    if (c == '\n') line.push_back('\r');
    line.push_back(c);
  }
  line.append("\r\n");
  return line;
}

// One write for the whole line; a short write (a full disk) goes on with the
// rest, as stdio would.
bool WriteAll(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

LineAppender::~LineAppender() {
  Close();
}

void LineAppender::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

// Still the file a fresh open would give, and as open to us as it was? Then
// the kept file is that open. A removed, renamed or replaced file, a folder
// gone or closed to us, or a changed mode or owner, all take a fresh open,
// which then succeeds or fails as it always did.
bool LineAppender::StillTheFileAt(const std::string& path) const {
  struct stat now {};
  return fd_ >= 0 && path == path_ && ::stat(path.c_str(), &now) == 0 && now.st_dev == device_ &&
         now.st_ino == inode_ && now.st_uid == owner_ && now.st_gid == group_ &&
         now.st_mode == mode_;
}

bool LineAppender::AppendToKeptFile(const std::string& path, std::string_view text) {
  return StillTheFileAt(path) && WriteAll(fd_, WithCrLf(text, line_));
}

bool LineAppender::AppendLine(const std::string& path, std::string_view text, std::string* reason) {
  const std::string& line = WithCrLf(text, line_);
  if (StillTheFileAt(path) && WriteAll(fd_, line)) return true;
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0 || !WriteAll(fd, line)) {
    if (reason != nullptr) *reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  owner_ = opened.st_uid;
  group_ = opened.st_gid;
  mode_ = opened.st_mode;
  return true;
}

}  // namespace platform
