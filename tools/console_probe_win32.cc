// For the tests under wine: runs a program and prints its console's window
// cell by cell on standard error, then exits with the program's exit code.
//   console-probe [--ctrl-c] [--type LETTERS] [--attr XX] [--cursor C R] [--scrolled N]
//                 [--limit S] [--closed in,out,err] [--no-null-device] PROGRAM [WORD...]
//   console-probe --own-console PROMPT [--window shown|hidden|none]
//                 [--stdin FILE | --stdin-pipe] [--type-ahead] [--ctrl-c]
//                 [--press KEY,...] [--limit S] PROGRAM [WORD...]
// The first form runs the program in this console, which the two share, as
// cmd shares its console with what it starts; the dump is of the window after
// the program has ended.
// --ctrl-c: sends Ctrl-C to the program once its first write has reached the
//   screen, holding its main thread meanwhile.
// --type LETTERS: at that point (before the Ctrl-C, if any), the letters are
//   typed into the console, each key down and up, as keys a user types ahead
//   for the shell. The dump then ends with "input N LETTERS": the input
//   events left in the console after the program, and the letters of their
//   key presses (N -1: unreadable).
// --attr XX: the whole console in this attribute first, as a previous program
//   may have left it.
// --cursor C R: the cursor at column C, row R of the window first (from 1).
// --scrolled N: a screen buffer N rows taller than the window, with the window
//   at its bottom and the rows above full of a marker, as a console is after a
//   long session; the dump then ends with "outside C", C the number of cells
//   of those rows that the program changed (-1: unreadable).
// --limit S: the program still running after S seconds is ended; the dump is
//   then taken and the probe exits with 126.
// --closed in,out,err: the program is handed the probe's standard handles
//   but these, which it gets as none (NULL), as from a parent that has none
//   to give.
// --no-null-device: the null device (NUL) is not there while the program
//   runs: its definition is taken away first and put back after.
//
// --own-console: the program gets a console made for it alone, as Windows
// makes one for a program started from Explorer (CreateProcess with
// CREATE_NEW_CONSOLE, the window shown normally; under wine the window is a
// real one only when wine's desktop is on a display). The probe reads it without being one of its
// processes: while the program's main thread is held, it attaches, notes the
// console's window, opens its buffer and input, and detaches again. Once
// PROMPT shows in the window, the probe waits half a second, dumps the window
// and prints "window W visible V" (W 1: the console has a window; V 1: it is
// on the screen), "prompt 1" and "waiting W" (W 1: the program still ran),
// then presses the keys of --press in turn, printing "after KEY running R"
// for each; the last one is given the limit to end the program. A program
// that ends without showing PROMPT gets the dump of its last screen, the
// window's line and "prompt 0". Then "exit N". Keys: x (the letter, down and
// up), release (only the letter's key-up), ctrl-c (Ctrl held and C, as
// typed), and keys pressed and released alone, as a keyboard reports them:
// shift, right-shift, ctrl, right-ctrl, alt, right-alt, win, right-win,
// caps-lock, num-lock, scroll-lock (each lock key switching its light on).
// (The window cannot be closed: wine ends a console's processes itself, with
// exit code 0, when its host goes.)
// --window: shown (the default), hidden (shown with SW_HIDE, as a program
//   that runs another unseen asks), none (CREATE_NO_WINDOW: a console with no
//   window at all). Nobody presses a key in a window nobody sees: there no
//   key is pressed unless --press says so, and a program that shows PROMPT is
//   given the limit to end by itself.
// --stdin FILE, --stdin-pipe: standard input is that file, or a pipe the probe
//   keeps open and never writes; standard output and error are the console.
// --type-ahead: a key pressed in the console before the program has drawn
//   anything.
// --ctrl-c: as above, through the console's input.
// --limit: 30 seconds unless given.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Taken at start: detaching from a console drops the standard handles.
HANDLE ErrorOut = INVALID_HANDLE_VALUE;

BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }  // the program's to act on, not ours

