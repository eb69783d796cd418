// The behaviours every system must show alike, as tables with the system's
// runner as the parameter: system_tests.cc holds the tests, and each
// system's end-to-end binary links it and instantiates the tables it can
// run with its own SystemUnderTest.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "help_texts.h"
#include "outcomes.h"
#include "run_result.h"
#include "screen_compare.h"
#include "system_rules.h"

// The shared behaviours beside the outcomes, for a system to say which it
// cannot show.
// kWords: a command line, for help, the version and words it ignores.
enum class Behaviour { kSecondRun, kCaughtStdout, kFullDisk, kWithoutConsole, kWords };

// How a system's adapter makes a fault of the vocabulary: its ways, each
// named for its test ("" for a system's one way: the first call the
// operation makes, with the error as the system gives it); or, where it
// cannot make it at all, why not.
struct FaultWays {
  std::vector<std::string> ways = {""};
  std::string cannot = "";
};

struct SystemUnderTest {
  std::string name;
  const SystemRules* rules = nullptr;  // its row: what it can hold, what a fault gives
  std::function<RunResult(const RunRequest&)> run;
  ReadOnlyBy readOnly = ReadOnlyBy::kUnprivilegedRun;
  // How its suite runs the fixer: standard output caught (DOSRUN's OUT.TXT),
  // or shown where the screen is.
  bool catchesStdout = false;
  bool countsBells = true;  // the bell can be heard there
  Colours colours = Colours::kIndexed;
  // The line end of the plain lines on standard error without a console.
  std::string plainLineEnd = "\n";
  // The line end of standard output's lines: the help's, the version's.
  std::string lineEnd = "\n";
  // What every run there must show besides: "" when it does.
  std::function<std::string(const RunResult&)> check = [](const RunResult&) { return ""; };
  // What a run there must show besides, given the outcome it must end with
  // (the words a page says of it): "" when it does.
  std::function<std::string(const RunResult&, const Outcome&)> checkEnd =
      [](const RunResult&, const Outcome&) { return ""; };
  // The behaviours it cannot show, each with the reason, which its
  // instantiated tables give as their skip.
  std::map<Behaviour, std::string> cannot = {};
  // How its adapter makes each fault of the oracle (RunRequest::faultWay
  // chooses the way).
  std::function<FaultWays(const FileFault&)> faultWays = [](const FileFault&) {
    return FaultWays{};
  };

  // Why it cannot show `behaviour`, or nullptr.
  const char* Cannot(Behaviour behaviour) const {
    const auto it = cannot.find(behaviour);
    return it == cannot.end() ? nullptr : it->second.c_str();
  }
};

inline void PrintTo(const SystemUnderTest& s, std::ostream* os) { *os << s.name; }

// Every outcome of the outcome table (outcomes.h) on one system.
class SystemOutcome : public testing::TestWithParam<std::tuple<SystemUnderTest, Outcome>> {};
// What SystemOutcome holds each row's run to, on a system that can hold it:
// the exit code, the bells, the screen, standard output where caught, the
// system's own checks (check, and checkEnd given the outcome), the files.
void ExpectEndsAs(const SystemUnderTest& system, const Outcome& outcome);
// Runs any system can make: a second run, standard output caught.
class SystemRun : public testing::TestWithParam<SystemUnderTest> {};
// A disk that really fills up (a small tmpfs): where a host directory is
// the system's disk.
class SystemFullDisk : public testing::TestWithParam<SystemUnderTest> {};
// No console at all: the screen's rows as plain lines on standard error.
class SystemWithoutConsole : public testing::TestWithParam<SystemUnderTest> {};

// Every fault of the oracle (file_faults.h) the system's row says it can
// give, at each call of a normal run, in each of its adapter's ways.
struct SystemFaultCase {
  SystemUnderTest system;
  FileFault fault;
  int way = 0;
  std::string wayName = "";
  std::string cannot = "";  // why the adapter cannot make it: the test's skip
};
void PrintTo(const SystemFaultCase& c, std::ostream* os);
class SystemFault : public testing::TestWithParam<SystemFaultCase> {};
// The table's rows for each system: OracleFaults of its row, each way.
std::vector<SystemFaultCase> SystemFaults(const std::vector<SystemUnderTest>& systems);
std::vector<SystemFaultCase> SystemFaults(const SystemUnderTest& system);
std::string SystemFaultName(const testing::TestParamInfo<SystemFaultCase>& info);

// Every way of asking for help or the version (help_texts.h): the answer on
// standard output with the system's line ends, and nothing else touched, as
// a watched run shows it (RunResult::touched).
class SystemHelp : public testing::TestWithParam<std::tuple<SystemUnderTest, HelpRequest>> {};
// Words the program does not know (help_texts.h): the run as without them.
class SystemUnknownWords
    : public testing::TestWithParam<std::tuple<SystemUnderTest, UnknownWords>> {};
std::string SystemHelpName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, HelpRequest>>& info);
std::string SystemUnknownWordsName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, UnknownWords>>& info);

// What a run that ends as `end` says must leave: the screen (the report on
// it, or `to` elsewhere; after "All Done !" on the row below it), the rows
// of the table applied in the files, and the end as an outcome, for a
// system's checkEnd. The one reading of a fault's end, for every suite.
struct FaultLeaves {
  PcScreen screen;
  size_t rows = 0;
  Outcome outcome;
};
FaultLeaves LeftBy(const FaultEnd& end, ReportTo to);

std::string SystemOutcomeName(
    const testing::TestParamInfo<std::tuple<SystemUnderTest, Outcome>>& info);
std::string SystemTestName(const testing::TestParamInfo<SystemUnderTest>& info);

// The request of a run in `dir` as the system's suite makes it.
RunRequest RequestIn(const SystemUnderTest& system, const std::string& dir);
