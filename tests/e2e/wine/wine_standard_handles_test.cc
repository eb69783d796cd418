// A parent may hand the fixer no standard handle where one belongs, as a
// program that starts it with handles of its own choosing and leaves one
// out. The run holds such a handle on NUL and goes on as ever. Where NUL
// itself is missing, it ends before it draws or opens anything, with the
// report where the standard handles are held (Place::kStandardHandles; on
// standard output, should that be open), as on the
// other systems; with every handle there it never needs NUL.
#include <gtest/gtest.h>

#include "console_dump.h"
#include "expected_screen.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

enum class Screen { kNothingDrawn, kRun };

struct HandlesCase {
  const char* name;
  const char* closed;  // for the probe's --closed, "" for none
  bool withoutNul;
  bool patchMissing;  // FIXING.DAT removed: a run that gets so far ends with a report
  int exitCode;
  std::string out;  // standard output, a pipe
  Screen screen;
};

void PrintTo(const HandlesCase& c, std::ostream* os) { *os << c.name; }

const std::string kNoNul = ReportLine(2, Place::kStandardHandles);

const HandlesCase kCases[] = {
    {"InputClosed", "in", false, false, 0, "", Screen::kRun},
    // The report, meant for standard output, goes to NUL.
    {"OutputClosed", "out", false, true, 2, "", Screen::kRun},
    {"ErrorClosed", "err", false, false, 0, "", Screen::kRun},
    {"InputClosedWithoutNul", "in", true, false, 2, kNoNul + kReportEnd, Screen::kNothingDrawn},
    {"OutputClosedWithoutNul", "out", true, false, 2, "", Screen::kNothingDrawn},
    {"AllClosedWithoutNul", "in,out,err", true, false, 2, "", Screen::kNothingDrawn},
    {"NoneClosedWithoutNul", "", true, false, 0, "", Screen::kRun},
};

// What the probe leaves before the program starts, where a clear would make
// every cell 1E and put the cursor at the top left.
const std::vector<std::string> kMarkedConsole = {"--attr", "9E", "--cursor", "30", "12"};

PcScreen LeftByTheProbe(int rows) {
  PcScreen s;
  s.rows = rows;
  s.chars.assign(static_cast<size_t>(s.cols * s.rows), ' ');
  s.attrs.assign(s.chars.size(), 0x9E);
  s.cursorCol = 30;
  s.cursorRow = 12;
  return s;
}

class StandardHandles : public testing::TestWithParam<HandlesCase> {};

TEST_P(StandardHandles, HeldOnNulOrReportedAt0004) {
  const HandlesCase& c = GetParam();
  const Outcome outcome = OutcomeNamed(c.patchMissing ? "MissingPatch" : "AllPresent");
  const PreparedRun prepared(outcome, ReadOnlyBy::kImmutable);
  const TempDir& dir = prepared.dir;
  const Magazine& before = prepared.before;
  RunOptions options = UnderWine(dir);
  options.stdoutTo = Stdout::kPipe;
  std::vector<std::string> probe;
  if (*c.closed) probe = {"--closed", c.closed};
  if (c.withoutNul) probe.push_back("--no-null-device");
  if (c.screen == Screen::kNothingDrawn) {
    probe.insert(probe.end(), kMarkedConsole.begin(), kMarkedConsole.end());
  }
  options.wrapper.insert(options.wrapper.end(), probe.begin(), probe.end());
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.substr(0, 300);
  EXPECT_EQ(run.out, c.out);
  if (c.screen == Screen::kNothingDrawn) {
    ScreenDump dumped;
    ASSERT_TRUE(ParseConsoleDump(run.err, dumped)) << run.err.substr(0, 300);
    EXPECT_TRUE(ScreenMatches(LeftByTheProbe(dumped.rows), run.screen));
  } else {
    EXPECT_TRUE(ScreenMatches(EndScreen(outcome.lastLine, ReportTo::kElsewhere), run.screen));
  }
  const bool patched = c.exitCode == 0;
  EXPECT_EQ(CheckRowsApplied(dir, before, patched ? 4 : 0), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, StandardHandles, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
