// The status record file: each line complete in the file at once, as if the
// file were opened, written and closed for it.
#include "app/globals.h"
#include "app/unit1.h"
#include "platform/paths.h"

namespace app {

void TForm1::WriteRecordLine(const std::string& line) {
  // The drive is resolved afresh unless the last line went through the
  // drive's link and the kept file is still found there: then the link
  // stands, and the path resolves as it did.
  if (platform::ResolvesThroughDriveLink(RecordFilePath, recordPath_) &&
      recordFile_.AppendToKeptFile(recordPath_, line)) {
    recordFileFailing_ = false;
    return;
  }
  std::string reason;
  recordPath_ = platform::ResolveFilePath(RecordFilePath);
  if (recordFile_.AppendLine(recordPath_, line, &reason)) {
    recordFileFailing_ = false;
    return;
  }
  // Told once per run of failed writes, not on every poll tick.
  if (!recordFileFailing_) {
    Memo1->Append("Record file " + RecordFilePath + " cannot be written: " + reason);
  }
  recordFileFailing_ = true;
}

}  // namespace app
