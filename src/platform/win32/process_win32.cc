#include <windows.h>

#include "platform/process.h"

namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

}  // namespace

// A standard handle the parent left invalid is held on NUL, so the screen's
// lines and the report go nowhere, as on the other systems.
void ProcessStart() {
  for (DWORD which : kStandardHandles) {
    const HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    if (nowhere != INVALID_HANDLE_VALUE) SetStdHandle(which, nowhere);
  }
}

CommandLine ProcessCommandLine(int argc, char** argv) {
  if (argc < 1) return CommandLine{};
  return CommandLine{argc - 1, argv + 1};
}

const Text kStandardLineEnd = "\r\n";

// Straight to the handle: no text mode to turn the line end into CR CR LF.
void WriteStandardOutput(const char* text, uint16_t length) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

void ProcessExit(uint8_t code) { ExitProcess(code); }
