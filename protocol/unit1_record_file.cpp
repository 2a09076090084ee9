// The status record file: each line complete in the file at once, as if the
// file were opened, written and closed for it.
#include "app/globals.h"
#include "app/unit1.h"
#include "platform/paths.h"

namespace app {

void TForm1::WriteRecordLine(const std::string& line) {
  std::string reason;
  if (recordFile_.AppendLine(platform::ResolveFilePath(RecordFilePath), line, &reason)) {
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
