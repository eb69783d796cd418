#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/run_failure.h"

void ReportRunFailure(uint16_t code, CodeLocation where) {
  ConsoleEnd();
  // Straight to the handle: no text mode to turn the line end into CR CR LF.
  const std::string line = FormatRunFailure(code, where);
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
            &written, nullptr);
  ExitProcess(code & 0xFF);
}
