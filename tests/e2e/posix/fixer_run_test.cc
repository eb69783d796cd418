// The real program, run in a made-up magazine directory on a pseudo-terminal:
// the screen as a terminal emulator shows it, the files, the exit code and
// standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/text_screen.h"
#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "system_tests.h"
#include "systems/hosted/cp437_hosted.h"

namespace {

// The shared tables (system_tests.h) on this build: every outcome, a
// second run, standard output caught, no terminal at all.
const SystemUnderTest kPosix = TerminalSystem("Posix");

INSTANTIATE_TEST_SUITE_P(Run, SystemOutcome,
                         testing::Combine(testing::Values(kPosix), testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(Run, SystemRun, testing::Values(kPosix), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Run, SystemWithoutConsole, testing::Values(kPosix), SystemTestName);

// The finished run, the wrong directory and a report.
const std::string kStyledOutcomes[] = {"AllPresent", "MissingInfo", "MissingPatch"};

struct Style {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  Colours colours;
};

void PrintTo(const Style& style, std::ostream* os) { *os << style.name; }

const Style kStyles[] = {
    {"TrueColor", {{"COLORTERM", "truecolor"}}, Colours::kPcRgb},
    {"Colorterm24bit", {{"COLORTERM", "24bit"}, {"TERM", "xterm-256color"}}, Colours::kPcRgb},
    {"NoColor", {{"NO_COLOR", "1"}}, Colours::kNone},
    {"NoColorOverTrueColor", {{"NO_COLOR", "yes"}, {"COLORTERM", "truecolor"}}, Colours::kNone},
    {"EmptyNoColor", {{"NO_COLOR", ""}}, Colours::kIndexed},
    {"OtherColorterm", {{"COLORTERM", "yes"}, {"TERM", "xterm-256color"}}, Colours::kIndexed},
};

class TerminalStyle : public testing::TestWithParam<std::tuple<Style, std::string>> {};

// What the terminal says of itself changes how colours go out and nothing
// else: the same cells, in the PC's own RGB, without colour, or in the 16
// colours byte for byte as when nothing is said.
TEST_P(TerminalStyle, ColoursScreenFilesAndExitCode) {
  const auto& [style, outcome] = GetParam();
  const Outcome c = OutcomeNamed(outcome);
  const PreparedRun prepared(c);
  RunOptions options;
  options.dir = prepared.dir.path;
  options.asNobody = prepared.asNobody;
  options.env = style.env;
  const RunResult run = RunProgram(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.bells, c.bells);
  EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen, style.colours));
  EXPECT_EQ(SgrColourFaults(run.received, style.colours), "");
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
  if (style.colours == Colours::kIndexed) {
    const PreparedRun plain(c);
    options.dir = plain.dir.path;
    options.env.clear();
    EXPECT_TRUE(RunProgram(options).received == run.received) << "not the bytes of a plain run";
  }
}

INSTANTIATE_TEST_SUITE_P(Run, TerminalStyle,
                         testing::Combine(testing::ValuesIn(kStyles), testing::ValuesIn(kStyledOutcomes)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param);
                         });

// The rows above the cursor, each without its trailing blanks.
std::string PlainLinesOf(const PcScreen& s) {
  std::string text;
  for (int row = 1; row < s.cursorRow; ++row) {
    const auto first = s.chars.begin() + (row - 1) * s.cols;
    auto end = first + s.cols;
    while (end > first && end[-1] == ' ') --end;
    for (auto ch = first; ch != end; ++ch) AppendCp437Utf8(text, *ch);
    text += '\n';
  }
  return text;
}

