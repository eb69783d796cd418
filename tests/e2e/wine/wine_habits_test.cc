// The Windows habits under wine. A console made for the fixer alone, in a
// window on the screen as Explorer makes one, would close with the run's
// last line: there the fixer asks for a key and waits, then ends with the
// run's own exit code. Wine makes such a window only on a display: this test
// program has one of its own, in memory (Xvfb). A console shared with the
// program that started it (cmd, a batch file: the probe's usual run), one
// with no window or a hidden one (a GUI program running the fixer unseen,
// where no key can ever come) and a standard input that is a file or a pipe
// never wait. And the help and the version answer on standard output alone:
// nothing drawn, not one of the magazine's files opened, under a trace of
// wine's processes and of its server, which opens files for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console_dump.h"
#include "expected_screen.h"
#include "help_texts.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "system_tests.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine(Display::kVirtual));

const std::string kPrompt = "Press any key to close this window.";
// The own console's colours, Windows' default (the prefix is set so): the
// program never sets the console's.
constexpr uint8_t kConsoleAttr = 0x07;
// Long enough for any run here, traced or not; a run that waits for a key
// nobody presses (in a window nobody sees) ends there and its test fails.
const std::string kLimit = "20";
constexpr int kStillRunning = 126;  // the probe's exit code then


// The screen with the prompt where the run left the cursor, and the cursor
// after it.
PcScreen WithPrompt(PcScreen s) {
  s.Put(s.cursorCol, s.cursorRow, kPrompt, kConsoleAttr);
  s.cursorCol += static_cast<int>(kPrompt.size());
  return s;
}

// What the probe prints after the dump on its own console.
struct Report {
  std::optional<bool> window, visible;  // the console's, when the dump was taken
  std::optional<bool> prompted, waiting;
  std::vector<std::pair<std::string, bool>> runningAfter;  // each key pressed, in turn
  std::optional<int> exitCode;
};

Report ParseReport(const std::string& probeOutput) {
  Report r;
  std::istringstream in(probeOutput);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, key, running, visible;
    int value, shown;
    if (!(words >> word)) continue;
    if (word == "window" && words >> value >> visible >> shown) {
      r.window = value != 0;
      r.visible = shown != 0;
    }
    if (word == "prompt" && words >> value) r.prompted = value != 0;
    if (word == "waiting" && words >> value) r.waiting = value != 0;
    if (word == "exit" && words >> value) r.exitCode = value;
    if (word == "after" && words >> key >> running >> value)
      r.runningAfter.emplace_back(key, value != 0);
  }
  return r;
}

// As a reader finds the window of a program started from Explorer: there,
// and on the screen. Without it a test of the wait would prove nothing.
testing::AssertionResult InAWindowOnTheScreen(const Report& r) {
  if (r.window == true && r.visible == true) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the console's window: "
                                     << (r.window ? (*r.window ? "there" : "none") : "not told")
                                     << ", " << (r.visible == true ? "shown" : "not shown")
                                     << " (has wine no display?)";
}

// The fixer on a console of its own, the probe's options before it.
RunOptions OnOwnConsole(const TempDir& dir, const std::vector<std::string>& probeOptions = {}) {
  RunOptions options;
  options.dir = dir.path;
  options.wrapper = {"wine", kProbeExe, "--own-console", kPrompt, "--limit", kLimit};
  options.wrapper.insert(options.wrapper.end(), probeOptions.begin(), probeOptions.end());
  options.program = WindowsPath(kFixExe);
  return options;
}

// The fixer on the probe's console, shared as cmd shares its own.
RunOptions OnSharedConsole(const TempDir& dir) {
  RunOptions options = UnderWine(dir);
  options.wrapper.insert(options.wrapper.end(), {"--limit", kLimit});
  return options;
}

// A console of its own for each way a run ends with a line: the prompt on
// the row after it, the program still running half a second later, and,
// after a key, the run's own exit code.
class OwnConsole : public testing::TestWithParam<Outcome> {};

TEST_P(OwnConsole, WaitsForAKeyThenEndsWithTheRunsCode) {
  const Outcome& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  if (c.setup) c.setup(dir, before);
  const RunResult run = RunWine(OnOwnConsole(dir));
  ASSERT_FALSE(run.timedOut);
  const Report report = ParseReport(run.err);
  EXPECT_TRUE(InAWindowOnTheScreen(report));
  EXPECT_EQ(report.prompted, true)
      << run.err.substr(run.err.size() - std::min<size_t>(run.err.size(), 300));
  EXPECT_EQ(report.waiting, true) << "ended without the key";
  EXPECT_TRUE(ScreenMatches(WithPrompt(EndScreen(c.lastLine)), run.screen));
  ASSERT_EQ(report.runningAfter.size(), 1u);
  EXPECT_FALSE(report.runningAfter[0].second) << "the key did not end it";
  EXPECT_EQ(report.exitCode, c.exitCode);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(CheckFiles(c, dir, before), "");
}

