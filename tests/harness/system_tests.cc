/*
 * Runs the program on each system under test through shared parameterised tests, and checks the
 * screen, exit code, output, bells and files it leaves. A test prepares a folder, builds a request
 * with RequestIn, passes it to the system's own run function, and holds the result to a named
 * outcome or to the end the oracle predicts for a fault. Differences between systems come in
 * through the SystemUnderTest parameter: its rules, its colours, whether it catches standard
 * output or counts bells, and its reasons for what it cannot show, which become skips.
 */
#include "system_tests.h"

#include <unistd.h>

#include <algorithm>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "run_texts.h"
#include "systems/hosted/cp437_hosted.h"

// gtest takes only letters, digits and underscores in these names and needs them unique, so system
// and outcome names must keep to that.
std::string SystemOutcomeName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, Outcome>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

std::string SystemTestName(const testing::TestParamInfo<SystemUnderTest>& info) {
  return info.param.name;
}

// Catches standard output only if the system normally does; tests that depend on it set
// catchStdout themselves afterwards.
RunRequest RequestIn(const SystemUnderTest& system, const std::string& dir) {
  RunRequest request;
  request.dir = dir;
  request.catchStdout = system.catchesStdout;
  return request;
}

namespace {

// What standard output holds after a run whose row 9 (or 10) holds `report`.
std::string OutputOf(const std::string& report) { return report.empty() ? "" : report + kReportEnd; }

// A last line that is no report gives "", which OutputOf turns into an expectation of empty
// output.
std::string ReportOf(const std::string& lastLine) { return IsReportLine(lastLine) ? lastLine : ""; }

}  // namespace

TEST_P(SystemOutcome, ScreenFilesAndExitCode) {
  const auto& [system, row] = GetParam();
  if (const char* why = row.NotHeldOn(*system.rules)) {
    GTEST_SKIP() << "not on " << system.rules->name << ": " << why;
  }
  ExpectEndsAs(system, row.On(*system.rules));
}

// A fatal ASSERT here returns from this function only, not from the test that called it.
// `prepared` has to live to the end, since the last check still reads its folder and compares it
// with the files as they were before the run.
void ExpectEndsAs(const SystemUnderTest& system, const Outcome& c) {
  const PreparedRun prepared(c, system.readOnly);
  ASSERT_EQ(prepared.readOnlyFault, "");
  RunRequest request = RequestIn(system, prepared.dir.path);
  // Root opens a read-only file all the same: such a run drops to nobody.
  request.asNobody = prepared.asNobody;
  const RunResult run = system.run(request);

  // Fatal, because a run that was cut off would only bring a string of misleading failures below.
  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err << run.log;
  if (system.countsBells) {
    EXPECT_EQ(run.bells, c.bells);
  }
  // A report shown on the screen is written where the cursor stood, and its
  // line end leaves the cursor one row lower.
  const ReportTo to = system.catchesStdout ? ReportTo::kElsewhere : ReportTo::kScreen;
  EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine, to), run.screen, system.colours));
  if (system.catchesStdout) {
    EXPECT_EQ(run.out, OutputOf(ReportOf(c.lastLine)));
  }
  // Both hooks answer with a description of what is wrong, "" for nothing. The second is also
  // given the expected outcome.
  EXPECT_EQ(system.check(run), "");
  EXPECT_EQ(system.checkEnd(run, c), "");
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
}

// The reason a system gives for a behaviour it cannot show, as the skip.
#define SKIP_WHERE_IT_CANNOT(system, behaviour)                                  \
  if (const char* why = (system).Cannot(behaviour)) {                            \
    GTEST_SKIP() << "not on " << (system).rules->name << ": " << why;            \
  }