// A dumb terminal is written to as standard error is without a terminal:
// not one escape sequence, the rows in order, the bell as BEL; the files and
// the exit code as in any run. The terminal's line discipline adds the CRs.
TEST(FixerRun, DumbTerminalGetsPlainLines) {
  struct Case {
    const char* outcome;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Case cases[] = {
      {"AllPresent", {{"TERM", "dumb"}}},
      {"MissingInfo", {{"TERM", "dumb"}}},
      {"MissingPatch", {{"TERM", "dumb"}}},
      {"AllPresent", {{"TERM", "dumb"}, {"COLORTERM", "truecolor"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.outcome);
    const Outcome c = OutcomeNamed(k.outcome);
    const PreparedRun prepared(c);
    RunOptions options;
    options.dir = prepared.dir.path;
    options.asNobody = prepared.asNobody;
    options.env = k.env;
    const RunResult run = RunProgram(options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.received.find('\x1b'), std::string::npos) << run.received;
    // Rows 1 to 8, then row 9 and the empty row 10, or the report where the
    // cursor stood on row 9.
    std::string want = PlainLinesOf(RunScreen({.statements = kNoticeStatements}));
    if (IsReportLine(c.lastLine)) {
      want += c.lastLine + kReportEnd;
    } else {
      want += std::string(c.bells, static_cast<char>(kBell)) + c.lastLine + "\n\n";
    }
    std::string onTerminal;
    for (char ch : want) onTerminal += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(run.received, onTerminal);
    EXPECT_EQ(run.bells, c.bells);
    EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
  }
}

// DOS names know no case: copies of the magazine in lower or mixed case are
// found as DOS would find them; an exact name wins over a twin in another
// case, and a name missing in every case is still missing.
TEST(FixerRun, NamesFoundWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::string info, program, patch;  // the names the files have on disk
    const char* twin;                  // another file, in another case, or nullptr
    std::string lastLine;
    size_t rows;                       // of the table applied
  };
  const Case cases[] = {
      {"LowerCase", "dir8.dat", "quorva8.exe", "fixing.dat", nullptr, kAllDoneLine, 4},
      {"MixedCase", "Dir8.Dat", "Quorva8.Exe", "Fixing.Dat", nullptr, kAllDoneLine, 4},
      {"ExactBesideTwin", kInfo, kProgram, kPatch, "dir8.dat", kAllDoneLine, 4},
      {"InfoMissingInEveryCase", "", kProgram, kPatch, "dir8.dat.old", kWrongDirectoryLine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Magazine before;
    if (!c.info.empty()) WriteFileBytes(dir.Path(c.info), before.info);
    WriteFileBytes(dir.Path(c.program), before.program);
    WriteFileBytes(dir.Path(c.patch), before.patch);
    const std::string twin = RandomBytes(before.info.size(), 9);
    if (c.twin) WriteFileBytes(dir.Path(c.twin), twin);
    RunOptions options;
    options.dir = dir.path;
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen));
    if (!c.info.empty()) {
      EXPECT_TRUE(ReadFileBytes(dir.Path(c.info)) ==
                  Patched(before.info, kInfo, before.patch, c.rows));
    }
    EXPECT_TRUE(ReadFileBytes(dir.Path(c.program)) ==
                Patched(before.program, kProgram, before.patch, c.rows));
    EXPECT_TRUE(ReadFileBytes(dir.Path(c.patch)) == before.patch);
    if (c.twin) {
      EXPECT_TRUE(ReadFileBytes(dir.Path(c.twin)) == twin) << "the twin was touched";
    }
  }
}

// A narrower or shorter terminal gets a screen of its size: the notice wraps
// where that screen ends, and the bottom row scrolls.
TEST(FixerRun, SmallTerminalWrapsAndScrolls) {
  MagazineRun prepared;
  prepared.options.cols = 40;
  prepared.options.rows = 10;
  const RunResult run = RunProgram(prepared.options);
  EXPECT_EQ(run.exitCode, 0);
  // 40 columns: the title (62) and the rule take two rows each, every notice
  // text two; 16 rows in all on a screen of 10, so the first six scrolled off.
  EXPECT_TRUE(ScreenMatches(RunScreen({}, {.cols = 40, .rows = 10}), run.screen));
}

// A wider one (Windows 10's console is 120 columns) still gets the PC's 80:
// the rule fills its row and the blank row after it stays, the notice wraps
// at column 80, and the columns to the right are never written.
TEST(FixerRun, WideTerminalGetsTheEightyColumnScreen) {
  for (const char* outcome : {"AllPresent", "MissingPatch"}) {
    SCOPED_TRACE(outcome);
    const Outcome c = OutcomeNamed(outcome);
    const PreparedRun prepared(c);
    RunOptions options;
    options.dir = prepared.dir.path;
    options.cols = 120;
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen.TopLeft(80, 25)));
    std::string right;
    for (int row = 1; row <= run.screen.rows; ++row) {
      for (int col = 81; col <= run.screen.cols; ++col) {
        right += static_cast<char>(run.screen.At(col, row).glyph);
      }
    }
    EXPECT_EQ(right.find_first_not_of(' '), std::string::npos) << run.screen.Text();
    EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
  }
}

}  // namespace
