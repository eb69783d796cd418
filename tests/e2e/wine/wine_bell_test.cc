// The bell on the Windows console: the run writes BEL to the console, which
// wine's console host does not sound but notes on its debug channel, one
// "fixme:console:write_console beep" a BEL, when WINEDEBUG asks for the
// console's fixmes. The wrong directory rings once; All Done ! and the
// reports never.
#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "outcomes.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

// The line wine's console host writes for each BEL it is given.
const std::string kBeepNoted = ":fixme:console:write_console beep";

int BeepsNoted(const std::string& err) {
  int beeps = 0;
  for (size_t at = err.find(kBeepNoted); at != std::string::npos; at = err.find(kBeepNoted, at + 1)) {
    ++beeps;
  }
  return beeps;
}

class WineBell : public testing::TestWithParam<const char*> {};

TEST_P(WineBell, RungAsOftenAsTheRunSays) {
  const Outcome o = OutcomeNamed(GetParam()).On(RulesNamed("Windows"));
  const PreparedRun prepared(o, ReadOnlyBy::kImmutable);
  RunOptions options = UnderWine(prepared.dir);
  options.env = {{"WINEDEBUG", "-all,fixme+console"}};
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, o.exitCode);
  EXPECT_TRUE(ScreenMatches(EndScreen(o.lastLine), run.screen)) << run.log;
  EXPECT_EQ(BeepsNoted(run.err), o.bells)
      << "the console was sent " << BeepsNoted(run.err) << " bells; a run that ends with \""
      << o.lastLine << "\" rings " << o.bells;
}

// The finished run; the wrong directory, two ways; a report, and one after
// the patch's size is read.
INSTANTIATE_TEST_SUITE_P(Windows, WineBell,
                         testing::Values("AllPresent", "MissingInfo", "DirectoryInfo", "MissingPatch",
                                         "EmptyPatch"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
