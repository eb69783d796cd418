// The screen a run must leave, cell by cell: the run's write statements
// replayed by the PC console's rules, written from what the fixer is meant
// to show (not from its code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_texts.h"

struct PcCell {
  uint8_t ch;
  uint8_t attr;
};

struct PcScreen {
  int cols = 80;
  int rows = 25;
  std::vector<uint8_t> chars = std::vector<uint8_t>(80 * 25, ' ');
  std::vector<uint8_t> attrs = std::vector<uint8_t>(80 * 25, 0x07);
  int cursorCol = 1;
  int cursorRow = 1;
  // Writes the bytes from column `col` of `row` on, on into the next rows.
  void Put(int col, int row, const std::string& text, uint8_t attr);
  PcCell At(int col, int row) const;
  // Every row as UTF-8 without trailing blanks, then the cursor.
  std::string Text() const;
};

// The console a run starts on: its size, and the attribute it takes from the
// cell under the cursor (blink already cleared), in which it clears.
struct ConsoleStart {
  int cols = 80;
  int rows = 25;
  uint8_t attr = 0x07;
};

// The write statements of a normal run: the title, 80 of the rule, six of
// the notice, the closing line, the last line end.
inline constexpr int kRunStatements = 89;
// The closing line, "All Done !" or the wrong directory, is statement 88.
inline constexpr int kClosingStatement = 88;
// The statements before the files are opened: the banner and the notice.
inline constexpr int kNoticeStatements = 87;

// How far a run got.
struct RunEnd {
  std::string closing = kAllDoneLine;  // statement 88's line (kWrongDirectoryLine after the bell)
  int statements = kRunStatements;     // the write statements it made, from the first
  // A break acted on at the end of the last of them: "^C" and a line end in
  // the colours of the moment.
  bool broken = false;
  // A report line shown where the cursor then stood, and its line end (the
  // terminal writes standard output on the screen); "" for none.
  std::string report = "";
};

// The screen after the run's statements 1 to `end.statements`, replayed on
// `start` by the console's rules: a character in the last column moves the
// cursor to the next row, a line feed on the bottom row scrolls up and
// blanks the new row in the attribute of the moment, a cursor move off the
// screen is ignored, the bell moves nothing.
PcScreen RunScreen(const RunEnd& end = {}, const ConsoleStart& start = {});

// Where a report line goes: onto the screen (standard output is the
// terminal), or elsewhere (a file), which leaves the screen as the notice
// left it.
enum class ReportTo { kScreen, kElsewhere };

// The screen of a run that ended with `line`: a closing line after every
// statement, or a report after the notice.
PcScreen EndScreen(const std::string& line, ReportTo to = ReportTo::kScreen,
                   const ConsoleStart& start = {});

// The screen when a break is acted on at the end of statement `n`.
PcScreen BreakScreen(int n, const ConsoleStart& start = {});

// Whether the files are patched by the end of statement `n`: they are
// opened, patched and closed between the notice and "All Done !".
inline bool PatchedBefore(int n) { return n >= kClosingStatement; }
