// The screen a run must leave, cell by cell, written out from what the
// fixer is meant to show (not from its code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcScreen {
  int cols = 80;
  int rows = 25;
  std::vector<uint8_t> chars = std::vector<uint8_t>(80 * 25, ' ');
  std::vector<uint8_t> attrs = std::vector<uint8_t>(80 * 25, 0x07);
  int cursorCol = 1;
  int cursorRow = 1;
  void Put(int col, int row, const std::string& text, uint8_t attr);
};

// Banner and notice, rows 1 to 8; row 9 holds `lastLine` (CP437 bytes) and
// the cursor ends at column 1 of `cursorRow`.
PcScreen RunScreen(const std::string& lastLine, int cursorRow);

inline const std::string kAllDoneLine = "All Done !";
inline const std::string kWrongDirectoryLine = "It seems you are not in the good directory...";
