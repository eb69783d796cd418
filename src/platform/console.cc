#include "platform/console.h"

#include <cstdlib>
#include <string>

#include "platform/console_backend.h"
#include "platform/dos_codes.h"

namespace {

constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 25;
constexpr std::string_view kBreakEcho = "^C\r\n";

TextScreen Screen = [] {
  TextScreen screen;
  screen.Reset(kDefaultCols, kDefaultRows, kStartAttr);
  return screen;
}();
bool Started = false;

void PutAll(std::string_view text) {
  for (char c : text) Screen.Put(static_cast<uint8_t>(c));
}

}  // namespace

void ConsoleStart() {
  BackendStart(Screen);
  Started = true;
}

void ConsoleEnd() {
  if (!Started) return;
  // Cleared before the backend is called, so that a call arriving during BackendEnd returns at
  // once.
  Started = false;
  BackendEnd(Screen);
}

void ClearScreen() { Screen.Clear(); }
void GotoXY(int col, int row) { Screen.MoveCursor(col, row); }
int WhereY() { return Screen.cursorRow; }
void TextColor(uint8_t colour) { Screen.SetForeground(colour); }
void TextBackground(uint8_t colour) { Screen.SetBackground(colour); }

void WriteText(std::string_view text) {
  PutAll(text);
  if (!Started) return;
  BackendPresent(Screen);
  if (BackendTakeBreak()) {
    BackendDiscardTypeAhead();
    PutAll(kBreakEcho);
    ConsoleEnd();
    std::exit(kBreakExitCode);
  }
}

void WriteLine(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  WriteText(line);
}

const TextScreen& ConsoleScreen() { return Screen; }
