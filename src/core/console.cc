/*
 * Keeps the program's one screen in memory and hands it to the system's backend. Drawing calls
 * change only that model; ConsoleEndStatement presents it and then asks whether a break was noted.
 * Started guards the backend calls, so after ConsoleModelOnly the same drawing calls work with
 * nothing shown.
 */
#include "core/console.h"

#include "core/seams/console_backend.h"

namespace {

constexpr Text kBreakEcho = "^C\r\n";

// Constant-initialised: nothing runs before main, which a DOS program has no
// one to call. BackendStart gives it its size and attribute.
constinit TextScreen Screen;
bool Started = false;

}  // namespace

void ConsoleStart() {
  BackendStart(Screen);
  Started = true;
}

void ConsoleEnd() {
  if (!Started) return;
  // Cleared before BackendEnd, so a second call returns at once and the backend is ended once per
  // start.
  Started = false;
  BackendEnd(Screen);
}

void ConsoleModelOnly(int cols, int rows) {
  ConsoleEnd();
  Screen.Reset(cols, rows, kDefaultStartAttr);
}

void ClearScreen() { Screen.Clear(); }
void GotoXY(int col, int row) { Screen.MoveCursor(col, row); }
int WhereY() { return Screen.cursorRow; }
void TextColor(uint8_t colour) { Screen.SetForeground(colour); }
void TextBackground(uint8_t colour) { Screen.SetBackground(colour); }

void ConsolePut(Text text) {
  for (uint16_t i = 0; i < text.length; ++i) Screen.Put(static_cast<uint8_t>(text.chars[i]));
}

bool ConsoleEndStatement() {
  if (!Started) return false;
  BackendPresent(Screen);
  return BackendTakeBreak();
}

void ConsoleEchoBreak() {
  if (Started) BackendDiscardTypeAhead();
  ConsolePut(kBreakEcho);
}

const TextScreen& ConsoleScreen() { return Screen; }