// "All Done !", the wrong directory, a report before the files are touched
// and one after DIR8.DAT is patched.
INSTANTIATE_TEST_SUITE_P(Windows, OwnConsole,
                         testing::Values(OutcomeNamed("AllPresent"), OutcomeNamed("MissingInfo"),
                                         OutcomeNamed("MissingPatch"),
                                         OutcomeNamed("MissingProgram")),
                         [](const auto& info) { return info.param.name; });

// Ctrl-C through the console's input once the title is up: "^C" at the
// statement that acts on it, the prompt under it, and 255 after the key.
TEST(OwnConsoleBreak, WaitsAfterTheBreakThenEndsWith255) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunWine(OnOwnConsole(dir, {"--ctrl-c"}));
  ASSERT_FALSE(run.timedOut);
  const Report report = ParseReport(run.err);
  EXPECT_TRUE(InAWindowOnTheScreen(report));
  EXPECT_EQ(report.prompted, true);
  EXPECT_EQ(report.waiting, true);
  int statement = 0;
  for (int n = 1; n <= kRunStatements && statement == 0; ++n) {
    if (ScreenMatches(WithPrompt(BreakScreen(n)), run.screen)) statement = n;
  }
  EXPECT_NE(statement, 0) << "not a break's screen with the prompt: "
                          << ScreenMatches(WithPrompt(BreakScreen(1)), run.screen).message();
  EXPECT_EQ(report.exitCode, 255);
  EXPECT_EQ(run.exitCode, 255);
  if (statement != 0) {
    EXPECT_EQ(CheckRowsApplied(dir, before, PatchedBefore(statement) ? 4 : 0), "");
  }
}

