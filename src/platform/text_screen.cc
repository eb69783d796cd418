#include "platform/text_screen.h"

#include <algorithm>
#include <utility>

void TextScreen::Reset(int columns, int height, uint8_t attribute) {
  cols = columns;
  rows = height;
  attr = attribute;
  cells.assign(static_cast<size_t>(cols) * rows, Cell{kBlank, attr});
  cursorCol = 1;
  cursorRow = 1;
  scrolledTotal = 0;
  events = ScreenEvents{};
}

void TextScreen::Clear() {
  std::fill(cells.begin(), cells.end(), Cell{kBlank, attr});
  cursorCol = 1;
  cursorRow = 1;
  events.cleared = true;
  events.clearAttr = attr;
  events.scrolls = 0;
  events.scrollAttrs.clear();
}

void TextScreen::MoveCursor(int col, int row) {
  if (col < 1 || col > cols || row < 1 || row > rows) return;
  cursorCol = col;
  cursorRow = row;
}

void TextScreen::SetForeground(uint8_t colour) {
  // Attribute 0x1F with colour 0x8C gives 0x9C: background 1 stays, blink comes from the colour.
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
  std::move(cells.begin() + cols, cells.end(), cells.begin());
  std::fill(cells.end() - cols, cells.end(), Cell{kBlank, attr});
  ++scrolledTotal;
  ++events.scrolls;
  events.scrollAttrs.push_back(attr);
  // Older scrolls are off the screen by now; their blank rows do not matter.
  if (events.scrollAttrs.size() > static_cast<size_t>(rows)) {
    events.scrollAttrs.pop_front();
  }
}

ScreenEvents TextScreen::TakeEvents() { return std::exchange(events, {}); }
