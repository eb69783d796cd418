// For the tests under wine: runs a program in this console, then prints the
// console's window cell by cell on standard error and exits with the
// program's exit code.
//   console-probe [--ctrl-c] [--attr XX] [--scrolled N] PROGRAM
// --ctrl-c: sends Ctrl-C to the program once its first write has reached the
//   screen, holding its main thread meanwhile.
// --attr XX: the whole console in this attribute first, as a previous program
//   may have left it.
// --scrolled N: a screen buffer N rows taller than the window, with the window
//   at its bottom and the rows above full of a marker, as a console is after a
//   long session; the dump then ends with "outside C", C the number of cells
//   of those rows that the program changed (-1: unreadable).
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
  const DWORD error = GetLastError();
  Print(std::string("console-probe: ") + what + " (error " + std::to_string(error) + ")\n");
}

bool ReadWindow(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO& info, std::vector<CHAR_INFO>& cells) {
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  const SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  cells.assign(static_cast<size_t>(cols) * rows, CHAR_INFO{});
  SMALL_RECT region = info.srWindow;
  return ReadConsoleOutputW(out, cells.data(), COORD{cols, rows}, COORD{0, 0}, &region) != 0;
}

// What the rows above a scrolled window hold: text the program must leave alone.
constexpr WCHAR kMarkerChar = L'#';
constexpr WORD kMarkerAttr = 0x1E;

// The buffer `rows` rows taller, the window moved down by as many, the rows
// above it marked, the cursor at the window's top left.
bool ScrollDown(HANDLE out, int rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  const SHORT windowRows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  const SHORT top = static_cast<SHORT>(rows);
  const COORD size{info.dwSize.X, static_cast<SHORT>(top + windowRows)};
  if (!SetConsoleScreenBufferSize(out, size)) return false;
  SMALL_RECT window{info.srWindow.Left, top, info.srWindow.Right,
                    static_cast<SHORT>(top + windowRows - 1)};
  if (!SetConsoleWindowInfo(out, TRUE, &window)) return false;
  const DWORD marked = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(top);
  DWORD done;
  FillConsoleOutputCharacterW(out, kMarkerChar, marked, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(out, kMarkerAttr, marked, COORD{0, 0}, &done);
  if (!SetConsoleCursorPosition(out, COORD{window.Left, top})) return false;
  // The console must say what was asked, or the test would prove nothing.
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  return info.srWindow.Top == top && info.dwCursorPosition.Y == top;
}

// The cells of the `rows` marked rows that no longer hold the marker.
int ChangedMarkedRows(HANDLE out, SHORT cols, SHORT rows) {
  std::vector<CHAR_INFO> cells(static_cast<size_t>(cols) * rows);
  SMALL_RECT region{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
  if (!ReadConsoleOutputW(out, cells.data(), COORD{cols, rows}, COORD{0, 0}, &region)) return -1;
  int changed = 0;
  for (const CHAR_INFO& c : cells) {
    changed += c.Char.UnicodeChar != kMarkerChar || c.Attributes != kMarkerAttr;
  }
  return changed;
}

}  // namespace

int main(int argc, char** argv) {
  bool sendBreak = false;
  int startAttr = -1;
  int scrolled = 0;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string option = argv[arg];
    if (option == "--ctrl-c") {
      sendBreak = true;
    } else if (option == "--attr" && arg + 2 < argc) {
      startAttr = static_cast<int>(std::strtoul(argv[++arg], nullptr, 16));
    } else if (option == "--scrolled" && arg + 2 < argc) {
      scrolled = static_cast<int>(std::strtoul(argv[++arg], nullptr, 10));
    } else {
      break;
    }
  }
  if (arg != argc - 1 || scrolled < 0 || scrolled > 1000) {
    Print("usage: console-probe [--ctrl-c] [--attr XX] [--scrolled N] PROGRAM\n");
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
  if (scrolled > 0 && !ScrollDown(out, scrolled)) {
    Fail("cannot scroll the console's window");
    return 125;
  }
  if (startAttr >= 0) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return 124;
    // From the window's top: the marked rows above a scrolled window stay.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                        static_cast<DWORD>(info.dwSize.Y - info.srWindow.Top);
    DWORD done;
    FillConsoleOutputAttribute(out, static_cast<WORD>(startAttr), cells,
                               COORD{0, info.srWindow.Top}, &done);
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
  if (scrolled > 0) {
    const int changed = ChangedMarkedRows(out, info.dwSize.X, static_cast<SHORT>(scrolled));
    dump += "outside " + std::to_string(changed) + "\n";
  }
  Print(dump);
  return static_cast<int>(code);
}