void Print(const std::string& text) {
  DWORD written;
  WriteFile(ErrorOut, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// A failure of the probe itself, with the system's error code, so that the
// test's message says why.
void Fail(const char* what) {
  const DWORD error = GetLastError();
  Print(std::string("console-probe: ") + what + " (error " + std::to_string(error) + ")\n");
}

struct Options {
  bool sendBreak = false;
  std::string typed;  // --type
  int startAttr = -1;
  int cursorCol = 0;
  int cursorRow = 0;
  int scrolled = 0;
  DWORD limitMs = INFINITE;
  std::vector<std::string> closed;  // standard handles handed over as none
  bool noNullDevice = false;
  bool ownConsole = false;
  std::wstring prompt;
  std::string window = "shown";
  std::string stdinFile;
  bool stdinPipe = false;
  bool typeAhead = false;
  std::vector<std::string> keys;
  std::vector<std::string> command;  // the program and its words
};

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide += static_cast<wchar_t>(c);
  return wide;
}

// One word of a command line as the C runtime splits it again: quoted, with
// the backslashes before a quote doubled.
std::string Quoted(const std::string& word) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, '\\');
  return out + "\"";
}

std::wstring CommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += Quoted(word);
  }
  return Wide(line);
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

// The window as the tests parse it (console_dump.h); empty if unreadable.
std::string Dump(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::vector<CHAR_INFO> cells;
  if (!ReadWindow(out, info, cells)) return "";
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
  return dump;
}

// The first statement (the title) on row 1: its frame's first cell.
bool TitleShown(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::vector<CHAR_INFO> cells;
  return ReadWindow(out, info, cells) && cells.size() > 8 && cells[8].Char.UnicodeChar == 0x25A0;
}

bool WindowShows(HANDLE out, const std::wstring& text) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::vector<CHAR_INFO> cells;
  if (!ReadWindow(out, info, cells)) return false;
  const size_t cols = static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  for (size_t row = 0; row * cols < cells.size(); ++row) {
    std::wstring shown;
    for (size_t col = 0; col < cols; ++col) shown += cells[row * cols + col].Char.UnicodeChar;
    if (shown.find(text) != std::wstring::npos) return true;
  }
  return false;
}

bool Running(HANDLE process, DWORD ms = 0) {
  return WaitForSingleObject(process, ms) == WAIT_TIMEOUT;
}

// Holding the thread is asynchronous; reading its context waits until it holds.
void Hold(HANDLE thread) {
  SuspendThread(thread);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  GetThreadContext(thread, &context);
}

