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
// the cursor ends at column 1 of `cursorRow`. The cells the run does not
// write keep the clear's attribute, the one the screen started with.
PcScreen RunScreen(const std::string& lastLine, int cursorRow, uint8_t clearAttr = 0x07);

// The write statements of a normal run: the title, 80 of the rule, six of
// the notice, "All Done !", the last line end.
inline constexpr int kRunStatements = 89;

// The screen when Ctrl-C is noted during statement `n`: what statements 1 to
// n wrote, then "^C" and a line end in the colours of the moment.
PcScreen BreakScreen(int n);
// Whether the files are patched by the end of statement `n`: they are
// opened, patched and closed between the notice and "All Done !".
inline bool PatchedBefore(int n) { return n >= 88; }

inline const std::string kAllDoneLine = "All Done !";
inline const std::string kWrongDirectoryLine = "It seems you are not in the good directory...";
