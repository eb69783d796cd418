// The whole run in this process over the scripted file system, under each
// row of the systems' rules: every outcome of the outcome table a memory
// file system can hold, every fault of the oracle at every call of a normal
// run, help and the version and words it does not know, short transfers, a
// disk that fills up, names in any case, the order of flushes and closes,
// Ctrl-C at every statement, and the command line's requests.
// The end-to-end suites prove the real systems; these make a fault under
// any system's rules cheap to try.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "help_texts.h"
#include "in_process_run.h"
#include "magazine_fixture.h"
#include "oracle_by_hand.h"
#include "outcomes.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "system_tests.h"

namespace {

// Every system's row (system_rules.h), each run by itself.
std::vector<SystemUnderTest> InMemorySystems() {
  std::vector<SystemUnderTest> all;
  for (const SystemRules& rules : AllSystemRules()) all.push_back(InProcessSystem(rules));
  return all;
}

INSTANTIATE_TEST_SUITE_P(InProcess, SystemOutcome,
                         testing::Combine(testing::ValuesIn(InMemorySystems()),
                                          testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(InProcess, SystemRun, testing::ValuesIn(InMemorySystems()),
                         SystemTestName);
// Every fault of the oracle at every call of a normal run, on every row.
INSTANTIATE_TEST_SUITE_P(InProcess, SystemFault, testing::ValuesIn(SystemFaults(InMemorySystems())),
                         SystemFaultName);
// Help, the version and words it does not know, on every row.
INSTANTIATE_TEST_SUITE_P(InProcess, SystemHelp,
                         testing::Combine(testing::ValuesIn(InMemorySystems()),
                                          testing::ValuesIn(kHelpRequests)),
                         SystemHelpName);
INSTANTIATE_TEST_SUITE_P(InProcess, SystemUnknownWords,
                         testing::Combine(testing::ValuesIn(InMemorySystems()),
                                          testing::ValuesIn(kUnknownWords)),
                         SystemUnknownWordsName);

// The made-up magazine in a directory of its own, and a request there.
struct InMagazine {
  InMagazine() {
    before.WriteTo(dir);
    request.dir = dir.path;
  }
  TempDir dir;
  Magazine before;
  RunRequest request;
};

// The table of faults instantiated above holds every fault the hand tables
// say each row gives (oracle_by_hand.h): a fault dropped from the oracle,
// or from the table's rows, is missed here by name.
TEST(InProcessTables, EveryFaultOfTheHandTablesIsATest) {
  std::set<std::string> registered;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    if (std::string(suite.name()) != "InProcess/SystemFault") continue;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      registered.insert(suite.GetTestInfo(j)->name());
    }
  }
  size_t want = 0;
  for (const SystemRules& rules : AllSystemRules()) {
    for (const by_hand::HandFault& f : by_hand::HandFaultsOf(rules.name)) {
      std::string file = f.call->file;
      file.erase(std::remove(file.begin(), file.end(), '.'), file.end());
      const std::string name = "EndsAsTheOracleSays/InMemory" + rules.name + "_" + f.call->op +
                               std::to_string(f.call->nth) + file + "_" + f.error;
      ++want;
      EXPECT_TRUE(registered.count(name))
          << "no test of " << rules.name << ": " << f.call->op << " #" << f.call->nth << " of "
          << f.call->file << " fails: " << f.error;
    }
  }
  EXPECT_EQ(registered.size(), want) << "tests of faults the hand tables do not have";
}

// --- what each system's calls are ------------------------------------------

// The calls of a normal run, in the oracle's order, as each system makes
// them: every target flushed after its last write and before its close (the
// web has nothing to flush, and its close is what puts the writes in).
TEST(InProcessCalls, ANormalRunMakesTheOraclesCallsInOrder) {
  for (const SystemRules& rules : AllSystemRules()) {
    SCOPED_TRACE(rules.name);
    TempDir dir;
    Magazine().WriteTo(dir);
    RunRequest request;
    request.dir = dir.path;
    ScriptedFiles files;
    const RunResult run = RunInProcess(rules, request, {}, &files);
    ASSERT_EQ(run.exitCode, 0);
    std::vector<std::string> want, got;
    for (const NormalCall& call : NormalRunCalls()) {
      if (MakesCall(rules, call)) {
        want.push_back(std::string(OperationName(call.op)) + " " + call.file);
      }
    }
    for (const MemoryCall& call : files.calls) got.push_back(std::string(OperationName(call.op)) + " " + call.file);
    EXPECT_EQ(got, want);
  }
}

// A system that moves fewer bytes than asked: where its row says a short
// transfer is asked again (POSIX, Windows), the run is whole; where it is
// all a call will ever move (DOS, the web), a short read is FIXING.DAT's end
// (100), and a short write, where the system can make one, a full disk
// (101), the bytes it took written. (A browser's write is taken whole or
// not at all.)
TEST(InProcessCalls, ShortTransfers) {
  struct Case {
    uint16_t readsAtMost, writesAtMost;
  };
  const Case cases[] = {{1000, 0}, {256, 0}, {0, 1000}, {0, 256}, {4096, 4096}};
  for (const SystemRules& rules : AllSystemRules()) {
    for (const Case& c : cases) {
      const bool again = rules.shortTransfers == ShortTransfers::kAskedAgain;
      // Where a write is taken whole, it is never short.
      if (!again && c.writesAtMost > 0 && rules.fullDisk == FullDisk::kWholeOrError) continue;
      if (!again && c.readsAtMost > 0 && c.writesAtMost > 0) continue;
      SCOPED_TRACE(rules.name + " reads at most " + std::to_string(c.readsAtMost) +
                   ", writes at most " + std::to_string(c.writesAtMost));
      const InMagazine m;
      const TempDir& dir = m.dir;
      const Magazine& before = m.before;
      const RunRequest& request = m.request;
      InProcessOptions options;
      options.script = [&](ScriptedFiles& f) {
        f.readsAtMost = c.readsAtMost;
        f.writesAtMost = c.writesAtMost;
      };
      const RunResult run = RunInProcess(rules, request, options);
      if (again) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(ScreenMatches(EndScreen(kAllDoneLine, ReportTo::kElsewhere), run.screen));
        EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
        continue;
      }
      const bool reads = c.readsAtMost > 0;
      const int code = reads ? 100 : 101;
      const std::string report = ReportLine(code, reads ? Place::kReadSource : Place::kWriteTarget);
      EXPECT_EQ(run.exitCode, code);
      EXPECT_EQ(run.out, report + kReportEnd);
      EXPECT_TRUE(ScreenMatches(EndScreen(report, ReportTo::kElsewhere), run.screen));
      // The bytes of the first row the short write took.
      const size_t partial = reads ? 0 : c.writesAtMost;
      std::string info = before.info;
      info.replace(kTable[0].position, partial, before.patch, kTable[0].source, partial);
      EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
      EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == before.program);
      EXPECT_TRUE(ReadFileBytes(dir.Path(kPatch)) == before.patch);
    }
  }
}

