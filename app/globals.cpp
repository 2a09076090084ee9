/*
 * Defines the console's program-wide state at its start values. SetUpProgramPaths sets the record
 * path and empties the log path. ResetProgramState returns every variable to its start value,
 * closing the log file and forgetting Comm1 without deleting it.
 */
#include "app/globals.h"

namespace app {

std::uint32_t PendingCommand = 0;
bool SpaceKeyLatch = false;
std::int32_t BillsRemaining = 0;
platform::AppendTextFile LogFile;
std::string LogFilePath;
std::string RecordFilePath;
comm::TComm* Comm1 = nullptr;
protocol::ReplyAssembler ReplyAssembly;
std::uint64_t ScannedInputBlock = 0;
std::int32_t TestCountAccumulator = 0;
bool StatusButtonShowsStart = true;
std::uint32_t StatusTickCount = 0;
bool DipPollActive = false;
bool DipButtonShowsStop = false;

void SetUpProgramPaths() {
  RecordFilePath = "D://RM460_Record.txt";
  LogFilePath.clear();
}

void ResetProgramState() {
  PendingCommand = 0;
  SpaceKeyLatch = false;
  BillsRemaining = 0;
  LogFile.Close();
  Comm1 = nullptr;
  ReplyAssembly.Reset();
  ScannedInputBlock = 0;
  TestCountAccumulator = 0;
  StatusButtonShowsStart = true;
  StatusTickCount = 0;
  DipPollActive = false;
  DipButtonShowsStop = false;
  // Last, so the paths end as they are at program start.
  SetUpProgramPaths();
}

}  // namespace app