// What ends the wait and what does not, on a run that ends with a report
// (exit code 2), so that an end with another code shows.
struct KeyCase {
  const char* name;
  std::vector<std::string> probeOptions;
  std::vector<std::pair<std::string, bool>> runningAfter;  // each key, and whether it still waits
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

const KeyCase kKeyCases[] = {
    // A modifier alone or a key's release is no key press.
    {"ShiftAndAReleaseThenAKey",
     {"--press", "shift,release,x"},
     {{"shift", true}, {"release", true}, {"x", false}}},
    // Ctrl-C while waiting ends the wait; the code stays the report's.
    {"CtrlC", {"--press", "ctrl-c"}, {{"ctrl-c", false}}},
    // A key pressed while the run was drawing must not close the window
    // before anybody read it.
    {"KeyTypedDuringTheRun", {"--type-ahead"}, {{"x", false}}},
};

class OwnConsoleKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(OwnConsoleKeys, OnlyAKeyPressStopsTheWait) {
  TempDir dir;
  Magazine().WriteTo(dir);
  unlink(dir.Path(kPatch).c_str());
  const RunResult run = RunWine(OnOwnConsole(dir, GetParam().probeOptions));
  ASSERT_FALSE(run.timedOut);
  const Report report = ParseReport(run.err);
  const std::string line = ReportLine(2, Place::kOpenPatch);
  EXPECT_TRUE(InAWindowOnTheScreen(report));
  EXPECT_EQ(report.prompted, true);
  EXPECT_EQ(report.waiting, true);
  EXPECT_TRUE(ScreenMatches(WithPrompt(EndScreen(line)), run.screen));
  EXPECT_EQ(report.runningAfter, GetParam().runningAfter);
  EXPECT_EQ(report.exitCode, 2);
  EXPECT_EQ(run.exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(Windows, OwnConsoleKeys, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where nobody needs to be asked, or nobody could answer: the run ends by
// itself, its screen as always and no prompt on it. In a window nobody sees
// the probe presses no key, so a run that waits there is ended at the
// probe's limit.
struct NoWaitCase {
  const char* name;
  bool ownConsole;
  std::vector<std::string> probeOptions;  // for the own console
  const char* input;                      // a file for standard input, written first
  // The own console's window, as the probe finds it.
  bool window = true;
  bool visible = true;
};

void PrintTo(const NoWaitCase& n, std::ostream* os) { *os << n.name; }

const NoWaitCase kNoWaitCases[] = {
    {"SharedConsole", false, {}, nullptr},
    // A pipe nobody writes: a read of it would wait for ever.
    {"OwnConsoleInputAPipe", true, {"--stdin-pipe"}, nullptr},
    {"OwnConsoleInputNul", true, {"--stdin", "NUL"}, nullptr},
    // A file holding keys: they are not a reader at the keyboard.
    {"OwnConsoleInputAFile", true, {}, "x\r\n\r\n"},
    // Started with CREATE_NO_WINDOW by a program that leaves the input alone:
    // a console, and no window to show it in.
    {"OwnConsoleNoWindow", true, {"--window", "none"}, nullptr, false, false},
    // A new console whose window its starter asked hidden.
    {"OwnConsoleHiddenWindow", true, {"--window", "hidden"}, nullptr, true, false},
};

class NeverWaits : public testing::TestWithParam<std::tuple<NoWaitCase, std::string>> {};

TEST_P(NeverWaits, EndsByItselfWithoutThePrompt) {
  const auto& [w, outcomeName] = GetParam();
  const Outcome c = OutcomeNamed(outcomeName);
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  if (c.setup) c.setup(dir, before);
  TempDir inputDir;
  std::vector<std::string> probeOptions = w.probeOptions;
  if (w.input) {
    WriteFileBytes(inputDir.Path("keys.txt"), w.input);
    probeOptions.insert(probeOptions.end(), {"--stdin", WindowsPath(inputDir.Path("keys.txt"))});
  }
  const RunResult run =
      RunWine(w.ownConsole ? OnOwnConsole(dir, probeOptions) : OnSharedConsole(dir));
  ASSERT_FALSE(run.timedOut);
  EXPECT_NE(run.exitCode, kStillRunning) << "waited";
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.err.find("still runs"), std::string::npos);
  if (w.ownConsole) {
    const Report report = ParseReport(run.err);
    EXPECT_EQ(report.window, w.window);
    EXPECT_EQ(report.visible, w.visible);
    EXPECT_EQ(report.prompted, false);
    EXPECT_EQ(report.exitCode, c.exitCode);
  }
  // The screen at the end, prompt or not: the run's alone.
  EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen));
  EXPECT_EQ(CheckFiles(c, dir, before), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, NeverWaits,
                         testing::Combine(testing::ValuesIn(kNoWaitCases),
                                          testing::Values("AllPresent", "MissingPatch")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param);
                         });

// --- Help and the version ---------------------------------------------------

// The shared table (system_tests.h), each run traced with wine's server
// (the adapter's watch), some seconds apiece: the plain forms, and the ones
// that show the order, the case and a word after /?. The answer on standard
// output alone in CR LF lines; nothing drawn on the probe's console (a
// clear would make every cell 1E, blink cleared, and put the cursor at the
// top left); none of the magazine's files named by the processes or opened
// by the server.
INSTANTIATE_TEST_SUITE_P(
    Asked, SystemHelp,
    testing::Combine(testing::Values(WineSystem()),
                     testing::ValuesIn(HelpRequestsNamed(
                         {"Help", "ShortHelp", "SlashQuestion", "Version", "HelpAfterAnUnknownWord",
                          "VersionBeforeHelp", "SlashQuestionBeforeAWordInCapitals",
                          "HelpInCapitals"}))),
    SystemHelpName);

// An unknown word is ignored: the whole run, and the same traces show its
// look-ups and the server's opens of the three files.
TEST(UnknownWord, TheRunAsWithoutIt) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options = OnSharedConsole(dir);
  options.args = {"foo"};
  options.stdoutTo = Stdout::kPipe;
  const TracedRun traced(options);
  const RunResult& run = traced.run;
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
  ASSERT_TRUE(traced.serverTraced);
  const std::vector<std::string> opened = LinesNamingTheFiles(traced.serverLog);
  for (const char* name : {kPatch, kInfo, kProgram}) {
    EXPECT_EQ(
        std::count_if(opened.begin(), opened.end(),
                      [&](const std::string& l) { return l.find(name) != std::string::npos; }),
        1)
        << name;
  }
  EXPECT_FALSE(LinesNamingTheFiles(traced.clientLog).empty());
}

// Asked on a console of its own (a shortcut with /?): the answer on it, the
// prompt under the answer, and 0 after the key.
TEST(OwnConsoleHelp, AnswerThenThePrompt) {
  for (const HelpRequest& form : HelpRequestsNamed({"SlashQuestion", "Version"})) {
    SCOPED_TRACE(form.name);
    TempDir dir;
    Magazine before;
    before.WriteTo(dir);
    RunOptions options = OnOwnConsole(dir);
    options.args = form.args;
    const RunResult run = RunWine(options);
    ASSERT_FALSE(run.timedOut);
    const Report report = ParseReport(run.err);
    PcScreen want;
    const std::vector<std::string> lines = AnswerLines(form.asked);
    for (size_t i = 0; i < lines.size(); ++i)
      want.Put(1, static_cast<int>(i) + 1, lines[i], kConsoleAttr);
    want.cursorRow = static_cast<int>(lines.size()) + 1;
    EXPECT_TRUE(InAWindowOnTheScreen(report));
    EXPECT_EQ(report.prompted, true);
    EXPECT_EQ(report.waiting, true);
    EXPECT_TRUE(ScreenMatches(WithPrompt(want), run.screen));
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
  }
}

}  // namespace
