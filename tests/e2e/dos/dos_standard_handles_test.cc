// A standard handle handed over closed is held on NUL before any file is
// opened (dos_run_test.cc shows the run then goes on). Where NUL cannot be
// opened, the run ends at once, where the standard handles are held
// (Place::kStandardHandles) with DOS's code, before it
// draws anything or opens a file of its own: the report on standard output
// when that is open.
#include <algorithm>

#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "run_texts.h"
#include "screen_compare.h"

namespace {

// DOSRUN's screen before the child: blanks in 1Eh, the cursor at column 30,
// row 12 on a blank in 9Eh. A clear would blank that cell in 1Eh and move
// the cursor.
constexpr char kScreenSetUp[] = " A=1E U=9E";

PcScreen LeftByTheRunner() {
  PcScreen s;
  std::fill(s.attrs.begin(), s.attrs.end(), uint8_t{0x1E});
  s.cursorCol = 30;
  s.cursorRow = 12;
  s.attrs[size_t((s.cursorRow - 1) * s.cols + s.cursorCol - 1)] = 0x9E;
  return s;
}

struct HandlesCase {
  const char* name;
  const char* args;  // the handles closed (Z), the open of NUL failed (3Dh's first call)
  int exitCode;
  std::string report;  // on standard output, redirected
};

void PrintTo(const HandlesCase& c, std::ostream* os) { *os << c.name; }

const HandlesCase kCases[] = {
    {"InputClosedNoHandleLeft", "Z=1 F=3D N=1 K=F E=4", 4,
     ReportLine(4, Place::kStandardHandles) + kReportEnd},
    {"OutputClosedNulRefused", "Z=2 F=3D N=1 K=F E=5", 5, ""},
};

class DosNul : public testing::TestWithParam<HandlesCase> {};

TEST_P(DosNul, WithoutNulTheRunEndsAt0004) {
  const HandlesCase& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  DosRunOptions options;
  options.dir = dir.path;
  options.runnerArgs = std::string(c.args) + kScreenSetUp;
  const RunResult run = RunInDosBox(options);
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.injected) << "NUL was never opened";
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.report);
  EXPECT_EQ(run.dos.opens, 1) << "a file opened after NUL";
  EXPECT_TRUE(ScreenMatches(LeftByTheRunner(), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosNul, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
