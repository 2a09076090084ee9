#include "app/globals.h"

namespace app {

ProgramState Program;

void SetUpProgramPaths() {
  RecordFilePath = "D://RM460_Record.txt";
  LogFilePath.clear();
}

void ResetProgramState() {
  Program = ProgramState{};
  SetUpProgramPaths();
}

}  // namespace app