INPUT_RECORD KeyRecord(bool down, WORD key, WORD scan, wchar_t ch, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = key;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A key pressed and released by itself, no character with it: its code, its
// scan code, and the control key state on its press and on its release (a
// lock key's light is on from its press).
struct LoneKey {
  const char* name;
  WORD key;
  WORD scan;
  DWORD pressed;
  DWORD released;
};

constexpr WORD kScanCtrl = 0x1D;

const LoneKey kLoneKeys[] = {
    {"shift", VK_SHIFT, 0x2A, SHIFT_PRESSED, 0},
    {"right-shift", VK_SHIFT, 0x36, SHIFT_PRESSED, 0},
    {"ctrl", VK_CONTROL, kScanCtrl, LEFT_CTRL_PRESSED, 0},
    {"right-ctrl", VK_CONTROL, kScanCtrl, RIGHT_CTRL_PRESSED | ENHANCED_KEY, ENHANCED_KEY},
    {"alt", VK_MENU, 0x38, LEFT_ALT_PRESSED, 0},
    {"right-alt", VK_MENU, 0x38, RIGHT_ALT_PRESSED | ENHANCED_KEY, ENHANCED_KEY},
    {"win", VK_LWIN, 0x5B, ENHANCED_KEY, ENHANCED_KEY},
    {"right-win", VK_RWIN, 0x5C, ENHANCED_KEY, ENHANCED_KEY},
    {"caps-lock", VK_CAPITAL, 0x3A, CAPSLOCK_ON, CAPSLOCK_ON},
    {"num-lock", VK_NUMLOCK, 0x45, NUMLOCK_ON | ENHANCED_KEY, NUMLOCK_ON | ENHANCED_KEY},
    {"scroll-lock", VK_SCROLL, 0x46, SCROLLLOCK_ON, SCROLLLOCK_ON},
};

// The key's input records, as a keyboard gives them; empty for one the
// probe does not know.
std::vector<INPUT_RECORD> KeyRecords(const std::string& key) {
  constexpr WORD kScanX = 0x2D, kScanC = 0x2E;
  if (key == "x")
    return {KeyRecord(true, 'X', kScanX, L'x', 0), KeyRecord(false, 'X', kScanX, L'x', 0)};
  if (key == "release") return {KeyRecord(false, 'X', kScanX, L'x', 0)};
  for (const LoneKey& k : kLoneKeys) {
    if (key == k.name) {
      return {KeyRecord(true, k.key, k.scan, 0, k.pressed),
              KeyRecord(false, k.key, k.scan, 0, k.released)};
    }
  }
  if (key == "ctrl-c") {
    return {KeyRecord(true, VK_CONTROL, kScanCtrl, 0, LEFT_CTRL_PRESSED),
            KeyRecord(true, 'C', kScanC, 3, LEFT_CTRL_PRESSED),
            KeyRecord(false, 'C', kScanC, 3, LEFT_CTRL_PRESSED),
            KeyRecord(false, VK_CONTROL, kScanCtrl, 0, 0)};
  }
  return {};
}

bool Press(HANDLE in, const std::string& key) {
  const std::vector<INPUT_RECORD> records = KeyRecords(key);
  DWORD written = 0;
  return !records.empty() &&
         WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &written) &&
         written == records.size();
}

// Each letter's key down and up, as typed.
bool TypeLetters(HANDLE in, const std::string& letters) {
  std::vector<INPUT_RECORD> records;
  for (char c : letters) {
    const WORD key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
    records.push_back(KeyRecord(true, key, 0, static_cast<wchar_t>(c), 0));
    records.push_back(KeyRecord(false, key, 0, static_cast<wchar_t>(c), 0));
  }
  DWORD written = 0;
  return WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &written) &&
         written == records.size();
}

// What the console's input still holds, read without taking it: the events'
// count and the letters of the key presses among them.
std::string InputLeft(HANDLE in) {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(in, &count)) return "input -1\n";
  std::vector<INPUT_RECORD> records(count + 1);
  DWORD read = 0;
  if (count > 0 && !PeekConsoleInputW(in, records.data(), count, &read)) return "input -1\n";
  std::string letters;
  for (DWORD i = 0; i < read; ++i) {
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar != 0) {
      letters += static_cast<char>(key.uChar.UnicodeChar);
    }
  }
  return "input " + std::to_string(count) + " " + letters + "\n";
}

void SendBreak(HANDLE thread, HANDLE in) {
  Hold(thread);
  Press(in, "ctrl-c");
  Sleep(300);  // the event's handler runs in a thread of its own
  ResumeThread(thread);
}

// The console made for the program, reached while the program is held, so
// that it never sees the probe among its console's processes.
bool ReachConsole(const PROCESS_INFORMATION& child, HANDLE& out, HANDLE& in, HWND& window,
                  bool typeAhead) {
  for (int tries = 0; tries < 10000 && Running(child.hProcess); ++tries) {
    Hold(child.hThread);
    bool reached = false;
    if (AttachConsole(child.dwProcessId)) {
      // Opened while attached, these stay the console's after detaching;
      // the input keeps it readable after the program has ended.
      out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
      reached = out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE;
      window = GetConsoleWindow();
      if (reached && typeAhead) reached = Press(in, "x");
      FreeConsole();
    }
    ResumeThread(child.hThread);
    if (reached) return true;
    Sleep(1);
  }
  return false;
}

// The console's window as the reader would find it: there at all, and on
// the screen. Asked when the dump is taken, once the console's host has
// long finished showing it.
std::string WindowLine(HWND window) {
  const bool visible = window != nullptr && IsWindowVisible(window);
  return "window " + std::to_string(window != nullptr) + " visible " + std::to_string(visible) +
         "\n";
}

