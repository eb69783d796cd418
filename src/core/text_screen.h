// The PC text screen, in memory: cells of a code page 437 character and an
// attribute, a cursor and the current attribute. It is the one truth about
// the screen; a backend shows it and never decides anything itself. Its size
// is at most that of a text mode, so it needs no memory but its own.
#pragma once

#include <stdint.h>

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// Attribute bits: foreground 0-3, background 4-6, blink 7.
constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlinkBit = 0x80;

// The largest text mode: 132 columns, 60 rows.
constexpr int kScreenColsMax = 132;
constexpr int kScreenRowsMax = 60;

struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// What happened since a backend last showed the screen, for the changes a
// cell diff cannot see.
struct ScreenEvents {
  bool cleared = false;
  uint8_t clearAttr = 0;
  uint32_t scrolls = 0;  // since the clear, if any
  // Blank attribute of the last scrolls, oldest first: older ones are off the
  // screen by now, so at most a screen's height of them matters.
  uint8_t scrollAttrs[kScreenRowsMax] = {};
  int scrollAttrCount = 0;
  uint32_t bells = 0;
  // The rows whose cells may have changed, first to last; 0 for none. A
  // statement usually touches a row or two, and a backend need look no
  // further.
  int changedTop = 0;
  int changedBottom = 0;
};

struct TextScreen {
  int cols = 0;
  int rows = 0;
  Cell cells[kScreenColsMax * kScreenRowsMax] = {};
  // 1-based from Reset on. All zero before, so that the program-wide screen
  // is .bss and takes no room in the DOS program's file.
  int cursorCol = 0;
  int cursorRow = 0;
  uint8_t attr = 0;
  uint32_t scrolledTotal = 0;  // rows scrolled off the top since the start
  ScreenEvents events;

  // Sizes beyond a text mode's are cut to it.
  void Reset(int columns, int height, uint8_t attribute);
  Cell& At(int col, int row) { return cells[(row - 1) * cols + (col - 1)]; }
  const Cell& At(int col, int row) const { return cells[(row - 1) * cols + (col - 1)]; }
  int CellCount() const { return cols * rows; }

  void Clear();
  // A position outside the screen is ignored.
  void MoveCursor(int col, int row);
  // Colour 0-15 keeps the background and clears blink; +128 blinks.
  void SetForeground(uint8_t colour);
  // Keeps the foreground and blink.
  void SetBackground(uint8_t colour);
  // 7 bell, 13 column 1, 10 down a row; every other byte is a glyph.
  void Put(uint8_t byte);
  ScreenEvents TakeEvents();

 private:
  void Fill(int from, int to, Cell cell);
  void MarkChanged(int top, int bottom);
  void LineFeed();
  void ScrollUp();
};
