#include "expected_screen.h"

#include <map>

void PcScreen::Put(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = static_cast<size_t>((row - 1) * cols + (col - 1)) + i;
    chars[at] = static_cast<uint8_t>(text[i]);
    attrs[at] = attr;
  }
}

PcScreen RunScreen(const std::string& lastLine, int cursorRow, uint8_t clearAttr) {
  PcScreen s;
  s.attrs.assign(s.attrs.size(), clearAttr);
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

namespace {

struct After {
  int cursorCol, cursorRow;
  uint8_t attr;
};

After AfterStatement(int n) {
  if (n == 1) return {1, 2, 0x0F};  // the title
  if (n <= 81) return n < 81 ? After{n, 2, 0x01} : After{1, 3, 0x01};  // the rule
  static const int kRows[] = {4, 5, 6, 7, 8, 9, 10, 11};  // notice, greeting, last lines
  return {1, kRows[n - 82], 0x07};
}

// The statement that writes a cell of the finished screen; 0 for none.
int StatementOf(int col, int row) {
  if (row == 1) return 1;
  if (row == 2) return 1 + col;
  static const std::map<int, int> kByRow = {{4, 83}, {5, 84}, {7, 86}, {9, 88}};
  const auto at = kByRow.find(row);
  return at == kByRow.end() ? 0 : at->second;
}

}  // namespace

PcScreen BreakScreen(int n) {
  PcScreen s = RunScreen(kAllDoneLine, 11);
  for (int row = 1; row <= s.rows; ++row) {
    for (int col = 1; col <= s.cols; ++col) {
      const int by = StatementOf(col, row);
      if (by == 0 || by > n) s.Put(col, row, " ", 0x07);
    }
  }
  const After a = AfterStatement(n);
  s.Put(a.cursorCol, a.cursorRow, "^C", a.attr);  // wraps on from column 79
  s.cursorCol = 1;
  s.cursorRow = a.cursorRow + (a.cursorCol >= 79 ? 2 : 1);
  return s;
}
