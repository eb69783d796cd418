// The real program asked for help or its version: the shared tables (the
// answer on standard output, exit code 0, and nothing else at all: not a
// byte to the terminal, no file of the magazine opened, the files as they
// were; any other word ignored), then what only a terminal shows: the
// answer on it alone, and a run with unknown words byte for byte the one
// without.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "help_texts.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "system_tests.h"

namespace {

// POSIX text files end their lines in LF (the system's lineEnd); the
// terminal's line discipline shows each as CR LF.
constexpr char kTerminalLineEnd[] = "\r\n";

// The shared tables (system_tests.h): every way of asking, standard output
// a pipe, the answer all it holds, the terminal sent not one byte, and under
// strace nothing opened but what the start-up before main opens, nothing at
// all once the answer has begun, no call that names or touches a file of
// the magazine, no directory listed (the adapter's watch); and words it
// does not know.
const SystemUnderTest kPosix = TerminalSystem("Posix");

INSTANTIATE_TEST_SUITE_P(
    Asked, SystemHelp, testing::Combine(testing::Values(kPosix), testing::ValuesIn(kHelpRequests)),
    SystemHelpName);
INSTANTIATE_TEST_SUITE_P(
    Ignored, SystemUnknownWords,
    testing::Combine(testing::Values(kPosix), testing::ValuesIn(kUnknownWords)),
    SystemUnknownWordsName);

class HelpForm : public testing::TestWithParam<HelpRequest> {};

// Standard output the terminal: it shows the answer's lines from the top
// and nothing else, and was sent no escape sequence, only the text.
TEST_P(HelpForm, TerminalShowsTheAnswerAlone) {
  MagazineRun asked;
  asked.options.args = GetParam().args;
  const RunResult run = RunProgram(asked.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.received.find('\x1b'), std::string::npos) << run.received;
  EXPECT_EQ(run.received, AnswerText(GetParam().asked, kTerminalLineEnd));
  const std::vector<std::string> lines = AnswerLines(GetParam().asked);
  ASSERT_LT(lines.size(), size_t(run.screen.rows));
  for (int row = 1; row <= run.screen.rows; ++row) {
    const size_t at = size_t(row - 1);
    EXPECT_EQ(run.screen.RowUtf8(row), at < lines.size() ? lines[at] : "") << "row " << row;
  }
  EXPECT_EQ(run.screen.cursorCol, 1);
  EXPECT_EQ(run.screen.cursorRow, int(lines.size()) + 1);
  EXPECT_EQ(run.bells, 0);
  EXPECT_EQ(CheckRowsApplied(asked.dir, asked.before, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Asked, HelpForm, testing::ValuesIn(kHelpRequests),
                         [](const auto& info) { return std::string(info.param.name); });

class UnknownWordsOnTheTerminal : public testing::TestWithParam<UnknownWords> {};

// An unknown word changes nothing: the whole run, "All Done !", the files
// patched, and the terminal sent the very bytes of a run without it.
TEST_P(UnknownWordsOnTheTerminal, TheBytesOfARunWithoutThem) {
  MagazineRun prepared;
  prepared.options.args = GetParam().args;
  const RunResult run = RunProgram(prepared.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");

  TempDir plainDir;
  prepared.before.WriteTo(plainDir);
  RunOptions plain;
  plain.dir = plainDir.path;
  EXPECT_TRUE(RunProgram(plain).received == run.received) << "not the bytes of a run without words";
}

INSTANTIATE_TEST_SUITE_P(Ignored, UnknownWordsOnTheTerminal, testing::ValuesIn(kUnknownWords),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
