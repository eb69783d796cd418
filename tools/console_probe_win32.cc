// For the tests under wine: runs a program in this console, then prints the
// console's window cell by cell on standard error and exits with the
// program's exit code. With "--ctrl-c", sends Ctrl-C to the program once its
// first write has reached the screen, holding its main thread meanwhile.
//   console-probe [--ctrl-c] PROGRAM
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }  // the program's to act on, not ours

void Print(const std::string& text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

// A failure of the probe itself, with the system's error code, so that the
// test's message says why.
void Fail(const char* what) {
  Print(std::string("console-probe: ") + what + " (error " + std::to_string(GetLastError()) + ")\n");
}

bool ReadWindow(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO& info, std::vector<CHAR_INFO>& cells) {
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  const SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  cells.assign(static_cast<size_t>(cols) * rows, CHAR_INFO{});
  SMALL_RECT region = info.srWindow;
  return ReadConsoleOutputW(out, cells.data(), COORD{cols, rows}, COORD{0, 0}, &region) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool sendBreak = arg < argc && std::string(argv[arg]) == "--ctrl-c";
  arg += sendBreak;
  // --attr XX: the whole console in this attribute first, as a previous
  // program may have left it.
  int startAttr = -1;
  if (arg + 1 < argc && std::string(argv[arg]) == "--attr") {
    startAttr = static_cast<int>(std::strtoul(argv[arg + 1], nullptr, 16));
    arg += 2;
  }
  if (arg != argc - 1) {
    Print("usage: console-probe [--ctrl-c] [--attr XX] PROGRAM\n");
    return 120;
  }
  SetConsoleCtrlHandler(IgnoreControl, TRUE);
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    Fail("no console");
    return 121;
  }
  if (startAttr >= 0) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return 124;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done;
    FillConsoleOutputAttribute(out, static_cast<WORD>(startAttr), cells, COORD{0, 0}, &done);
    SetConsoleTextAttribute(out, static_cast<WORD>(startAttr));
  }
  std::string command = std::string("\"") + argv[argc - 1] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    Fail("cannot start the program");
    return 122;
  }
  if (sendBreak) {
    // The first statement (the title) on row 1 means the handler is set.
    CONSOLE_SCREEN_BUFFER_INFO info;
    std::vector<CHAR_INFO> cells;
    while (WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
      if (ReadWindow(out, info, cells) && cells[8].Char.UnicodeChar == 0x25A0) break;
    }
    SuspendThread(child.hThread);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(300);  // the event's handler runs in a thread of its own
    ResumeThread(child.hThread);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);

  CONSOLE_SCREEN_BUFFER_INFO info;
  std::vector<CHAR_INFO> cells;
  if (!ReadWindow(out, info, cells)) {
    Fail("cannot read the console");
    return 123;
  }
  const int cols = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  char line[64];
  std::snprintf(line, sizeof line, "size %d %d\ncursor %d %d\n", cols, rows,
                info.dwCursorPosition.X - info.srWindow.Left + 1,
                info.dwCursorPosition.Y - info.srWindow.Top + 1);
  std::string dump = line;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const CHAR_INFO& c = cells[static_cast<size_t>(row * cols + col)];
      std::snprintf(line, sizeof line, "%04X:%02X ", c.Char.UnicodeChar, c.Attributes & 0xFF);
      dump += line;
    }
    dump += "\n";
  }
  Print(dump);
  return static_cast<int>(code);
}
