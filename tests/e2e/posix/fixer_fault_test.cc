// Disk faults and Ctrl-C, injected into the real program at an exact system
// call with strace, so the code under test has no seams for them.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "strace_command.h"

namespace {

constexpr char kTerminal[] = "/dev/tty";

// Every fault on the calls on one file or the terminal: its line as strace
// takes it, traced to nowhere.
std::vector<std::string> InjectAt(const std::string& path, const Injection& injection) {
  return StraceCommand({.paths = {path}, .inject = {injection}});
}

struct Fault {
  const char* name;
  const char* path;
  Injection inject;
  int exitCode;
  std::string lastLine;  // row 9
  std::string report;    // row 10, after "All Done !"
  size_t rows;           // rows of the table found applied afterwards
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

const Fault kFaults[] = {
    {"InfoFirstWriteDiskFull", kInfo, {"write", "error=ENOSPC", 1}, 101,
     ReportLine(101, "0000:0110"), "", 0},
    {"InfoSecondWriteDiskFull", kInfo, {"write", "error=ENOSPC", 2}, 101,
     ReportLine(101, "0000:0110"), "", 1},
    {"ProgramWriteTooLarge", kProgram, {"write", "error=EFBIG"}, 101, ReportLine(101, "0000:0110"),
     "", 3},
    {"ProgramWriteFault", kProgram, {"write", "error=EIO"}, 160, ReportLine(160, "0000:0110"), "",
     3},
    {"InfoFlushFault", kInfo, {"fsync", "error=EIO"}, 160, ReportLine(160, "0000:0060"), "", 3},
    {"ProgramFlushDiskFull", kProgram, {"fsync", "error=ENOSPC"}, 101,
     ReportLine(101, "0000:0070"), "", 4},
    {"PatchReadFault", kPatch, {"read", "error=EIO"}, 161, ReportLine(161, "0000:0108"), "", 0},
    // FIXING.DAT ends early after all (it shrank after the size check).
    {"PatchEndsInSecondBlock", kPatch, {"read", "retval=0", 2}, 100,
     ReportLine(100, "0000:0108"), "", 1},
    {"InfoSeekFault", kInfo, {"lseek", "error=EIO"}, 162, ReportLine(162, "0000:0100"), "", 0},
    {"PatchSeekFault", kPatch, {"lseek", "error=EIO"}, 162, ReportLine(162, "0000:0048"), "", 0},
    {"PatchSizeFault", kPatch, {"%fstat", "error=EIO", 2}, 162, ReportLine(162, "0000:0058"),
     "", 0},
    {"PatchOpenDriveGone", kPatch, {"openat", "error=ENXIO"}, 152, ReportLine(152, "0000:0040"), "",
     0},
    {"ProgramOpenReadOnlyDisk", kProgram, {"openat", "error=EROFS"}, 150,
     ReportLine(150, "0000:0068"), "", 3},
    {"ProgramOpenNoHandles", kProgram, {"openat", "error=EMFILE"}, 4, ReportLine(4, "0000:0068"),
     "", 3},
    {"PatchCloseFault", kPatch, {"close", "error=EIO"}, 162, kAllDoneLine,
     ReportLine(162, "0000:0080"), 4},
    // Any failure to open DIR8.DAT means the wrong directory.
    {"InfoOpenDenied", kInfo, {"openat", "error=EACCES"}, 0, kWrongDirectoryLine, "", 0},
    {"InfoOpenDiskError", kInfo, {"openat", "error=EIO"}, 0, kWrongDirectoryLine, "", 0},
    // Interrupted calls are retried and the run goes on as if nothing happened.
    {"PatchOpenInterrupted", kPatch, {"openat", "error=EINTR", 1}, 0, kAllDoneLine, "", 4},
    {"InfoWriteInterrupted", kInfo, {"write", "error=EINTR", 1}, 0, kAllDoneLine, "", 4},
    {"ProgramFlushInterrupted", kProgram, {"fsync", "error=EINTR", 1}, 0, kAllDoneLine, "", 4},
    // The terminal's too, however often in a row: a terminal given up for
    // lost would not be drawn on any more.
    {"TerminalOpenInterruptedThrice", kTerminal, {"openat", "error=EINTR", 1, 3}, 0, kAllDoneLine,
     "", 4},
    {"TerminalWriteInterruptedThrice", kTerminal, {"write", "error=EINTR", 2, 4}, 0, kAllDoneLine,
     "", 4},
};

class FixerFault : public testing::TestWithParam<Fault> {};

TEST_P(FixerFault, ReportsTheCodeAndKeepsWhatWasWritten) {
  const Fault& c = GetParam();
  MagazineRun prepared;
  prepared.options.wrapper = InjectAt(c.path, c.inject);
  const RunResult run = RunProgram(prepared.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  // A report after "All Done !" is shown on row 10, where the last line end
  // would have gone.
  const PcScreen want =
      c.report.empty()
          ? EndScreen(c.lastLine)
          : RunScreen({.closing = c.lastLine, .statements = kClosingStatement, .report = c.report});
  EXPECT_TRUE(ScreenMatches(want, run.screen));
  EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, c.rows), "");
}

INSTANTIATE_TEST_SUITE_P(Run, FixerFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk that really fills up while the first block is written.
TEST(FixerDisk, FullDiskIsAWriteErrorNotASuccess) {
  SmallDisk disk(980 * 1024);
  // Only root can mount one; as root, not managing to is a failure.
  if (!disk.mounted && geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  ASSERT_TRUE(disk.mounted) << "cannot mount a small tmpfs";
  Magazine before;
  PrepareFullDisk(disk, before);
  RunOptions options;
  options.dir = disk.dir.path;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_TRUE(ScreenMatches(EndScreen(kDiskFullLine), run.screen));
  EXPECT_EQ(CheckFullDisk(disk, before), "");
}

// Ctrl-C is acted on at the end of the next write statement: "^C" in the
// current colours, exit code 255, no report, the terminal echoing again.
TEST(FixerBreak, AtAWriteStatement) {
  struct Case {
    int write;  // the Nth write to the terminal: after the title, the rule, "All Done !"
    size_t rows;  // of the table, applied by then
  };
  for (const Case& c : {Case{1, 0}, Case{81, 0}, Case{88, 4}}) {
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.wrapper = InjectAt(kTerminal, {"write", "signal=INT", c.write});
    const RunResult run = RunProgram(prepared.options);
    EXPECT_EQ(run.exitCode, 255) << "write " << c.write << "\n" << run.err;
    EXPECT_EQ(run.out, "") << "write " << c.write;
    EXPECT_TRUE(run.echoAfter) << "write " << c.write;
    EXPECT_TRUE(ScreenMatches(BreakScreen(c.write), run.screen)) << "write " << c.write;
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, c.rows), "") << "write " << c.write;
  }
}

// Killed outright, the run still leaves the terminal echoing.
TEST(FixerBreak, TerminatedRunRestoresTheTerminal) {
  MagazineRun prepared;
  prepared.options.wrapper = InjectAt(kTerminal, {"write", "signal=TERM", 40});
  const RunResult run = RunProgram(prepared.options);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_TRUE(run.echoAfter);
}

// The key itself, typed while the run is held in the write after the
// greeting: the terminal must not echo it (or the keys typed before it).
TEST(FixerBreak, TypedKeyIsNotEchoed) {
  MagazineRun prepared(Stdout::kPipe);
  prepared.options.wrapper = InjectAt(kTerminal, {"write", "delay_exit=1000000", 87});
  prepared.options.typeWhenSeen = "Velkran]";
  prepared.options.typed = "abc\x03";
  const RunResult run = RunProgram(prepared.options);
  EXPECT_EQ(run.exitCode, 255) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.echoAfter);
  // The key lands while statement 87 is held, or just before statement 86
  // looks for it: either way the one "^C" is the program's, after it.
  EXPECT_TRUE(ScreenMatches(BreakScreen(86), run.screen) || ScreenMatches(BreakScreen(87), run.screen))
      << run.screen.Text();
  EXPECT_TRUE(ReadFileBytes(prepared.dir.Path(kInfo)) == prepared.before.info);
}

}  // namespace
