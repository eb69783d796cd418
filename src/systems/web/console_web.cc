// The console in a web page: the screen model drawn as rows of text in the
// page (page/screen_view.js), in the PC's colours, with the cursor where the
// PC's would be. The page is always the PC's own start: 80 x 25, light grey
// on black. Ctrl-C and Ctrl-Break come as key events, which reach the page
// only while the run gives the event loop back: the end of a write
// statement does, when the page asks for a turn.
#include "core/seams/console_backend.h"
#include "systems/hosted/cp437_hosted.h"
#include "systems/web/console_web.h"
#include "systems/web/page_host_web.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

// The screen ConsoleStart gave us, kept for the report line, which comes
// after the console has ended.
TextScreen* Shown = nullptr;
// One row for the page: its glyphs as UTF-16 and its attributes.
uint16_t RowGlyphs[kScreenColsMax];
uint8_t RowAttrs[kScreenColsMax];

void Show(TextScreen& screen) {
  const ScreenEvents events = screen.TakeEvents();
  if (events.changedTop != 0) {
    for (int row = events.changedTop; row <= events.changedBottom; ++row) {
      for (int col = 1; col <= screen.cols; ++col) {
        const Cell cell = screen.At(col, row);
        RowGlyphs[col - 1] = static_cast<uint16_t>(Cp437ToUnicode(cell.ch));
        RowAttrs[col - 1] = cell.attr;
      }
      web_show_row(row, RowGlyphs, RowAttrs, screen.cols);
    }
  }
  const Cell under = screen.At(screen.cursorCol, screen.cursorRow);
  web_show_cursor(screen.cursorCol, screen.cursorRow, under.attr, static_cast<int>(events.bells));
}

}  // namespace

void BackendStart(TextScreen& screen) {
  screen.Reset(kCols, kRows, kDefaultStartAttr);
  Shown = &screen;
  web_console_start(screen.cols, screen.rows, kDefaultStartAttr);
}

// A wait at every statement's end would cost more than the drawing: the
// page asks for a turn only every few milliseconds of a run.
void BackendPresent(TextScreen& screen) {
  Show(screen);
  if (web_statement_ended() != 0) web_give_turn();
}

bool BackendTakeBreak() { return web_take_break() != 0; }

// The page reads no keys: there is nothing typed ahead to drop.
void BackendDiscardTypeAhead() {}

void BackendEnd(TextScreen& screen) { Show(screen); }

void WebConsoleWriteOutput(const char* text, uint16_t length) {
  // A report before the console started (none can come so early on the
  // web) would still find a screen to be written on.
  static TextScreen early;
  if (Shown == nullptr) BackendStart(early);
  for (uint16_t i = 0; i < length; ++i) Shown->Put(static_cast<uint8_t>(text[i]));
  Show(*Shown);
}