// A disk with room for part of the first block: 101 at the write on every
// system; where writes show at once the disk's share of the block is in
// DIR8.DAT, where they show at the writer's close nothing (it never closed).
TEST(InProcessCalls, DiskThatFillsUp) {
  for (const SystemRules& rules : AllSystemRules()) {
    SCOPED_TRACE(rules.name);
    TempDir dir;
    Magazine before;
    before.info.resize(kTable[0].position);
    before.WriteTo(dir);
    RunRequest request;
    request.dir = dir.path;
    const size_t room = 20000;
    InProcessOptions options;
    options.script = [&](ScriptedFiles& f) {
      size_t used = 0;
      for (const auto& [name, node] : f.nodes) used += node.bytes.size();
      f.room = used + room;
    };
    const RunResult run = RunInProcess(rules, request, options);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.out, kDiskFullLine + kReportEnd);
    const std::string info = ReadFileBytes(dir.Path(kInfo));
    const size_t took = rules.writes == Writes::kAtOnce ? room : 0;
    EXPECT_TRUE(info == Patched(before.info, kInfo, before.patch, 1).substr(0, before.info.size() + took))
        << info.size() << " bytes";
    EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == before.program);
  }
}

// Copies of the magazine in lower case: found in any case on every system,
// by the system itself where its row says so (Windows, DOS), otherwise
// through the directory's listing (POSIX, the web), where a listing that
// fails finds nothing (the wrong directory, or FIXING.DAT missing).
TEST(InProcessCalls, NamesInAnyCase) {
  for (const SystemRules& rules : AllSystemRules()) {
    for (const bool listFails : {false, true}) {
      if (listFails && rules.names != Names::kListed) continue;
      SCOPED_TRACE(rules.name + (listFails ? ", the listing fails" : ""));
      const int exitCode = listFails ? 2 : 0;
      const std::string lastLine = listFails ? ReportLine(2, Place::kOpenPatch) : kAllDoneLine;
      const size_t rows = listFails ? 0 : 4;
      TempDir dir;
      const Magazine before;
      WriteFileBytes(dir.Path("dir8.dat"), before.info);
      WriteFileBytes(dir.Path("Quorva8.Exe"), before.program);
      WriteFileBytes(dir.Path("fixing.dat"), before.patch);
      RunRequest request;
      request.dir = dir.path;
      if (listFails) request.fault = FileFault{Operation::kList, ".", 1, Error::kDeviceFault};
      const RunResult run = RunInProcess(rules, request);
      EXPECT_EQ(run.exitCode, exitCode);
      EXPECT_TRUE(ScreenMatches(EndScreen(lastLine, ReportTo::kElsewhere), run.screen));
      EXPECT_TRUE(ReadFileBytes(dir.Path("dir8.dat")) ==
                  Patched(before.info, kInfo, before.patch, rows));
      EXPECT_TRUE(ReadFileBytes(dir.Path("Quorva8.Exe")) ==
                  Patched(before.program, kProgram, before.patch, rows));
    }
  }
}

