#include "platform/write_statement.h"

#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/run_end.h"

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
