// Keys typed while the fixer runs in a console it shares, as cmd's: with a
// Ctrl-C they go with the break, as DOS drops them, and cmd gets none of
// them to run; without one they stay in the console's input for whoever
// reads it next. console-probe --type types them once the title shows, the
// program held meanwhile, and reads what the input holds after the run.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

struct TypeAheadCase {
  const char* name;
  bool ctrlC;
  int exitCode;
  int eventsLeft;  // each letter's key down and up
  std::string lettersLeft;
};

void PrintTo(const TypeAheadCase& c, std::ostream* os) { *os << c.name; }

const TypeAheadCase kCases[] = {
    {"DroppedWithTheBreak", true, 255, 0, ""},
    {"LeftWithoutOne", false, 0, 6, "dir"},
};

class WineTypeAhead : public testing::TestWithParam<TypeAheadCase> {};

TEST_P(WineTypeAhead, InputAfterTheRun) {
  const TypeAheadCase& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options = UnderWine(dir, c.ctrlC);
  options.wrapper.insert(options.wrapper.end(), {"--type", "dir"});
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode);
  const size_t at = run.err.rfind("\ninput ");
  ASSERT_NE(at, std::string::npos) << "the probe did not say what the input holds: " << run.err;
  int events = -2;
  char letters[16] = "";
  std::sscanf(run.err.c_str() + at, "\ninput %d %15s", &events, letters);
  EXPECT_EQ(events, c.eventsLeft)
      << "\"dir\" typed during the run" << (c.ctrlC ? " and a Ctrl-C" : "")
      << ": the console's input holds " << events << " events after it, the keys of \"" << letters
      << "\"";
  EXPECT_EQ(letters, c.lettersLeft);
  // The break's screen depends on the statement it was acted on at
  // (wine_run_test.cc); a run without one must have finished.
  if (!c.ctrlC) {
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WineTypeAhead, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
