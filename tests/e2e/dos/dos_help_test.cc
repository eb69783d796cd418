// The DOS build asked for help or its version, in DOSBox under DOSRUN.COM,
// which hands it the words as its command tail: the shared tables (the
// answer on standard output, OUT.TXT, in CR LF lines, exit code 0, the
// screen exactly as DOSRUN left it, not one file opened, the files and the
// vectors as they were; any other word ignored, the run the same as without
// it), then what only a command tail has, and help with too little memory
// for the copy buffer, which help does not need.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "help_texts.h"
#include "magazine_fixture.h"
#include "screen_compare.h"
#include "system_tests.h"

namespace {

// The shared tables (system_tests.h): every way of asking (help_texts.h),
// its words as DOS's command tail, a blank before each: the answer in
// OUT.TXT in CR LF lines, nothing drawn on the runner's screen, not one
// file opened (the adapter's watch); and words it does not know.
const SystemUnderTest kDos = DosSystem();

INSTANTIATE_TEST_SUITE_P(Dos, SystemHelp,
                         testing::Combine(testing::Values(kDos), testing::ValuesIn(kHelpRequests)),
                         SystemHelpName);
INSTANTIATE_TEST_SUITE_P(Dos, SystemUnknownWords,
                         testing::Combine(testing::Values(kDos), testing::ValuesIn(kUnknownWords)),
                         SystemUnknownWordsName);

struct HelpCase {
  const char* name;
  const char* runnerArgs;  // besides the screen's set-up
  std::string tail;        // what follows the fixer's name on the line
  Asked asked;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// What only a command tail has.
const HelpCase kTails[] = {
    // "QFIX8/?": DOS's shell ends the name at the slash, the tail has no
    // blank before the word.
    {"SlashQuestionRightAfterTheName", "", "/?", Asked::kHelp},
    {"BlanksAndTabsAround", "", "  \t foo \t /?  \t", Asked::kHelp},
    // A tab separates words as a blank does, wherever it stands.
    {"TabRightAfterTheName", "", "\t/?", Asked::kHelp},
    {"TabThenBlank", "", "\t /?", Asked::kHelp},
    {"BlankThenTab", "", " \t/?", Asked::kHelp},
    {"TabBetweenWords", "", " foo\t/?", Asked::kHelp},
    {"SeveralBlanks", "", "     /?", Asked::kHelp},
    {"TabBeforeVersion", "", "\t--version", Asked::kVersion},
    // The tail read to its end: the asking word after 80 characters of others.
    {"FarInTheTail", "", " abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
                         "abcdefghi /?", Asked::kHelp},
    // 68 KB free: the run itself would end with 8 before drawing anything
    // (dos_run_test.cc), help needs no copy buffer.
    {"SlashQuestionWithoutRoomForTheCopyBuffer", "P=1100", " /?", Asked::kHelp},
};

class DosHelp : public testing::TestWithParam<HelpCase> {};

TEST_P(DosHelp, AnswerOnStandardOutputNothingDrawnNothingOpened) {
  const HelpCase& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  DosRunOptions options;
  options.dir = dir.path;
  options.runnerArgs = std::string(kRunnerScreenSetUp) + " " + c.runnerArgs;
  options.childTail = c.tail;
  const RunResult run = RunInDosBox(options);

  ASSERT_FALSE(run.timedOut) << run.log;
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.ran) << "DOS did not load the program";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.dos.exitType, 0) << "not a normal end";
  EXPECT_EQ(run.out, AnswerText(c.asked, kDos.lineEnd));
  EXPECT_TRUE(ScreenMatches(LeftByTheRunner(), run.screen));
  EXPECT_EQ(run.dos.mode, 3);
  EXPECT_EQ(run.dos.opens, 0) << "the program opened or created a file";
  EXPECT_EQ(run.bells, 0);
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosHelp, testing::ValuesIn(kTails),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnknownCase {
  const char* name;
  std::string tail;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

// What only a command tail has: "QFIX8/x", a slash right after the name.
const UnknownCase kUnknownCases[] = {
    {"SlashOptionRightAfterTheName", "/x"},
};

class DosUnknownWords : public testing::TestWithParam<UnknownCase> {};

// The whole run: "All Done !" on the same screen, nothing on standard
// output, its three files opened once each and patched.
TEST_P(DosUnknownWords, TheRunAsWithoutThem) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  DosRunOptions options;
  options.dir = dir.path;
  options.childTail = GetParam().tail;
  const RunResult run = RunInDosBox(options);

  ASSERT_FALSE(run.timedOut) << run.log;
  ASSERT_TRUE(run.dos.dumped) << run.log;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(run.dos.opens, 3);
  EXPECT_EQ(run.bells, 0);
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosUnknownWords, testing::ValuesIn(kUnknownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