TEST_P(SystemRun, SecondRunLeavesTheSameBytes) {
  const SystemUnderTest& system = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kSecondRun);
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  const RunResult first = system.run(RequestIn(system, dir.path));
  // If the first run did not patch everything, comparing it with a second would prove nothing, so
  // both checks on it are fatal. Four applied rows means both files are fully patched, as in
  // LeftBy.
  ASSERT_EQ(first.exitCode, 0) << first.log;
  ASSERT_EQ(CheckRowsApplied(dir, before, 4), "");
  const std::string info = ReadFileBytes(dir.Path(kInfo));
  const std::string program = ReadFileBytes(dir.Path(kProgram));
  const RunResult again = system.run(RequestIn(system, dir.path));
  EXPECT_EQ(again.exitCode, 0) << again.log;
  EXPECT_TRUE(ScreenMatches(RunScreen(), again.screen, system.colours));
  // Compared inside EXPECT_TRUE, so that a failure does not print two whole files of binary data,
  // as EXPECT_EQ would.
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == program);
  EXPECT_EQ(system.check(first), "");
  EXPECT_EQ(system.check(again), "");
  EXPECT_EQ(system.checkEnd(again, OutcomeNamed("AllPresent")), "");
}

// Standard output carries the report and nothing else; the screen is drawn
// all the same, where the console is.
TEST_P(SystemRun, RedirectedStdoutHoldsOnlyTheReport) {
  const SystemUnderTest& system = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kCaughtStdout);
  for (const char* outcome : {"AllPresent", "MissingPatch"}) {
    SCOPED_TRACE(outcome);
    const Outcome c = OutcomeNamed(outcome);
    const PreparedRun prepared(c, system.readOnly);
    RunRequest request = RequestIn(system, prepared.dir.path);
    // Set even for a system that does not normally catch its output. The report is therefore
    // expected in run.out and not on the screen, whatever system.catchesStdout says.
    request.catchStdout = true;
    const RunResult run = system.run(request);
    ASSERT_FALSE(run.timedOut) << run.log;
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, OutputOf(ReportOf(c.lastLine)));
    EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine, ReportTo::kElsewhere), run.screen,
                              system.colours));
    EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
  }
}

// A disk that fills up while the first block is written.
TEST_P(SystemFullDisk, FullDiskIsAWriteErrorNotASuccess) {
  const SystemUnderTest& system = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kFullDisk);
  SmallDisk disk(980 * 1024);
  // Only root can mount one; as root, not managing to is a failure.
  if (!disk.mounted && geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  ASSERT_TRUE(disk.mounted) << "cannot mount a small tmpfs";
  Magazine before;
  PrepareFullDisk(disk, before);
  const RunResult run = system.run(RequestIn(system, disk.dir.path));
  // 101 is the code each row of system_rules.cc gives kDiskFull at a write.
  EXPECT_EQ(run.exitCode, 101) << run.log;
  const ReportTo to = system.catchesStdout ? ReportTo::kElsewhere : ReportTo::kScreen;
  EXPECT_TRUE(ScreenMatches(EndScreen(kDiskFullLine, to), run.screen, system.colours));
  EXPECT_EQ(CheckFullDisk(disk.dir, before), "");
}

// Without any console (cron, CI) the whole job is still done and the
// screen's rows go to standard error as plain lines: the banner's row from
// column 1 (the title starts at column 9), the rule, the notice, the
// closing line, each row once and without its trailing blanks.
TEST_P(SystemWithoutConsole, WritesPlainLinesToStderr) {
  const SystemUnderTest& system = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kWithoutConsole);
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  RunRequest request = RequestIn(system, dir.path);
  // Standard output is caught to show that it stays empty: the plain lines belong on standard
  // error alone.
  request.catchStdout = true;
  request.noConsole = true;
  const RunResult run = system.run(request);
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(run.out, "");
  // The title and the rule are CP437 bytes while standard error is expected in UTF-8. The cast
  // matters where char is signed: a byte from 0x80 up would otherwise be negative.
  const auto utf8 = [](const std::string& cp437) {
    std::string text;
    for (const char c : cp437) AppendCp437Utf8(text, static_cast<uint8_t>(c));
    return text;
  };
  const std::string& end = system.plainLineEnd;
  // Eight spaces put the title at column 9. A doubled `end` stands for a blank row of the screen.
  EXPECT_EQ(run.err, std::string(8, ' ') + utf8(kFramedTitle) + end +
                         utf8(std::string(kRuleLength, kRuleCharacter)) + end + end +
                         kNoticeFirst + end + kNoticeSecond + end + end + kGreeting + end + end +
                         kAllDoneLine + end + end);
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// --- a fault at every call of a normal run ----------------------------------

