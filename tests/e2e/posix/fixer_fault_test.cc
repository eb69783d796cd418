// Disk faults and Ctrl-C, injected into the real program at an exact system
// call with strace, so the code under test has no seams for them: the shared
// table of file faults (every fault of the oracle, file_faults.h), the
// terminal's calls interrupted, a disk that fills up, Ctrl-C and killing
// signals.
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
#include "system_tests.h"

namespace {

constexpr char kTerminal[] = "/dev/tty";

// Every fault on the calls on one file or the terminal: its line as strace
// takes it, traced to nowhere.
std::vector<std::string> InjectAt(const std::string& path, const Injection& injection) {
  return StraceCommand({.paths = {path}, .inject = {injection}});
}

// The shared table of faults (system_tests.h): every fault of the oracle the
// POSIX row can give, each made by strace at the first system call of its
// operation (the adapter's ways: the error's errno, and EFBIG for a full
// disk at a write), its end the oracle's.
const SystemUnderTest kPosix = TerminalSystem("Posix");

INSTANTIATE_TEST_SUITE_P(Run, SystemFault, testing::ValuesIn(SystemFaults(kPosix)),
                         SystemFaultName);

// The terminal's calls interrupted, however often in a row: a terminal given
// up for lost would not be drawn on any more.
TEST(FixerTerminal, InterruptedCallsAreMadeAgain) {
  for (const Injection& injection : {Injection{"openat", "error=EINTR", 1, 3},
                                     Injection{"write", "error=EINTR", 2, 4}}) {
    SCOPED_TRACE(injection.call);
    MagazineRun prepared;
    prepared.options.wrapper = InjectAt(kTerminal, injection);
    const RunResult run = RunProgram(prepared.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");
  }
}

// A disk that really fills up while the first block is written.
INSTANTIATE_TEST_SUITE_P(Run, SystemFullDisk, testing::Values(kPosix), SystemTestName);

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

// Killed outright, the run still leaves the terminal as its user had it:
// echoing. Nothing here repairs it after the run (bash would, dash does
// not): the runner reads the terminal's settings as the run left them.
TEST(FixerBreak, KilledRunRestoresTheTerminal) {
  for (const char* sig : {"TERM", "HUP", "QUIT"}) {
    SCOPED_TRACE(sig);
    MagazineRun prepared;
    prepared.options.wrapper = InjectAt(kTerminal, {"write", std::string("signal=") + sig, 40});
    const RunResult run = RunProgram(prepared.options);
    EXPECT_EQ(std::string(sigabbrev_np(run.signal) ? sigabbrev_np(run.signal) : "none"), sig);
    EXPECT_TRUE(run.echoAfter);
  }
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
