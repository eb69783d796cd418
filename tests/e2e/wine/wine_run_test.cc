// The Windows build, run under wine on a pseudo-terminal: the same tables and
// the same expected screens as on POSIX, the screen read back cell by cell
// from the console buffer by console-probe.exe; then what only a Windows
// console shows.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "console_dump.h"
#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "shell.h"
#include "system_tests.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

// The shared tables (system_tests.h) under wine: every outcome, a second
// run, standard output caught, no console at all, a disk that fills up,
// unknown words.
const SystemUnderTest kWindows = WineSystem();

INSTANTIATE_TEST_SUITE_P(Windows, SystemOutcome,
                         testing::Combine(testing::Values(kWindows), testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(Windows, SystemRun, testing::Values(kWindows), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Windows, SystemWithoutConsole, testing::Values(kWindows), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Windows, SystemFullDisk, testing::Values(kWindows), SystemTestName);
// Words it does not know (help and the version, traced with the server:
// wine_habits_test.cc).
INSTANTIATE_TEST_SUITE_P(
    Windows, SystemUnknownWords,
    testing::Combine(testing::Values(kWindows), testing::ValuesIn(kUnknownWords)),
    SystemUnknownWordsName);

// The console can be read: the run starts in the attribute under the
// cursor, blink (a bright background there) cleared, and the clear keeps it.
TEST(Windows, StartAttributeIsTheConsoles) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const RunResult run = RunWine(UnderWine(dir, false, "9E"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen({}, {.attr = 0x1E}), run.screen));
}

// Ctrl-C once the title is up: the program notes it and acts at the end of a
// later statement; which one depends on the probe's timing, so the screen
// must be the break screen of one of them, with the files to match. (Wine 8
// delivers no Ctrl-Break from GenerateConsoleCtrlEvent; the handler takes
// both events alike.)
TEST(Windows, CtrlCEndsTheRunAtAWriteStatement) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options = UnderWine(dir, true);
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunWine(options);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out, "") << "no report";
  int statement = 0;
  for (int n = 1; n <= kRunStatements && statement == 0; ++n) {
    if (ScreenMatches(BreakScreen(n), run.screen)) statement = n;
  }
  ASSERT_NE(statement, 0) << "not the screen of a break at any statement: "
                          << ScreenMatches(BreakScreen(1), run.screen).message();
  const size_t rows = PatchedBefore(statement) ? 4 : 0;
  EXPECT_EQ(CheckRowsApplied(dir, before, rows), "");
}

}  // namespace