FaultLeaves LeftBy(const FaultEnd& end, ReportTo to) {
  FaultLeaves left;
  // A fault that comes after "All Done" leaves the complete screen, with the report added only if
  // it goes to the screen. An earlier fault ends the screen with its last line in place of the
  // closing one.
  left.screen = end.afterAllDone
                    ? RunScreen({.statements = kClosingStatement,
                                 .report = to == ReportTo::kScreen ? end.report : ""})
                    : EndScreen(end.lastLine, to);
  left.rows = end.rows;
  Outcome& o = left.outcome;
  o.exitCode = end.exitCode;
  o.lastLine = end.lastLine;
  o.bells = end.bells;
  // No row leaves both files alone, one to three rows touch only the info file, and four mean both
  // are patched. The exact number is kept in left.rows, because Files cannot tell one row from
  // three.
  o.files = end.rows == 0  ? Files::kUnchanged
            : end.rows < 4 ? Files::kInfoPatched
                           : Files::kBothPatched;
  return left;
}

void PrintTo(const SystemFaultCase& c, std::ostream* os) {
  *os << c.system.name << ": " << Describe(c.fault)
      << (c.wayName.empty() ? "" : " (" + c.wayName + ")");
}

// Makes one case for each way the system can bring about each fault: a fault with two ways gives
// cases with way 0 and way 1. A fault it cannot bring about still gives one case, carrying the
// reason, so that it shows up as a skip and does not silently vanish.
std::vector<SystemFaultCase> SystemFaults(const SystemUnderTest& system) {
  std::vector<SystemFaultCase> all;
  for (const FileFault& fault : OracleFaults(*system.rules)) {
    const FaultWays ways = system.faultWays(fault);
    if (!ways.cannot.empty()) {
      all.push_back({system, fault, 0, "", ways.cannot});
      continue;
    }
    for (size_t i = 0; i < ways.ways.size(); ++i) {
      // The index goes back to the system as request.faultWay, so faultWays and run must agree on
      // the order of the ways.
      all.push_back({system, fault, static_cast<int>(i), ways.ways[i]});
    }
  }
  return all;
}

std::vector<SystemFaultCase> SystemFaults(const std::vector<SystemUnderTest>& systems) {
  std::vector<SystemFaultCase> all;
  for (const SystemUnderTest& system : systems) {
    for (SystemFaultCase& c : SystemFaults(system)) all.push_back(std::move(c));
  }
  return all;
}

std::string SystemFaultName(const testing::TestParamInfo<SystemFaultCase>& info) {
  const FileFault& f = info.param.fault;
  std::string file = f.file;
  // gtest allows no dots in a test name. For the directory, whose name is ".", nothing is left,
  // and the name simply has no file part.
  file.erase(std::remove(file.begin(), file.end(), '.'), file.end());
  return info.param.system.name + "_" + OperationName(f.op) + std::to_string(f.nth) + file + "_" +
         ErrorName(f.error) + (info.param.wayName.empty() ? "" : "_" + info.param.wayName);
}

