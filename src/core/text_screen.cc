/*
 * Models a text screen: Put writes a cell at the cursor and steps on, wrapping and scrolling at
 * the edges. Cell changes after Reset are noted in events, which TakeEvents hands over and
 * empties. Reset must come first: with the cursor still at 0, At would index before the array.
 */
#include "core/text_screen.h"

namespace {

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void TextScreen::Reset(int columns, int height, uint8_t attribute) {
  cols = Clamp(columns, 1, kScreenColsMax);
  rows = Clamp(height, 1, kScreenRowsMax);
  attr = attribute;
  Fill(0, CellCount(), Cell{kBlank, attr});
  cursorCol = 1;
  cursorRow = 1;
  scrolledTotal = 0;
  events = ScreenEvents{};
}

void TextScreen::Fill(int from, int to, Cell cell) {
  for (int i = from; i < to; ++i) cells[i] = cell;
}

void TextScreen::MarkChanged(int top, int bottom) {
  // A top of 0 means no row is marked yet. Marking row 5 and then row 2 gives the range 2 to 5.
  if (events.changedTop == 0 || top < events.changedTop) events.changedTop = top;
  if (bottom > events.changedBottom) events.changedBottom = bottom;
}

void TextScreen::Clear() {
  Fill(0, CellCount(), Cell{kBlank, attr});
  MarkChanged(1, rows);
  cursorCol = 1;
  cursorRow = 1;
  events.cleared = true;
  events.clearAttr = attr;
  // Scrolls before a clear no longer matter to what is shown, so their count restarts; bells and
  // scrolledTotal are kept.
  events.scrolls = 0;
  events.scrollAttrCount = 0;
}

void TextScreen::MoveCursor(int col, int row) {
  if (col < 1 || col > cols || row < 1 || row > rows) return;
  cursorCol = col;
  cursorRow = row;
}

void TextScreen::SetForeground(uint8_t colour) {
  // Blink comes from the colour, not the old attribute: from 0x17, colour 12 gives 0x1C and 140
  // gives 0x9C.
  attr = static_cast<uint8_t>((attr & kBackgroundBits) |
                              (colour & (kForegroundBits | kBlinkBit)));
}

void TextScreen::SetBackground(uint8_t colour) {
  attr = static_cast<uint8_t>((attr & (kForegroundBits | kBlinkBit)) |
                              ((colour & 7) << 4));
}

void TextScreen::Put(uint8_t byte) {
  switch (byte) {
    case kBell:
      ++events.bells;
      return;
    case kCarriageReturn:
      cursorCol = 1;
      return;
    case kLineFeed:
      LineFeed();
      return;
    default:
      At(cursorCol, cursorRow) = Cell{byte, attr};
      MarkChanged(cursorRow, cursorRow);
      if (++cursorCol > cols) {  // the PC wraps at once, not at the next glyph
        cursorCol = 1;
        LineFeed();
      }
  }
}

void TextScreen::LineFeed() {
  if (cursorRow < rows) {
    ++cursorRow;
  } else {
    ScrollUp();
  }
}

void TextScreen::ScrollUp() {
  const int last = CellCount() - cols;
  // Ascending order matters, as the ranges overlap: at 80 by 25, cells 80 to 1999 move to 0 to
  // 1919.
  for (int i = 0; i < last; ++i) cells[i] = cells[i + cols];
  Fill(last, CellCount(), Cell{kBlank, attr});
  MarkChanged(1, rows);
  ++scrolledTotal;
  ++events.scrolls;
  // One attribute a row is the limit, so the oldest is dropped; this also keeps the index inside
  // the array.
  if (events.scrollAttrCount == rows) {
    for (int i = 1; i < rows; ++i) events.scrollAttrs[i - 1] = events.scrollAttrs[i];
    --events.scrollAttrCount;
  }
  events.scrollAttrs[events.scrollAttrCount++] = attr;
}

ScreenEvents TextScreen::TakeEvents() {
  const ScreenEvents taken = events;
  events = ScreenEvents{};
  return taken;
}
