// The single transmission path of a command frame, and the traffic log.
#include "app/globals.h"
#include "app/unit1.h"
#include "comm/comm.h"
#include "protocol/text_numbers.h"
#include "toolkit/event_loop.h"

namespace app {

void TForm1::WriteLogLine(std::string_view line, bool flush) {
  // Nothing is written through a log that is not open (no protocol started).
  if (!LogFile.IsOpen()) return;
  LogFile.WriteLine(line);
  // Flushed before the line can be shown, so a crash or a kill loses no line
  // already shown.
  if (flush) LogFile.Flush();
}

void TForm1::FlushLog() {
  if (LogFile.IsOpen()) LogFile.Flush();
}

std::uint8_t TForm1::IdTens() const {
  return protocol::FirstChar(Edi10th->Text());
}
std::uint8_t TForm1::IdUnits() const {
  return protocol::FirstChar(Edi1th->Text());
}

void TForm1::SendFrame(const protocol::CommandFrame& frame) {
  const std::string line = protocol::HexLine(frame, "Tx : ");
  WriteLogLine(line);
  Memo4->Append(line);

  // A frame asked for while another is on the line (from a poll tick or a
  // handler run by the message pump between bytes) is logged at once but
  // goes out whole after the current one: frames mixed byte by byte would
  // reach the dispenser as two corrupted frames.
  framesWaiting_.push_back(frame);
  if (sending_) return;
  sending_ = true;
  while (!framesWaiting_.empty()) {
    const protocol::CommandFrame next = framesWaiting_.front();
    framesWaiting_.pop_front();
    WriteFrameBytes(next);
  }
  sending_ = false;
}

void TForm1::WriteFrameBytes(const protocol::CommandFrame& frame) {
  toolkit::EventLoop& loop = toolkit::Application();
  loop.Sleep(30);
  if (Comm1 != nullptr && Comm1->OutputStalled()) {
    // A port that cannot show a held line draining learns from this write
    // whether it takes output again: the frame goes whole or not at all, so
    // that the dispenser never gets a part of it. Elsewhere it is refused.
    Comm1->OutputString(std::string(frame.begin(), frame.end()));
    loop.Sleep(10);
    return;
  }
  for (std::uint8_t b : frame) {
    // No component yet (before the first Start Protocol): nothing reaches a port.
    if (Comm1 != nullptr) {
      // The rest of a frame that the line stopped taking is not written: it
      // would reach the dispenser as a broken frame once the line resumes.
      if (Comm1->OutputStalled()) break;
      Comm1->OutputChar(static_cast<char>(b));
    }
    loop.ProcessMessages();
  }
  loop.Sleep(10);
}

}  // namespace app
