// The PC text screen, in memory: cells of a code page 437 character and an
// attribute, a cursor and the current attribute. It is the one truth about
// the screen; a backend shows it and never decides anything itself.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// Attribute bits: foreground 0-3, background 4-6, blink 7.
constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlinkBit = 0x80;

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
  uint64_t scrolls = 0;             // since the clear, if any
  std::deque<uint8_t> scrollAttrs;  // blank attribute of the last `rows` scrolls
  uint64_t bells = 0;
};

struct TextScreen {
  int cols = 0;
  int rows = 0;
  std::vector<Cell> cells;
  int cursorCol = 1;  // 1-based
  int cursorRow = 1;
  uint8_t attr = 0;
  uint64_t scrolledTotal = 0;  // rows scrolled off the top since the start
  ScreenEvents events;

  void Reset(int columns, int height, uint8_t attribute);
  Cell& At(int col, int row) { return cells[(row - 1) * cols + (col - 1)]; }
  const Cell& At(int col, int row) const {
    return cells[(row - 1) * cols + (col - 1)];
  }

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
  void LineFeed();
  void ScrollUp();
};