int RunOwnConsole(const Options& o) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // As Explorer starts a program: a console of its own, its window shown.
  DWORD flags = CREATE_NEW_CONSOLE;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  if (o.window == "hidden") startup.wShowWindow = SW_HIDE;
  if (o.window == "none") {
    flags = CREATE_NO_WINDOW;
    startup.dwFlags = 0;
  }
  const bool redirected = !o.stdinFile.empty() || o.stdinPipe;
  HANDLE pipeEnd = nullptr;  // held open, never written: a read of it would wait for ever
  if (redirected) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    if (o.stdinPipe) {
      if (!CreatePipe(&startup.hStdInput, &pipeEnd, &inherited, 0)) {
        Fail("cannot make a pipe");
        return 122;
      }
      SetHandleInformation(pipeEnd, HANDLE_FLAG_INHERIT, 0);
    } else {
      startup.hStdInput = CreateFileW(Wide(o.stdinFile).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
      if (startup.hStdInput == INVALID_HANDLE_VALUE) {
        Fail("cannot open the file for standard input");
        return 122;
      }
    }
    // Standard output and error left to the new console.
  }
  std::wstring command = CommandLine(o.command);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, redirected, flags, nullptr,
                      nullptr, &startup, &child)) {
    Fail("cannot start the program");
    return 122;
  }
  FreeConsole();  // our own: a process attaches to one console at a time
  HANDLE out = INVALID_HANDLE_VALUE, in = INVALID_HANDLE_VALUE;
  HWND window = nullptr;
  if (!ReachConsole(child, out, in, window, o.typeAhead)) {
    Fail("cannot reach the program's console");
    TerminateProcess(child.hProcess, 127);
    return 123;
  }
  const ULONGLONG deadline = GetTickCount64() + o.limitMs;
  bool breakSent = !o.sendBreak;
  bool prompted = false;
  for (;;) {
    const bool ended = !Running(child.hProcess);
    if (!breakSent && TitleShown(out)) {
      SendBreak(child.hThread, in);
      breakSent = true;
    }
    prompted = WindowShows(out, o.prompt);
    if (prompted || ended) break;
    if (GetTickCount64() > deadline) {
      Print(Dump(out) + WindowLine(window) + "prompt 0\nconsole-probe: the program still runs\n");
      TerminateProcess(child.hProcess, 126);
      return 126;
    }
    Sleep(5);
  }
  if (!prompted) {
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    Print(Dump(out) + WindowLine(window) + "prompt 0\nexit " + std::to_string(code) + "\n");
    return static_cast<int>(code);
  }
  const bool waiting = Running(child.hProcess, 500);
  std::string report =
      Dump(out) + WindowLine(window) + "prompt 1\nwaiting " + std::to_string(waiting) + "\n";
  const bool seen = o.window == "shown";
  const std::vector<std::string> keys =
      !o.keys.empty() || !seen ? o.keys : std::vector<std::string>{"x"};
  for (size_t i = 0; i < keys.size(); ++i) {
    const bool last = i + 1 == keys.size();
    if (!Press(in, keys[i])) report += "console-probe: cannot press " + keys[i] + "\n";
    const bool running = Running(child.hProcess, last ? o.limitMs : 300);
    report += "after " + keys[i] + " running " + std::to_string(running) + "\n";
  }
  if (keys.empty()) Running(child.hProcess, o.limitMs);  // its own end, if it comes
  if (Running(child.hProcess)) {
    Print(report + "console-probe: the program still runs\n");
    TerminateProcess(child.hProcess, 126);
    return 126;
  }
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  Print(report + "exit " + std::to_string(code) + "\n");
  if (pipeEnd != nullptr) CloseHandle(pipeEnd);
  return static_cast<int>(code);
}

