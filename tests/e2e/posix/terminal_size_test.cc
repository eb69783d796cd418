// A terminal that answers 0 when asked its size (a serial console, a
// terminal after `stty cols 0` or `stty rows 0`): the program takes the PC's
// 80 columns and 25 rows for the side it does not know, and the run looks as
// on any terminal of that size.
#include <ostream>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "outcomes.h"
#include "pty_session.h"
#include "screen_compare.h"

namespace {

struct SizeCase {
  const char* name;
  int reportedCols;  // what TIOCGWINSZ answers
  int reportedRows;
  int cols;  // the screen the run must draw, the terminal's real size
  int rows;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizes[] = {
    {"NoColumns", 0, 25, 80, 25},
    {"NoRows", 80, 0, 80, 25},
    {"NeitherColumnsNorRows", 0, 0, 80, 25},
    // The known side is still taken: 10 rows scroll the notice, 40 columns wrap it.
    {"NoColumnsTenRows", 0, 10, 80, 10},
    {"FortyColumnsNoRows", 40, 0, 40, 25},
};

class TerminalSize : public testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSize, UnknownSideTakenAsThePcScreens) {
  const SizeCase& c = GetParam();
  for (const char* outcome : {"AllPresent", "MissingPatch"}) {
    SCOPED_TRACE(outcome);
    const Outcome o = OutcomeNamed(outcome);
    const PreparedRun prepared(o);
    RunOptions options;
    options.dir = prepared.dir.path;
    options.cols = c.cols;
    options.rows = c.rows;
    options.reportedCols = c.reportedCols;
    options.reportedRows = c.reportedRows;
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, o.exitCode);
    EXPECT_TRUE(ScreenMatches(EndScreen(o.lastLine, ReportTo::kScreen, {.cols = c.cols, .rows = c.rows}),
                              run.screen))
        << "the terminal answered " << c.reportedCols << " columns and " << c.reportedRows
        << " rows; the run must be drawn " << c.cols << " by " << c.rows;
    EXPECT_EQ(CheckFiles(o, prepared.dir, prepared.before), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Run, TerminalSize, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
