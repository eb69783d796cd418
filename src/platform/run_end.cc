#include "platform/run_end.h"

#include "platform/console.h"
#include "platform/process.h"

void EndRun(uint8_t exitCode) {
  ConsoleEnd();
  ProcessExit(exitCode);
}

void ReportRunFailure(uint16_t code, CodeLocation where) {
  ConsoleEnd();
  char line[kRunFailureLineLength];
  FormatRunFailure(code, where, line);
  WriteStandardOutput(line, kRunFailureLineLength);
  ProcessExit(static_cast<uint8_t>(code & 0xFF));
}
