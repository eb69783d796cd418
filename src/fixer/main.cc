// quorva8-fix: run once in the magazine's directory. Arguments are ignored.
#include "fixer/run_fixer.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/run_end.h"

int main() {
  ProcessStart();
  ConsoleStart();
  RunFixer();
  EndRun(0);
}
