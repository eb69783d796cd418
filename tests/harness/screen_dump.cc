/*
 * Renders a dump's glyphs and cursor as text for failure messages, and cuts a dump down to its top
 * left corner.
 */
#include "screen_dump.h"

#include <algorithm>

#include "systems/hosted/cp437_hosted.h"

std::string ScreenDump::RowUtf8(int row) const {
  std::string text;
  // Counts back over trailing blanks, so a wholly blank row gives "".
  int end = cols;
  while (end > 0 && At(end, row).glyph == U' ') --end;
  for (int col = 1; col <= end; ++col) AppendUtf8(text, At(col, row).glyph);
  return text;
}

std::string ScreenDump::Text() const {
  std::string text;
  if (cells.size() == static_cast<size_t>(cols * rows)) {
    for (int row = 1; row <= rows; ++row) text += RowUtf8(row) + "\n";
  } else {
    text += "(no cells)\n";
  }
  return text + "cursor at column " + std::to_string(cursorCol) + ", row " +
         std::to_string(cursorRow) + "\n";
}

ScreenDump ScreenDump::TopLeft(int columns, int height) const {
  ScreenDump part = *this;
  part.cols = std::min(cols, columns);
  part.rows = std::min(rows, height);
  part.cells.clear();
  // At() is unchecked, so a dump with the wrong number of cells yields a part without any.
  if (cells.size() != static_cast<size_t>(cols * rows)) return part;
  for (int row = 1; row <= part.rows; ++row) {
    for (int col = 1; col <= part.cols; ++col) part.cells.push_back(At(col, row));
  }
  return part;
}
