// A run on a display page other than 0, as a program that ran before may
// leave the screen: the page DOS shows is the one drawn, its cursor is the
// one that moves, and DOS's own output after the run (the report here, the
// prompt after it) comes where that cursor stands, below the fixer's text.
#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "screen_compare.h"

namespace {

struct PageCase {
  const char* name;
  const char* args;  // DOSRUN's set-up: the page, the cell under the cursor
  const char* outcome;  // MissingPatch: a report, through DOS onto the screen
  uint8_t startAttr;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const PageCase kPages[] = {
    {"Page1", "V=1", "AllPresent", 0x07},
    // The start attribute is the one under that page's cursor, not page 0's.
    {"Page7AttributeUnderItsCursor", "V=7 U=9E", "AllPresent", 0x1E},
    {"Page1ReportWhereItsCursorIs", "V=1", "MissingPatch", 0x07},
};

class DosPage : public testing::TestWithParam<PageCase> {};

TEST_P(DosPage, DrawnOnThePageShownWithItsCursor) {
  const PageCase& c = GetParam();
  const Outcome outcome = OutcomeNamed(c.outcome).On(RulesNamed("Dos"));
  const PreparedRun prepared(outcome, ReadOnlyBy::kImmutable);
  const TempDir& dir = prepared.dir;
  DosRunOptions options;
  options.dir = dir.path;
  options.runnerArgs = c.args;
  options.redirect = false;
  const RunResult run = RunInDosBox(options);
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.ran) << "the page could not be made the active one";
  EXPECT_EQ(run.exitCode, outcome.exitCode);
  EXPECT_TRUE(ScreenMatches(EndScreen(outcome.lastLine, ReportTo::kScreen, {.attr = c.startAttr}),
                            run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckFiles(outcome, dir, prepared.before), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosPage, testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
