// The process in a web page: a run is one instance of the program, started
// by the page and ended here. Standard output is the screen (the report line
// is written at the cursor, as DOS writes it); the page is told the exit code
// and the report only once the screen and the files are final.
#include <emscripten.h>

#include "platform/process.h"
#include "platform/run_end.h"
#include "platform/web/web_console.h"

namespace {

// What went to standard output: the report line, if any.
char Output[kRunFailureLineLength];
uint16_t OutputLength = 0;

}  // namespace

// The writers still open (a failure inside a target) are dropped, as the
// operating system closes a program's files: the file stays as it was. Then
// the page learns how the run ended, and the run waits for ever: nothing of
// it runs again, and the page lets the instance go.
EM_ASYNC_JS(void, web_process_end, (int code, const char* output, int length), {
  await Module.host.files.abandon();
  Module.host.runEnded(code, UTF8ToString(output, length));
  await new Promise(() => {});
});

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

void ProcessExit(uint8_t code) {
  web_process_end(code, Output, OutputLength);
  __builtin_trap();  // never reached: the wait above does not end
}
