// A console wider than 80 columns, as Windows 10's is by default (120 by
// 30): the screen stays the PC's 80 columns, in the window's left part, so
// the rule still fills its row and wraps, the notice wraps at column 80 and
// the cells to the right keep what the console had. The run's screen there
// is the painter's 80-column screen of the window's height.
#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

constexpr int kConsoleCols = 120;
constexpr int kConsoleRows = 30;

// The painter's screen in the left of a wider console whose other cells are
// blank, as wine's console starts.
PcScreen InWiderConsole(const PcScreen& run, int cols) {
  PcScreen wide = run;
  wide.cols = cols;
  wide.chars.assign(static_cast<size_t>(cols * run.rows), ' ');
  wide.attrs.assign(wide.chars.size(), 0x07);
  for (int row = 1; row <= run.rows; ++row) {
    for (int col = 1; col <= run.cols; ++col) {
      const size_t at = static_cast<size_t>((row - 1) * cols + (col - 1));
      wide.chars[at] = run.At(col, row).ch;
      wide.attrs[at] = run.At(col, row).attr;
    }
  }
  return wide;
}

class WideConsole : public testing::TestWithParam<Outcome> {};

TEST_P(WideConsole, ScreenIsTheLeft80Columns) {
  const Outcome& c = GetParam();
  const PreparedRun prepared(c, ReadOnlyBy::kImmutable);
  RunOptions options = UnderWine(prepared.dir);
  options.cols = kConsoleCols;
  options.rows = kConsoleRows;
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode);
  const PcScreen painted =
      EndScreen(c.lastLine, ReportTo::kScreen, {.cols = 80, .rows = kConsoleRows});
  EXPECT_TRUE(ScreenMatches(InWiderConsole(painted, kConsoleCols), run.screen));
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
}

// "All Done !", the wrong directory after the bell, and a report that the
// console writes where the cursor stands.
INSTANTIATE_TEST_SUITE_P(Windows, WideConsole,
                         testing::Values(OutcomeNamed("AllPresent"), OutcomeNamed("MissingInfo"),
                                         OutcomeNamed("MissingPatch")),
                         [](const auto& info) { return info.param.name; });

}  // namespace
