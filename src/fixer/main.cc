// quorva8-fix: run once in the magazine's directory. Arguments are ignored,
// but for the few that ask for help or the version (command_line.h).
#include "core/console.h"
#include "core/run_end.h"
#include "core/seams/process.h"
#include "fixer/command_line.h"
#include "fixer/run_fixer.h"

int main(int argc, char** argv) {
  // Before anything of the run: help needs neither the screen nor the copy
  // buffer, and opens no file.
  if (const Request request = RequestOf(ProcessCommandLine(argc, argv)); request != Request::kRun) {
    AnswerRequest(request);
    EndRun(0);
  }
  ProcessStart();
  ConsoleStart();
  RunFixer();
  EndRun(0);
}