// Ctrl-C noted at the end of every write statement, on every system's
// rules: "^C" after it, 255, no report, the files as far as the run got.
TEST(InProcessBreak, AtEveryStatement) {
  // The magazine read once; each run on a copy of it in memory.
  const InMagazine m;
  ScriptedFiles magazine;
  magazine.LoadFrom(m.dir.path);
  const auto bytesOf = [](const ScriptedFiles& f, const char* name) { return f.nodes.at(name).bytes; };
  for (const SystemRules& rules : AllSystemRules()) {
    for (int n = 1; n <= kRunStatements; ++n) {
      SCOPED_TRACE(rules.name + ": statement " + std::to_string(n));
      ScriptedFiles files = magazine;
      InProcessOptions options;
      options.breakAt = n;
      const RunResult run = RunInProcess(rules, RunRequest{}, options, &files);
      EXPECT_EQ(run.exitCode, 255);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(ScreenMatches(BreakScreen(n), run.screen));
      const size_t rows = PatchedBefore(n) ? 4 : 0;
      EXPECT_TRUE(bytesOf(files, kInfo) == Patched(m.before.info, kInfo, m.before.patch, rows));
      EXPECT_TRUE(bytesOf(files, kProgram) == Patched(m.before.program, kProgram, m.before.patch, rows));
      EXPECT_TRUE(bytesOf(files, kPatch) == m.before.patch);
    }
  }
}

// --- the command line ------------------------------------------------------

// Every way of asking (help_texts.h), and words that ask for nothing: the
// request, and the answer on standard output.
TEST(InProcessCommandLine, RequestOfEveryForm) {
  constexpr int kRun = 0, kHelp = 1, kVersion = 2;  // Request's order
  for (const HelpRequest& r : kHelpRequests) {
    SCOPED_TRACE(r.name);
    int asked = -1;
    const std::string out = AnswerInProcess(r.args, &asked);
    EXPECT_EQ(asked, r.asked == Asked::kHelp ? kHelp : kVersion);
    EXPECT_EQ(out, AnswerText(r.asked, "\n"));
  }
  const std::vector<std::vector<std::string>> unknown = {
      {}, {"foo"}, {"/x"}, {"-v"}, {"--helpx"}, {"--versio"}, {"-H-"}, {"/??"}, {"foo", "/x", "-v"}};
  for (const auto& words : unknown) {
    int asked = -1;
    EXPECT_EQ(AnswerInProcess(words, &asked), "");
    EXPECT_EQ(asked, kRun) << testing::PrintToString(words);
  }
}

}  // namespace
