// The process in a web page: a run is one instance of the program, started
// by the page and ended here. Standard output is the screen (the report line
// is written at the cursor, as DOS writes it); the page is told the exit code
// and the report only once the screen and the files are final.
#include "core/run_end.h"
#include "core/seams/process.h"
#include "systems/web/console_web.h"
#include "systems/web/page_host_web.h"

namespace {

// What went to standard output: the report line, if any.
char Output[kRunFailureLineLength];
uint16_t OutputLength = 0;

}  // namespace

// A page gives a program no standard handles to hold, and the copy buffer
// is the program's own.
void ProcessStart() {}

// Standard output is the screen, where a line ends as on DOS's.
const Text kStandardLineEnd = "\r\n";

void WriteStandardOutput(const char* text, uint16_t length) {
  for (uint16_t i = 0; i < length && OutputLength < sizeof Output; ++i) {
    Output[OutputLength++] = text[i];
  }
  WebConsoleWriteOutput(text, length);
}

// The writers still open (a failure inside a target) are dropped first, as
// the system closes a program's files: the page must never show the run as
// ended while a file of it is still being let go. Then the page learns how
// the run ended, and the run waits for ever: nothing of it runs again, and
// the page lets the instance go.
void ProcessExit(uint8_t code) {
  web_drop_writers();
  web_run_ended(code, Output, OutputLength);
  web_wait_forever();
  __builtin_trap();  // never reached: the wait above does not end
}
