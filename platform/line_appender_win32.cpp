/*
 * The Windows LineAppender keeps no file open: Close does nothing, AppendToKeptFile always
 * refuses, and AppendLine hands every line to AppendTextFile.
 */
#include "platform/line_appender.h"
#include "platform/text_file.h"

namespace platform {

LineAppender::~LineAppender() = default;

void LineAppender::Close() {}

bool LineAppender::AppendToKeptFile(const std::string&, std::string_view) {
  return false;
}

bool LineAppender::AppendLine(const std::string& path, std::string_view text, std::string* reason) {
  return AppendTextFile::AppendLine(path, text, reason);
}

}  // namespace platform
