/*
 * Builds the expected screen in memory: RunScreen puts the fixed banner and notice on a blank 80
 * by 25 grid, then the caller's last line and cursor.
 */
#include "expected_screen.h"

void PcScreen::Put(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Columns and rows count from 1, so column 1 of row 2 is cell 80.
    const size_t at = static_cast<size_t>((row - 1) * cols + (col - 1)) + i;
    chars[at] = static_cast<uint8_t>(text[i]);
    attrs[at] = attr;
  }
}

PcScreen RunScreen(const std::string& lastLine, int cursorRow) {
  PcScreen s;
  s.Put(9, 1, "\xFE Quorvane Magazine Issue 8 Fixer - [QRV-VLK / October 1994] \xFE", 0x0F);
  s.Put(1, 2, std::string(80, '\xC4'), 0x01);
  s.Put(1, 4, "This little code has to be ran into the directory containing your Quorvane Issue",
        0x07);
  s.Put(1, 5, "eight. It'll fix the bug in the GUS-Support and a few other here and there...",
        0x07);
  s.Put(1, 7, std::string(39, ' ') + "Happy Reading... [Quorvane-Velkran]", 0x07);
  s.Put(1, 9, lastLine, 0x07);
  s.cursorCol = 1;
  s.cursorRow = cursorRow;
  return s;
}