// The null device's definition, taken away while the object lives, as on a
// system without NUL, and put back at its end.
class WithoutNullDevice {
 public:
  // False if NUL cannot be taken away, or can still be opened afterwards.
  bool Remove() {
    if (QueryDosDeviceW(kName, target_, MAX_PATH) == 0) return false;
    removed_ = DefineDosDeviceW(
        DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH | DDD_EXACT_MATCH_ON_REMOVE, kName, target_);
    const HANDLE still = CreateFileW(kName, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
    if (still == INVALID_HANDLE_VALUE) return removed_;
    CloseHandle(still);
    return false;
  }
  ~WithoutNullDevice() {
    if (removed_) DefineDosDeviceW(DDD_RAW_TARGET_PATH, kName, target_);
  }

 private:
  static constexpr wchar_t kName[] = L"NUL";
  wchar_t target_[MAX_PATH] = {};  // \Device\Null
  bool removed_ = false;
};

// The probe's own standard handle, for the program to inherit, or none when
// --closed names it.
HANDLE Handed(const Options& o, DWORD which, const char* name) {
  if (std::find(o.closed.begin(), o.closed.end(), name) != o.closed.end()) return nullptr;
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

int RunSharedConsole(const Options& o) {
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    Fail("no console");
    return 121;
  }
  if (o.scrolled > 0 && !ScrollDown(out, o.scrolled)) {
    Fail("cannot scroll the console's window");
    return 125;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return 124;
  if (o.startAttr >= 0) {
    // From the window's top: the marked rows above a scrolled window stay.
    const DWORD cells =
        static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y - info.srWindow.Top);
    DWORD done;
    FillConsoleOutputAttribute(out, static_cast<WORD>(o.startAttr), cells,
                               COORD{0, info.srWindow.Top}, &done);
    SetConsoleTextAttribute(out, static_cast<WORD>(o.startAttr));
  }
  if (o.cursorCol > 0 && !SetConsoleCursorPosition(
                             out, COORD{static_cast<SHORT>(info.srWindow.Left + o.cursorCol - 1),
                                        static_cast<SHORT>(info.srWindow.Top + o.cursorRow - 1)})) {
    Fail("cannot move the cursor");
    return 125;
  }
  std::wstring command = CommandLine(o.command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!o.closed.empty()) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Handed(o, STD_INPUT_HANDLE, "in");
    startup.hStdOutput = Handed(o, STD_OUTPUT_HANDLE, "out");
    startup.hStdError = Handed(o, STD_ERROR_HANDLE, "err");
  }
  WithoutNullDevice nullDevice;
  if (o.noNullDevice && !nullDevice.Remove()) {
    Fail("cannot take the null device away");
    return 125;
  }
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    Fail("cannot start the program");
    return 122;
  }
  const HANDLE in = o.typed.empty() ? INVALID_HANDLE_VALUE
                                     : CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr);
  if (!o.typed.empty() && in == INVALID_HANDLE_VALUE) {
    Fail("cannot open the console's input");
    TerminateProcess(child.hProcess, 127);
    return 123;
  }
  if (o.sendBreak || !o.typed.empty()) {
    while (Running(child.hProcess) && !TitleShown(out)) {
    }
    Hold(child.hThread);
    if (!o.typed.empty() && !TypeLetters(in, o.typed)) Fail("cannot type into the console");
    if (o.sendBreak) {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      Sleep(300);  // the event's handler runs in a thread of its own
    }
    ResumeThread(child.hThread);
  }
  if (WaitForSingleObject(child.hProcess, o.limitMs) == WAIT_TIMEOUT) {
    Print(Dump(out) + "console-probe: the program still runs\n");
    TerminateProcess(child.hProcess, 126);
    return 126;
  }
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);

  std::string dump = Dump(out);
  if (dump.empty()) {
    Fail("cannot read the console");
    return 123;
  }
  if (o.scrolled > 0) {
    if (!GetConsoleScreenBufferInfo(out, &info)) return 123;
    const int changed = ChangedMarkedRows(out, info.dwSize.X, static_cast<SHORT>(o.scrolled));
    dump += "outside " + std::to_string(changed) + "\n";
  }
  if (!o.typed.empty()) dump += InputLeft(in);
  Print(dump);
  return static_cast<int>(code);
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t from = 0;
  for (size_t comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
    items.push_back(list.substr(from, comma - from));
  }
  items.push_back(list.substr(from));
  return items;
}

