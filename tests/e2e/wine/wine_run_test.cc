// The Windows build, run under wine on a pseudo-terminal: the same outcomes
// and the same expected screens as on POSIX, the screen read back cell by
// cell from the console buffer by console-probe.exe.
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
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

class WineOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(WineOutcome, ConsoleFilesAndExitCode) {
  const Outcome& c = GetParam();
  // Root opens a file whatever its mode, under wine as elsewhere.
  const PreparedRun prepared(c, ReadOnlyBy::kImmutable);
  ASSERT_EQ(prepared.readOnlyFault, "");

  const RunResult run = RunProgram(UnderWine(prepared.dir));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_TRUE(ConsoleMatches(EndScreen(c.lastLine), run.err));
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, WineOutcome, testing::ValuesIn(AllOutcomes()),
                         [](const auto& info) { return info.param.name; });

TEST(Windows, SecondRunLeavesTheSameBytes) {
  TempDir dir;
  Magazine().WriteTo(dir);
  ASSERT_EQ(RunProgram(UnderWine(dir)).exitCode, 0);
  const std::string info = ReadFileBytes(dir.Path(kInfo));
  const std::string program = ReadFileBytes(dir.Path(kProgram));
  const RunResult again = RunProgram(UnderWine(dir));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(ConsoleMatches(RunScreen(), again.err));
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == program);
}

// The console can be read: the run starts in the attribute under the
// cursor, blink (a bright background there) cleared, and the clear keeps it.
TEST(Windows, StartAttributeIsTheConsoles) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const RunResult run = RunProgram(UnderWine(dir, false, "9E"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ConsoleMatches(RunScreen({}, {.attr = 0x1E}), run.err));
}

TEST(Windows, RedirectedStdoutHoldsOnlyTheReport) {
  TempDir dir;
  Magazine().WriteTo(dir);
  unlink(dir.Path(kPatch).c_str());
  RunOptions options = UnderWine(dir);
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 2);
  const std::string report = ReportLine(2, "0000:0040");
  EXPECT_EQ(run.out, report + kReportEnd);
  EXPECT_TRUE(ConsoleMatches(EndScreen(report, ReportTo::kElsewhere), run.err));
}

TEST(Windows, WithoutConsoleWritesPlainLinesToStderr) {
  MagazineRun prepared(Stdout::kPipe);
  prepared.options.terminal = Terminal::kNone;
  prepared.options.wrapper = {"wine"};
  prepared.options.program = kFixExe;
  const RunResult run = RunProgram(prepared.options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\n" + kAllDoneLine + "\n"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadFileBytes(prepared.dir.Path(kInfo)) ==
              Patched(prepared.before.info, kInfo, prepared.before.patch));
}

TEST(Windows, FullDiskIsAWriteErrorNotASuccess) {
  SmallDisk disk(980 * 1024);
  // Only root can mount one; as root, not managing to is a failure.
  if (!disk.mounted && geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  ASSERT_TRUE(disk.mounted) << "cannot mount a small tmpfs";
  Magazine before;
  PrepareFullDisk(disk, before);
  const RunResult run = RunProgram(UnderWine(disk.dir));
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_TRUE(ConsoleMatches(EndScreen(kDiskFullLine), run.err));
  EXPECT_EQ(CheckFullDisk(disk, before), "");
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
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out, "") << "no report";
  int statement = 0;
  for (int n = 1; n <= kRunStatements && statement == 0; ++n) {
    if (ConsoleMatches(BreakScreen(n), run.err)) statement = n;
  }
  ASSERT_NE(statement, 0) << "not the screen of a break at any statement: "
                          << ConsoleMatches(BreakScreen(1), run.err).message();
  const size_t rows = PatchedBefore(statement) ? 4 : 0;
  EXPECT_EQ(CheckRowsApplied(dir, before, rows), "");
}

}  // namespace
