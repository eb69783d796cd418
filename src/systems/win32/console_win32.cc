// The console on the Windows console: cells and attributes through the
// console API, which is the PC's text screen's own model (a character and an
// attribute byte per cell); or plain lines on standard error without one.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/seams/console_backend.h"
#include "systems/hosted/cp437_hosted.h"
#include "systems/hosted/plain_lines_hosted.h"
#include "systems/win32/console_control_win32.h"

namespace {

constexpr int kMaxCols = 80;
constexpr int kFallbackRows = 25;

HANDLE Out = INVALID_HANDLE_VALUE;  // the console's screen buffer
HANDLE In = INVALID_HANDLE_VALUE;
COORD Origin{};                      // the window's top left in the buffer
std::vector<CHAR_INFO> Shown;        // what the console shows
bool ShownKnown = false;
PlainLines Plain;
std::string Lines;

volatile LONG BreakPending = 0;

CHAR_INFO CellInfo(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
  info.Attributes = cell.attr;  // the PC's attribute byte, bit for bit
  return info;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

void PresentConsole(TextScreen& screen) {
  const ScreenEvents events = screen.TakeEvents();
  // The rows that changed, written as one rectangle.
  int top = screen.rows + 1, bottom = 0;
  std::vector<CHAR_INFO> cells(static_cast<size_t>(screen.CellCount()));
  for (int row = 1; row <= screen.rows; ++row) {
    for (int col = 1; col <= screen.cols; ++col) {
      const size_t i = static_cast<size_t>((row - 1) * screen.cols + (col - 1));
      cells[i] = CellInfo(screen.cells[i]);
      if (!ShownKnown || !SameCell(cells[i], Shown[i])) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  if (bottom >= top) {
    SMALL_RECT region{Origin.X, static_cast<SHORT>(Origin.Y + top - 1),
                      static_cast<SHORT>(Origin.X + screen.cols - 1),
                      static_cast<SHORT>(Origin.Y + bottom - 1)};
    WriteConsoleOutputW(Out, cells.data() + (top - 1) * screen.cols,
                        COORD{static_cast<SHORT>(screen.cols), static_cast<SHORT>(bottom - top + 1)},
                        COORD{0, 0}, &region);
    Shown = std::move(cells);
    ShownKnown = true;
  }
  SetConsoleCursorPosition(Out, COORD{static_cast<SHORT>(Origin.X + screen.cursorCol - 1),
                                      static_cast<SHORT>(Origin.Y + screen.cursorRow - 1)});
  for (uint32_t i = 0; i < events.bells; ++i) {
    DWORD written;
    WriteConsoleW(Out, L"\a", 1, &written, nullptr);
  }
}

void Present(TextScreen& screen, bool final) {
  if (Out != INVALID_HANDLE_VALUE) return PresentConsole(screen);
  Lines.clear();
  Plain.Render(screen, Lines, final);
  DWORD written;
  if (!Lines.empty()) {
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), Lines.data(), static_cast<DWORD>(Lines.size()),
              &written, nullptr);
  }
}

}  // namespace

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&BreakPending, 1);
  return TRUE;
}

void BackendStart(TextScreen& screen) {
  int cols = kMaxCols;
  int rows = kFallbackRows;
  // The console itself, not standard output: a redirection keeps only the
  // failure report.
  Out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  uint8_t startAttr = kDefaultStartAttr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (Out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(Out, &info)) {
    Origin = COORD{info.srWindow.Left, info.srWindow.Top};
    // The console can be read, as the PC's screen can: the run starts in the
    // attribute under the cursor, blink (here: bright background) cleared.
    WORD under = 0;
    DWORD read = 0;
    if (ReadConsoleOutputAttribute(Out, &under, 1, info.dwCursorPosition, &read) && read == 1) {
      startAttr = static_cast<uint8_t>(under & 0xFF & ~kBlinkBit);
    }
    cols = std::min(kMaxCols, info.srWindow.Right - info.srWindow.Left + 1);
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    In = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
  } else if (Out != INVALID_HANDLE_VALUE) {
    CloseHandle(Out);
    Out = INVALID_HANDLE_VALUE;
  }
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  screen.Reset(cols, rows, startAttr);
  ShownKnown = false;
}

void BackendPresent(TextScreen& screen) { Present(screen, false); }

bool BackendTakeBreak() { return InterlockedExchange(&BreakPending, 0) != 0; }

void BackendDiscardTypeAhead() {
  if (In != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(In);
}

void BackendEnd(TextScreen& screen) {
  Present(screen, true);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}
