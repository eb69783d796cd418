// Ctrl-Break on Windows, which wine cannot send: ctrl-break-check.exe
// (tests/unit/win32/ctrl_break_check.cc) runs the fixer's run with the event
// handed to the console's control handler as Windows hands it, before the
// first statement ends. The break must be noted as Ctrl-C is: "^C" after
// the title, 255, no report, nothing opened. A handler that left it to
// Windows would end the run with STATUS_CONTROL_C_EXIT instead.
#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

const std::string kBreakCheck = QUORVA8_WINDOWS_BREAK_CHECK;

class ControlEvent : public testing::TestWithParam<const char*> {};

TEST_P(ControlEvent, NotedAndActedOnAtTheFirstStatement) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options = UnderWine(dir);
  options.program = WindowsPath(kBreakCheck);
  options.args = {GetParam()};
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out, "") << "no report";
  EXPECT_TRUE(ScreenMatches(BreakScreen(1), run.screen));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, ControlEvent, testing::Values("break", "c"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
