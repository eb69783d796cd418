// The start of the DOS program in memory that is not zero. DOS hands a .COM
// the memory as the programs before it left it: its .bss holds whatever lay
// there, and only the start-up's clearing makes it the zeros C++ counts on.
// DOSBox's memory is zeros from the start, which would hide a start-up that
// does not clear, so DOSRUN fills the free memory before every run (A5h
// unless W= says otherwise); here with other bytes, and the run must be as
// on any DOS.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "outcomes.h"
#include "run_texts.h"
#include "screen_compare.h"

namespace {

// At least the one 64 KiB segment a .COM is loaded into, in paragraphs.
constexpr int kComSegment = 0x1000;

struct StartCase {
  const char* name;
  int fill;             // the byte left in memory
  const char* outcome;  // outcomes.h
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase kCases[] = {
    {"AllDoneInFF", 0xFF, "AllPresent"},
    {"AllDoneIn01", 0x01, "AllPresent"},
    {"AllDoneIn80", 0x80, "AllPresent"},
    {"WrongDirectoryInFF", 0xFF, "MissingInfo"},
    {"WrongDirectoryIn01", 0x01, "MissingInfo"},
    {"ReportInFF", 0xFF, "MissingPatch"},
    {"ReportIn01", 0x01, "MissingPatch"},
};

class DosStart : public testing::TestWithParam<StartCase> {};

TEST_P(DosStart, RunInMemoryLeftByOthers) {
  const StartCase& c = GetParam();
  const Outcome o = OutcomeNamed(c.outcome).On(RulesNamed("Dos"));
  const PreparedRun prepared(o, ReadOnlyBy::kImmutable);
  DosRunOptions options;
  options.dir = prepared.dir.path;
  char fill[8];
  std::snprintf(fill, sizeof fill, "W=%02X", c.fill);
  options.runnerArgs = fill;
  const RunResult run = RunInDosBox(options);
  const std::string where = "in memory left full of " + std::string(fill + 2) +
                            "h, not zeros, as DOS may hand it: the program must clear what it "
                            "takes for zero itself (.bss)";

  ASSERT_FALSE(run.timedOut) << "the run never ended " << where << "\n" << run.log;
  ASSERT_TRUE(run.dos.dumped) << run.log;
  // Else the run proves nothing.
  ASSERT_EQ(run.dos.fillByte, c.fill);
  ASSERT_GE(run.dos.filled, kComSegment) << "DOSRUN filled too little memory for the program";
  EXPECT_EQ(run.exitCode, o.exitCode) << where;
  EXPECT_TRUE(ScreenMatches(EndScreen(o.lastLine, ReportTo::kElsewhere), run.screen)) << where;
  EXPECT_EQ(run.out, IsReportLine(o.lastLine) ? o.lastLine + kReportEnd : "") << where;
  EXPECT_EQ(run.bells, o.bells) << where;
  EXPECT_TRUE(VectorsPutBack(run)) << where;
  EXPECT_EQ(CheckFiles(o, prepared.dir, prepared.before), "") << where;
}

INSTANTIATE_TEST_SUITE_P(Dos, DosStart, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