// The options, then the program and its words; false for a line the probe
// does not understand.
bool ParseOptions(int argc, char** argv, Options& o) {
  int arg = 1;
  const auto value = [&]() -> const char* { return arg + 1 < argc ? argv[++arg] : nullptr; };
  for (; arg < argc; ++arg) {
    const std::string option = argv[arg];
    const char* v = nullptr;
    if (option == "--ctrl-c") {
      o.sendBreak = true;
    } else if (option == "--type" && (v = value())) {
      o.typed = v;
    } else if (option == "--attr" && (v = value())) {
      o.startAttr = static_cast<int>(std::strtoul(v, nullptr, 16));
    } else if (option == "--cursor" && (v = value()) && arg + 1 < argc) {
      o.cursorCol = std::atoi(v);
      o.cursorRow = std::atoi(argv[++arg]);
      if (o.cursorCol < 1 || o.cursorRow < 1) return false;
    } else if (option == "--scrolled" && (v = value())) {
      o.scrolled = std::atoi(v);
      if (o.scrolled < 0 || o.scrolled > 1000) return false;
    } else if (option == "--closed" && (v = value())) {
      o.closed = Split(v);
      for (const std::string& name : o.closed) {
        if (name != "in" && name != "out" && name != "err") return false;
      }
    } else if (option == "--no-null-device") {
      o.noNullDevice = true;
    } else if (option == "--limit" && (v = value())) {
      o.limitMs = static_cast<DWORD>(std::strtoul(v, nullptr, 10) * 1000);
    } else if (option == "--own-console" && (v = value())) {
      o.ownConsole = true;
      o.prompt = Wide(v);
    } else if (option == "--window" && (v = value())) {
      o.window = v;
      if (o.window != "shown" && o.window != "hidden" && o.window != "none") return false;
    } else if (option == "--stdin" && (v = value())) {
      o.stdinFile = v;
    } else if (option == "--stdin-pipe") {
      o.stdinPipe = true;
    } else if (option == "--type-ahead") {
      o.typeAhead = true;
    } else if (option == "--press" && (v = value())) {
      o.keys = Split(v);
    } else {
      break;
    }
  }
  o.command.assign(argv + arg, argv + argc);
  if (o.command.empty() || (o.ownConsole && o.prompt.empty())) return false;
  // The own console's options need it, and the shared one's do not fit it.
  const bool ownOnly = !o.stdinFile.empty() || o.stdinPipe || o.typeAhead || !o.keys.empty() ||
                       o.window != "shown";
  const bool sharedOnly = o.startAttr >= 0 || o.cursorCol > 0 || o.scrolled > 0 ||
                          !o.closed.empty() || o.noNullDevice || !o.typed.empty();
  if (o.ownConsole ? sharedOnly : ownOnly) return false;
  for (const std::string& key : o.keys) {
    if (KeyRecords(key).empty()) return false;
  }
  if (o.ownConsole && o.limitMs == INFINITE) o.limitMs = 30 * 1000;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ErrorOut = GetStdHandle(STD_ERROR_HANDLE);
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Print(
        "usage: console-probe [--ctrl-c] [--type LETTERS] [--attr XX] [--cursor C R] "
        "[--scrolled N] [--limit S] "
        "[--closed in,out,err] [--no-null-device] PROGRAM [WORD...]\n"
        "       console-probe --own-console PROMPT [--window shown|hidden|none] "
        "[--stdin FILE | --stdin-pipe] [--type-ahead] [--ctrl-c] [--press KEY,...] [--limit S] "
        "PROGRAM [WORD...]\n");
    return 120;
  }
  SetConsoleCtrlHandler(IgnoreControl, TRUE);
  return options.ownConsole ? RunOwnConsole(options) : RunSharedConsole(options);
}
