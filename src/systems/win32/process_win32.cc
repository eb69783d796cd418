#include <windows.h>

#include "core/run_end.h"
#include "core/seams/process.h"
#include "report_locations.h"
#include "systems/win32/error_codes_win32.h"

namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// Shown when the program's console was made for it alone, in a window
// somebody sees, as Windows makes one for a program started from Explorer:
// the window would close with the run's last line the moment the program
// ends.
constexpr wchar_t kCloseWindowPrompt[] = L"Press any key to close this window.";
constexpr wchar_t kLineEnd[] = L"\r\n";

// The run's exit code, for the end of the wait in the control handler's
// thread.
volatile LONG WaitExitCode = 0;

// Only this process on its console: nobody started it from cmd, PowerShell
// or a batch file, which would share the console and keep the window. No
// console at all gives 0.
bool ConsoleIsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// A window that somebody can see. A console made with CREATE_NO_WINDOW (a
// GUI program running the fixer unseen) has none; one whose starter asked
// for it hidden (SW_HIDE) has a window nobody sees. No key could ever come
// from either. Whether the window is visible is not asked of the window
// itself: a console shown in a terminal program such as Windows Terminal
// hands out a stand-in window, normally hidden while its text is on screen.
bool WindowSeen() {
  if (GetConsoleWindow() == nullptr) return false;
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) == 0 || startup.wShowWindow != SW_HIDE;
}

// Keys are read from standard input only when it is the console itself: a
// pipe or a file there means somebody else feeds the program, and nobody
// waits at a keyboard.
bool InputIsConsole(HANDLE in) {
  DWORD mode;
  return in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode) != 0;
}

// A key pressed down, not a modifier or a lock key alone, nor a release.
bool IsKeyPress(const INPUT_RECORD& input) {
  if (input.EventType != KEY_EVENT || !input.Event.KeyEvent.bKeyDown) return false;
  switch (input.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN:
    case VK_RWIN: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return false;
    case 0:  // no key; a character alone (pasted, or from an input method) counts
      return input.Event.KeyEvent.uChar.UnicodeChar != 0;
    default:
      return true;
  }
}

// Ctrl-C or Ctrl-Break ends the wait like a key; the window closing, a log-off
// or a shutdown end it too. The run's code stays the exit code either way.
BOOL WINAPI OnControlWhileWaiting(DWORD) { ExitProcess(static_cast<UINT>(WaitExitCode)); }

void Write(HANDLE out, const wchar_t* text, DWORD length) {
  DWORD written;
  WriteConsoleW(out, text, length, &written, nullptr);
}

// The prompt where the cursor is, which every end of a run leaves at the
// start of the row after its last line (the closing line's empty row, the
// report, the break's "^C", the help), in the console's own colours as the
// report is; then one key.
void WaitForKeyInOwnWindow(uint8_t code) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!ConsoleIsOwn() || !WindowSeen() || !InputIsConsole(in)) return;
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
  if (out == INVALID_HANDLE_VALUE) return;  // nowhere to ask: no wait
  InterlockedExchange(&WaitExitCode, code);
  SetConsoleCtrlHandler(OnControlWhileWaiting, TRUE);
  // Keys pressed during the run would close the window before anybody read it.
  FlushConsoleInputBuffer(in);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info) && info.dwCursorPosition.X != 0) {
    Write(out, kLineEnd, 2);
  }
  Write(out, kCloseWindowPrompt, sizeof kCloseWindowPrompt / sizeof kCloseWindowPrompt[0] - 1);
  INPUT_RECORD input;
  DWORD read;
  // A read that fails is a console gone: nothing left to wait for.
  while (ReadConsoleInputW(in, &input, 1, &read) && read == 1 && !IsKeyPress(input)) {
  }
  // Should the window stay (a terminal that keeps it), what follows starts
  // on a line of its own.
  Write(out, kLineEnd, 2);
}

}  // namespace

// A standard handle the parent left invalid is held on NUL, so the screen's
// lines and the report go nowhere, as on the other systems. Without NUL the
// run ends before it opens a file, as there too, with a report that says why
// (on standard output, should that be open).
void ProcessStart() {
  for (DWORD which : kStandardHandles) {
    const HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    if (nowhere == INVALID_HANDLE_VALUE) {
      ReportRunFailure(DosCodeForWin32(GetLastError()), kAtStandardHandles);
    }
    SetStdHandle(which, nowhere);
  }
}

const Text kStandardLineEnd = "\r\n";

// Straight to the handle: no text mode to turn the line end into CR CR LF.
void WriteStandardOutput(const char* text, uint16_t length) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

// Every end of a run comes here, after its report if it has one.
void ProcessExit(uint8_t code) {
  WaitForKeyInOwnWindow(code);
  ExitProcess(code);
}
