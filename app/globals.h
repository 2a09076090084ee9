// The program-wide state of the console, owned by the main window's unit:
// one struct whose members carry the design's names and their values at
// program start, so that a new variable gets its start value where it is
// declared and going back to the start is one assignment.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_file.h"
#include "protocol/pending_command.h"
#include "protocol/reply_assembler.h"

namespace comm {
class TComm;
}

namespace app {

struct ProgramState {
  // The command whose acknowledgement text the next ACK shows
  // (protocol::pending).
  std::uint32_t PendingCommand = protocol::pending::OutBill;
  // Set by a space-bar key-down on a bound button; the next guarded click
  // handler clears it and does nothing else.
  bool SpaceKeyLatch = false;
  // Bills still to dispense in single-bill stepping.
  std::int32_t BillsRemaining = 0;
  // The traffic log, open from Start Protocol to End Protocol, and its path.
  platform::AppendTextFile LogFile;
  std::string LogFilePath;
  // The status record file; set at program start (SetUpProgramPaths).
  std::string RecordFilePath;
  // The serial component of the latest Start Protocol (owned by the window).
  comm::TComm* Comm1 = nullptr;

  // The reply being assembled from the received bytes (RxFrame, FramePos,
  // FrameInProgress); it lives from one receive call to the next.
  protocol::ReplyAssembler ReplyAssembly;
  // The number of the last block of Comm1 that the receive handler scanned
  // (comm::TComm::InputBlock): a block handed back again is not scanned twice.
  std::uint64_t ScannedInputBlock = 0;
  // The bill record's count, built from a 'y' and a 'z' reply.
  std::int32_t TestCountAccumulator = 0;

  // The two polls.
  bool StatusButtonShowsStart = true;
  std::uint32_t StatusTickCount = 0;
  bool DipPollActive = false;
  bool DipButtonShowsStop = false;
};

extern ProgramState Program;

// The members under their own names, as the handlers use them.
inline std::uint32_t& PendingCommand = Program.PendingCommand;
inline bool& SpaceKeyLatch = Program.SpaceKeyLatch;
inline std::int32_t& BillsRemaining = Program.BillsRemaining;
inline platform::AppendTextFile& LogFile = Program.LogFile;
inline std::string& LogFilePath = Program.LogFilePath;
inline std::string& RecordFilePath = Program.RecordFilePath;
inline comm::TComm*& Comm1 = Program.Comm1;
inline protocol::ReplyAssembler& ReplyAssembly = Program.ReplyAssembly;
inline std::uint64_t& ScannedInputBlock = Program.ScannedInputBlock;
inline std::int32_t& TestCountAccumulator = Program.TestCountAccumulator;
inline bool& StatusButtonShowsStart = Program.StatusButtonShowsStart;
inline std::uint32_t& StatusTickCount = Program.StatusTickCount;
inline bool& DipPollActive = Program.DipPollActive;
inline bool& DipButtonShowsStop = Program.DipButtonShowsStop;

// Program start, step 1: the paths.
void SetUpProgramPaths();
// Back to the values at program start (tests run many consoles in one
// process); closes the traffic log.
void ResetProgramState();

}  // namespace app
