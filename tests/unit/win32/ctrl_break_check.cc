// ctrl-break-check.exe, cross-built with the Windows program: the fixer's
// run with Ctrl-Break (or, given "c", Ctrl-C) handed to the console's
// control handler as Windows hands it, in a thread of its own, before the
// run's first statement ends. Wine sends no Ctrl-Break to a program; the
// wine suite runs this under console-probe and holds it to a break's end:
// "^C" after the title, exit code 255, no report, no file touched
// (tests/e2e/wine/wine_ctrl_break_test.cc).
#include <windows.h>

#include <cstring>

#include "core/console.h"
#include "core/run_end.h"
#include "core/seams/process.h"
#include "fixer/run_fixer.h"
#include "systems/win32/console_control_win32.h"

namespace {

constexpr int kCheckFailed = 120;

DWORD WINAPI Deliver(void* event) { return OnConsoleControl(*static_cast<DWORD*>(event)); }

}  // namespace

int main(int argc, char** argv) {
  DWORD event = argc > 1 && std::strcmp(argv[1], "c") == 0 ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  ProcessStart();
  ConsoleStart();
  const HANDLE thread = CreateThread(nullptr, 0, Deliver, &event, 0, nullptr);
  DWORD handled = FALSE;
  if (thread == nullptr || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeThread(thread, &handled)) {
    return kCheckFailed;
  }
  // An event no handler takes ends the process in Windows' own handler.
  if (!handled) ExitProcess(STATUS_CONTROL_C_EXIT);
  RunFixer();
  EndRun(0);
}
