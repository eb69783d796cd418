// What a system shows of the screen at the end of a run, read back cell by
// cell, in one form for every system: each suite converts its own raw result
// (libvterm's cells, the Windows console's buffer, DOS video memory) into a
// ScreenDump, and ScreenMatches (screen_compare.h) holds it against the
// screen the run must leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the cells of a dump hold of the PC's character and attribute.
enum class Shows {
  // The character byte and the attribute byte themselves (DOS video memory).
  kBytes,
  // The glyph and the attribute byte itself (the Windows console).
  kGlyphAndAttr,
  // The glyph, each colour as the terminal's palette index and as RGB, and
  // blink (a terminal emulator). A page drawn in a browser is read the same
  // way: its text gives the glyphs, and a screenshot's pixels, mapped to the
  // 16 VGA colours, give each colour as its RGB with no palette index.
  kTerminal,
};

struct DumpCell {
  char32_t glyph = U' ';  // Unicode; a cell a terminal erased reads as a blank
  uint8_t ch = ' ';       // kBytes: the character byte
  uint8_t attr = 0x07;    // kBytes, kGlyphAndAttr: the attribute byte
  // kTerminal: each colour's palette index (ANSI order) and 0xRRGGBB, -1 for
  // the terminal's default colour.
  int fg = -1;
  int bg = -1;
  int fgRgb = -1;
  int bgRgb = -1;
  bool blink = false;
};

struct ScreenDump {
  Shows shows = Shows::kTerminal;
  int cols = 0;
  int rows = 0;
  int cursorCol = 0;  // 1-based
  int cursorRow = 0;
  std::vector<DumpCell> cells;  // rows * cols, row by row; empty when there are none to read
  const DumpCell& At(int col, int row) const { return cells[(row - 1) * cols + (col - 1)]; }
  // A row's glyphs as UTF-8, without trailing blanks.
  std::string RowUtf8(int row) const;
  // Every row, then the cursor: for a failure message.
  std::string Text() const;
  // The top left `columns` by `height` cells, the cursor as it is.
  ScreenDump TopLeft(int columns, int height) const;
};

// The dump of a screen held in memory (the painter's PcScreen, the console's
// TextScreen), as DOS video memory gives one: each cell's byte and attribute.
template <class Screen>
ScreenDump BytesDumpOf(const Screen& screen) {
  ScreenDump dump;
  dump.shows = Shows::kBytes;
  dump.cols = screen.cols;
  dump.rows = screen.rows;
  dump.cursorCol = screen.cursorCol;
  dump.cursorRow = screen.cursorRow;
  for (int row = 1; row <= screen.rows; ++row) {
    for (int col = 1; col <= screen.cols; ++col) {
      DumpCell cell;
      cell.ch = screen.At(col, row).ch;
      cell.attr = screen.At(col, row).attr;
      dump.cells.push_back(cell);
    }
  }
  return dump;
}
