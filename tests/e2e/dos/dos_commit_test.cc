// A DOS before 3.3 has no commit call (int 21h 68h) and answers it with
// "invalid function" (1): there is nothing to commit beyond what the close
// writes, and the run goes on to "All Done !" with both files patched. Any
// other failure of the commit is still the report it always was.
#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "run_texts.h"
#include "screen_compare.h"

namespace {

struct CommitCase {
  const char* name;
  const char* args;  // DOSRUN's fault: 68h's N-th call failed with DOS error E
  int exitCode;
  std::string report;  // on standard output, redirected
  size_t rows;         // rows of the table applied
};

void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

const CommitCase kCommits[] = {
    {"UnknownForDir8", "F=68 N=1 K=F E=1", 0, "", 4},
    {"UnknownForQuorva8", "F=68 N=2 K=F E=1", 0, "", 4},
    {"InvalidHandleForDir8", "F=68 N=1 K=F E=6", 6, ReportLine(6, Place::kCloseInfo) + kReportEnd, 3},
};

class DosCommit : public testing::TestWithParam<CommitCase> {};

TEST_P(DosCommit, OnlyAnUnknownCallIsLeftOut) {
  const CommitCase& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  DosRunOptions options;
  options.dir = dir.path;
  options.runnerArgs = c.args;
  const RunResult run = RunInDosBox(options);
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.injected) << "the commit never came";
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.report);
  const RunEnd end = c.report.empty() ? RunEnd{} : RunEnd{.statements = kNoticeStatements};
  EXPECT_TRUE(ScreenMatches(RunScreen(end), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, c.rows), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosCommit, testing::ValuesIn(kCommits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
