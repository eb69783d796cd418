#include "core/write_statement.h"

#include "core/console.h"
#include "core/dos_codes.h"
#include "core/run_end.h"

namespace {

void EndStatement() {
  if (!ConsoleEndStatement()) return;
  ConsoleEchoBreak();
  EndRun(kBreakExitCode);  // the echo is shown as the console ends
}

}  // namespace

void WriteText(Text text) {
  ConsolePut(text);
  EndStatement();
}

void WriteLine(Text text) {
  ConsolePut(text);
  ConsolePut(kLineEnd);
  EndStatement();
}