TEST_P(SystemFault, EndsAsTheOracleSays) {
  const SystemFaultCase& c = GetParam();
  const SystemUnderTest& system = c.system;
  if (!c.cannot.empty()) GTEST_SKIP() << "not on " << system.name << ": " << c.cannot;
  // The expected end is worked out from the system's rules and the fault alone, before anything
  // runs.
  const FaultEnd want = ExpectedEnd(*system.rules, c.fault);
  const ReportTo to = system.catchesStdout ? ReportTo::kElsewhere : ReportTo::kScreen;
  const FaultLeaves left = LeftBy(want, to);
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  RunRequest request = RequestIn(system, dir.path);
  request.fault = c.fault;
  request.faultWay = c.way;
  const RunResult run = system.run(request);

  ASSERT_FALSE(run.timedOut) << run.log;
  // Only a definite false fails. An empty optional, from a system that cannot tell whether the
  // call came, passes.
  EXPECT_NE(run.faultCame, std::optional<bool>(false)) << "the faulty call never came\n" << run.log;
  EXPECT_EQ(run.exitCode, want.exitCode) << run.err << run.log;
  if (system.countsBells) {
    EXPECT_EQ(run.bells, want.bells);
  }
  EXPECT_TRUE(ScreenMatches(left.screen, run.screen, system.colours));
  if (system.catchesStdout) {
    // Takes the report from the oracle and not from the last line: after "All Done" the two are
    // different texts.
    EXPECT_EQ(run.out, OutputOf(want.report));
  }
  EXPECT_EQ(system.check(run), "");
  EXPECT_EQ(system.checkEnd(run, left.outcome), "");
  // Checks the exact number of rows applied, which is finer than the Files value passed to
  // checkEnd.
  EXPECT_EQ(CheckRowsApplied(dir, before, left.rows), "");
}

// --- the command line -------------------------------------------------------

std::string SystemHelpName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, HelpRequest>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

std::string SystemUnknownWordsName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, UnknownWords>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

// Asked for help or the version: the answer on standard output alone, exit
// code 0, and nothing else at all: nothing drawn, no file of the magazine
// opened, the files as they were.
TEST_P(SystemHelp, AnswerOnStandardOutputNothingDrawnNothingOpened) {
  const auto& [system, asked] = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kWords);
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  RunRequest request = RequestIn(system, dir.path);
  request.args = asked.args;
  request.catchStdout = true;
  // Asks the system to record which files the run touches; the check on run.touched below relies
  // on it.
  request.watch = true;
  const RunResult run = system.run(request);

  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
  // The answer is expected with the line ending of the system under test, so the same text serves
  // them all.
  EXPECT_EQ(run.out, AnswerText(asked.asked, system.lineEnd));
  EXPECT_EQ(run.touched, std::vector<std::string>{}) << "an answer must touch nothing";
  if (system.countsBells) {
    EXPECT_EQ(run.bells, 0);
  }
  EXPECT_EQ(system.check(run), "");
  // Zero rows applied means the files still hold their original bytes.
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

// An unknown word changes nothing: the whole run, "All Done !", the files
// patched, nothing on standard output.
TEST_P(SystemUnknownWords, TheRunAsWithoutThem) {
  const auto& [system, words] = GetParam();
  SKIP_WHERE_IT_CANNOT(system, Behaviour::kWords);
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  RunRequest request = RequestIn(system, dir.path);
  request.args = words.args;
  const RunResult run = system.run(request);

  ASSERT_FALSE(run.timedOut) << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
  if (system.countsBells) {
    EXPECT_EQ(run.bells, 0);
  }
  // The same screen, output and files as a run without arguments, so a word that changed any of
  // them would show here.
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, system.colours));
  if (system.catchesStdout) {
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(system.check(run), "");
  EXPECT_EQ(system.checkEnd(run, OutcomeNamed("AllPresent")), "");
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// gtest reports a failure for a TEST_P suite that is never instantiated. These lines let a test
// program link all the suites and instantiate only those that suit its systems; a new suite here
// needs its own line.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemHelp);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemUnknownWords);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemFault);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemOutcome);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemRun);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemFullDisk);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SystemWithoutConsole);
