// The receive handler: the debug dump, acknowledgement and failure reports,
// reply assembly and the "Rx : " lines, then the decoding of the replies.
#include <string>
#include <utility>

#include "app/globals.h"
#include "app/unit1.h"
#include "comm/comm.h"
#include "platform/trace_mark.h"
#include "protocol/replies_of_read.h"
#include "protocol/reply_assembler.h"
#include "toolkit/event_loop.h"

namespace app {

namespace {

// The log line is flushed with the others of the read, after the scan.
void ShowReceived(TForm1& form, std::string line) {
  form.WriteLogLine(line, false);
  form.Memo2->Append(line);
  form.Memo4->Append(std::move(line));
}

}  // namespace

void TForm1::Comm1ReceiveData(TObject*) {
  const std::uint8_t id10 = IdTens();
  const std::uint8_t id1 = IdUnits();
  if (Comm1 == nullptr) return;
  std::string bytes = Comm1->ReadInputData();
  // After an overflow or a failed read the component hands back the block
  // it handed out before; those bytes were scanned when they came, and a
  // second scan would show their ACKs and decode their replies again.
  if (Comm1->InputBlock() == ScannedInputBlock) bytes.clear();
  ScannedInputBlock = Comm1->InputBlock();

  if (Debug->Checked()) {
    Memo3->Append(
        protocol::HexLine(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  protocol::RepliesOfRead replies;
  // A partial reply that the line left silent is dropped before the new
  // bytes are scanned (the rule is written down beside the assembler).
  ReplyAssembly.LineQuietAt(Comm1->LastQuietMs());
  ReplyAssembly.ScanEach(bytes, toolkit::Application().NowMs(),
                         [&](const protocol::ReceivedItem& item) {
                           switch (item.kind) {
                             case protocol::ReceivedItem::Kind::Ack:
                               ShowReceived(*this, "Rx : 06");
                               Memo1->Append(protocol::AckText(PendingCommand));
                               break;
                             case protocol::ReceivedItem::Kind::Failure:
                               ShowReceived(*this, "Rx : 0a");
                               Memo1->Append(std::string(protocol::FailureText));
                               break;
                             case protocol::ReceivedItem::Kind::Reply:
                               ShowReceived(*this, protocol::HexLine(item.frame, "Rx : "));
                               replies.Add(item.frame);
                               break;
                           }
                         });

  // Before decoding, which may send a frame, show an error or run the loop
  // (and so paint the lines above).
  platform::TraceMark("scanned");
  FlushLog();
  platform::TraceMark("logged");

  // While a partial reply waits, the poll keeps looking at the line long
  // enough to see it fall silent, even where it would otherwise rest.
  if (!bytes.empty()) {
    Comm1->WatchForSilence(
        ReplyAssembly.FrameInProgress() ? static_cast<std::uint32_t>(protocol::StaleFrameMs) : 0);
  }

  // Every reply completed in this read is decoded from its own ten bytes, in
  // arrival order; an error in one (a count field that is not a number) is
  // shown and does not cost the others.
  const auto apply = [this, id10, id1](const protocol::CommandFrame& rx) {
    ApplyReply(rx, id10, id1);
  };
  for (std::size_t i = 0; i < replies.Count(); ++i) {
    // Two references: small enough for the handler to hold without an
    // allocation.
    const protocol::CommandFrame& rx = replies[i];
    toolkit::Application().Dispatch([&apply, &rx] { apply(rx); });
  }
  if (replies.Count() != 0) platform::TraceMark("decoded");
}

}  // namespace app
