// The real program started the ways people start it: with standard
// descriptors closed (cron, scripts), with signals its parent ignores (nohup,
// & from a script), stopped with Ctrl-Z and continued by a shell, and with
// keys typed ahead of a Ctrl-C.
#include <signal.h>
#include <termios.h>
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

// Holds the run inside the terminal write of statement `first` to `last`
// for `seconds` each, so that keys and signals land at a known point. With
// -DD strace runs apart from the program's process group, as a shell's job
// control needs.
std::vector<std::string> HoldAt(int first, int last, int seconds = 1) {
  return StraceCommand(
      {.paths = {kTerminal},
       .inject = {{"write", "delay_exit=" + std::to_string(seconds * 1000000), first, last}},
       .detached = true});
}


// What a parent may hand the run as its standard descriptors: some closed
// (`2>&-`, a daemon), or pipes whose reader has gone (`| head -1`).
struct HandedCase {
  std::string name;
  std::vector<int> closed;
  std::vector<int> broken;
  Terminal terminal;
  std::string outcome;  // a row of the outcome table
};

void PrintTo(const HandedCase& c, std::ostream* os) { *os << c.name; }

std::vector<HandedCase> HandedCases() {
  struct Set {
    const char* name;
    std::vector<int> closed;
    std::vector<int> broken;
    std::vector<Terminal> terminals;
  };
  const std::vector<Terminal> both = {Terminal::kPty, Terminal::kNone};
  const Set sets[] = {
      {"StderrClosed", {STDERR_FILENO}, {}, both},
      {"StdoutClosed", {STDOUT_FILENO}, {}, both},
      {"AllThreeClosed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, {}, both},
      // Each pipe where the run writes to it: the screen's lines go to
      // standard error only without a terminal; the report to standard output.
      {"StderrBroken", {}, {STDERR_FILENO}, {Terminal::kNone}},
      {"StdoutBroken", {}, {STDOUT_FILENO}, both},
      {"BothBroken", {}, {STDOUT_FILENO, STDERR_FILENO}, {Terminal::kNone}},
  };
  // A normal run, the wrong directory, a report before anything is written,
  // and a report with FIXING.DAT and DIR8.DAT open.
  const char* outcomes[] = {"AllPresent", "MissingInfo", "PatchOneByteShort", "MissingProgram",
                            "MissingPatch"};
  std::vector<HandedCase> cases;
  for (const Set& s : sets) {
    for (Terminal t : s.terminals) {
      for (const char* o : outcomes) {
        cases.push_back({std::string(t == Terminal::kPty ? "Terminal" : "NoTerminal") + s.name + o,
                         s.closed, s.broken, t, o});
      }
    }
  }
  return cases;
}

bool Holds(const std::vector<int>& fds, int fd) { return std::count(fds.begin(), fds.end(), fd) > 0; }

class HandedDescriptors : public testing::TestWithParam<HandedCase> {};

// No file of the run may take a closed descriptor's number: the screen's
// lines and the report must go nowhere, never into the magazine. Once a
// pipe's reader has gone, what would go to it is lost, and nothing else: the
// whole job is done, the exit code is the run's, and the report still
// reaches a standard output that is read.
TEST_P(HandedDescriptors, NothingWrittenIntoTheFilesAndTheJobDone) {
  const HandedCase& c = GetParam();
  const Outcome o = OutcomeNamed(c.outcome);
  const PreparedRun prepared(o);

  RunOptions options;
  options.dir = prepared.dir.path;
  options.asNobody = prepared.asNobody;
  options.terminal = c.terminal;
  options.stdoutTo = Stdout::kPipe;
  options.closed = c.closed;
  options.brokenPipes = c.broken;
  const RunResult run = RunProgram(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
  EXPECT_EQ(run.exitCode, o.exitCode);
  EXPECT_EQ(CheckFiles(o, prepared.dir, prepared.before), "");
  const bool report = IsReportLine(o.lastLine);
  const bool stdoutLost = Holds(c.closed, STDOUT_FILENO) || Holds(c.broken, STDOUT_FILENO);
  EXPECT_EQ(run.out, report && !stdoutLost ? o.lastLine + kReportEnd : "");
  if (c.terminal == Terminal::kPty) {
    // The report goes to standard output, not to the screen.
    EXPECT_TRUE(ScreenMatches(EndScreen(o.lastLine, ReportTo::kElsewhere), run.screen));
    EXPECT_TRUE(run.echoAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Start, HandedDescriptors, testing::ValuesIn(HandedCases()),
                         [](const auto& info) { return info.param.name; });

// A signal the parent set to be ignored stays ignored: delivered in the
// middle of the run, it changes nothing.
TEST(InheritedDisposition, IgnoredSignalChangesNothing) {
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.ignored = {sig};
    prepared.options.wrapper = StraceCommand(
        {.paths = {kTerminal},
         .inject = {{"write", "signal=" + std::string(sigabbrev_np(sig)), 40}}});
    const RunResult run = RunProgram(prepared.options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.echoAfter);
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");
  }
}

// Ctrl-Z after the greeting, then the shell writes over the whole screen and
// continues the run in the foreground: the user's settings while stopped,
// quiet again after (keys typed then are neither echoed nor lost), the
// whole screen drawn again, and the user's settings at the end.
TEST(StopAndContinue, ScreenDrawnAgainAndTerminalQuiet) {
  MagazineRun prepared(Stdout::kPipe);
  prepared.options.jobShell = true;
  // Long enough for a loaded machine to see "All Done" and type before the
  // run goes on to its end. Up to 89: a write the stop cut short is made
  // again and counts as one more, so "All Done" may come in either.
  prepared.options.wrapper = HoldAt(87, 89, 2);
  prepared.options.typeWhenSeen = "Velkran]";
  prepared.options.typed = "\x1a";
  prepared.options.afterContinueTypeWhenSeen = "All Done";
  prepared.options.afterContinueTyped = "xyz";
  const RunResult run = RunProgram(prepared.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.echoWhileStopped) << "the shell had our settings while the run was stopped";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(run.leftTyped, "xyz");
  EXPECT_TRUE(run.echoAfter);
  EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");
}

// Stopped with a stop it cannot catch (SIGSTOP: kill -STOP, a debugger),
// then continued in the background as bg does: the run goes on there and,
// putting the terminal back at its end, must not be stopped for it
// (SIGTTOU), or a script waiting for it would wait until somebody typed fg.
TEST(StopAndContinue, ContinuedInTheBackgroundEndsByItself) {
  MagazineRun prepared(Stdout::kPipe);
  prepared.options.jobShell = true;
  prepared.options.wrapper = HoldAt(87, 87);
  prepared.options.typeWhenSeen = "Velkran]";
  prepared.options.stopWhenSeen = true;
  prepared.options.continueInBackground = true;
  const RunResult run = RunProgram(prepared.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.stopped) << "the stop never came";
  EXPECT_FALSE(run.stoppedInBackground) << "stopped again in the background (SIGTTOU)";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.settingsKept) << std::hex << "local flags 0x" << run.lflagBefore << " before, 0x"
                                << run.lflagAfter << " after";
  EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");
}

// `quorva8-fix &` from an interactive shell: from the background the run
// must not touch the terminal's settings or its type-ahead (either stops it
// with SIGTTOU, and the job would sit stopped until its user brought it
// back). It ends by itself, draws its screen (a background job may write
// while TOSTOP is off), and the terminal echoes for the shell's user
// throughout and keeps its settings. A Ctrl-C sent to the job (kill -INT
// %1) ends it as in the foreground.
TEST(Background, EndsByItselfAndLeavesTheTerminalAlone) {
  struct Case {
    const char* name;
    int breakAt;  // the Nth write to the terminal gets SIGINT; 0 for none
    int exitCode;
    PcScreen screen;
    size_t rows;  // of the table, applied by the end
  };
  const Case cases[] = {
      {"ToTheEnd", 0, 0, RunScreen(), 4},
      {"BreakAtTheTitle", 1, 255, BreakScreen(1), 0},
      {"BreakAtTheRule", 81, 255, BreakScreen(81), 0},
      {"BreakAfterAllDone", 88, 255, BreakScreen(88), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.jobShell = true;
    prepared.options.inBackground = true;
    prepared.options.lflagCleared = TOSTOP;
    if (c.breakAt > 0) {
      prepared.options.wrapper = StraceCommand({.paths = {kTerminal},
                                                .inject = {{"write", "signal=INT", c.breakAt}},
                                                .detached = true});
    }
    const RunResult run = RunProgram(prepared.options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_FALSE(run.stopped) << "stopped in the background (SIGTTOU)";
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ScreenMatches(c.screen, run.screen));
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, c.rows), "");
    EXPECT_TRUE(run.lflagBefore & ECHO);
    EXPECT_TRUE(run.echoThroughout) << "the run made the shell's terminal quiet";
    EXPECT_TRUE(run.settingsKept) << std::hex << "local flags 0x" << run.lflagBefore
                                  << " before, 0x" << run.lflagAfter << " after";
  }
}

// Keys typed ahead of a Ctrl-C are discarded with it; without a break the
// run leaves them for the shell.
TEST(TypeAhead, DiscardedByTheBreakOnly) {
  struct Case {
    std::string typed;
    int exitCode;
    std::string left;
  };
  for (const Case& c : {Case{"abc\x03", 255, ""}, Case{"abc", 0, "abc"}}) {
    SCOPED_TRACE(c.exitCode);
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.jobShell = true;
    prepared.options.wrapper = HoldAt(87, 87);
    prepared.options.typeWhenSeen = "Velkran]";
    prepared.options.typed = c.typed;
    const RunResult run = RunProgram(prepared.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.leftTyped, c.left);
    EXPECT_TRUE(run.echoAfter);
  }
}

// A user whose terminal echoes line ends on their own (stty echonl), with or
// without the rest, types a line while the run is under way: nothing of it
// lands on the screen, the keys wait for the shell, and the user's settings
// are back at the end. The terminal is 8 rows high, so that the greeting's
// line end takes the cursor to the last row, as a run on any screen does
// once it scrolls: an echoed line end there scrolls the terminal under the
// run, and every row it drew is pushed up one.
TEST(TypeAhead, LineEndNotEchoed) {
  constexpr ConsoleStart kShort{.cols = 80, .rows = 8};
  struct Case {
    const char* name;
    unsigned cleared;  // of the user's local flags, besides ECHONL set
    unsigned echoes;   // the user's ECHO and ECHONL then
  };
  const Case cases[] = {{"EchoAndEchonl", 0, ECHO | ECHONL}, {"EchonlWithoutEcho", ECHO, ECHONL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.jobShell = true;
    prepared.options.cols = kShort.cols;
    prepared.options.rows = kShort.rows;
    prepared.options.lflagSet = ECHONL;
    prepared.options.lflagCleared = c.cleared;
    prepared.options.wrapper = HoldAt(87, 87);
    prepared.options.typeWhenSeen = "Velkran]";
    prepared.options.typed = "ab\rcd";
    const RunResult run = RunProgram(prepared.options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ScreenMatches(RunScreen({}, kShort), run.screen));
    EXPECT_EQ(run.leftTyped, "ab\ncd");  // the terminal makes the CR a line feed
    EXPECT_EQ(run.lflagBefore & (ECHO | ECHONL), c.echoes);
    EXPECT_TRUE(run.settingsKept) << std::hex << "local flags 0x" << run.lflagBefore
                                  << " before, 0x" << run.lflagAfter << " after";
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");
  }
}

// A Ctrl-C must not throw away what the run already sent: the terminal's
// output is left unread while the run is held, then the key comes. (Linux's
// pseudo-terminals keep their queue whatever the flag says; other terminals
// drop it unless NOFLSH is set, so that is checked too.)
TEST(TypeAhead, BreakKeepsTheOutputQueued) {
  MagazineRun prepared(Stdout::kPipe);
  prepared.options.wrapper = HoldAt(87, 87);
  prepared.options.typeWhenSeen = "October 1994]";
  prepared.options.pauseBeforeTyping = true;
  prepared.options.typed = "\x03";
  const RunResult run = RunProgram(prepared.options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(ScreenMatches(BreakScreen(87), run.screen));
  EXPECT_TRUE(run.lflagWhenTyped & NOFLSH);
  EXPECT_FALSE(run.lflagWhenTyped & ECHO);
}

}  // namespace
