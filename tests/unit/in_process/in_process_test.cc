// The whole run in this process over the scripted file system, under each
// system's rules: every outcome of the outcome table a memory file system
// can hold, every fault of the oracle at every call of a normal run, short
// transfers, a disk that fills up, names in any case, the order of flushes
// and closes, Ctrl-C at every statement, and the command line's requests.
// The end-to-end suites prove the real systems; these make a fault under
// any system's rules cheap to try.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "help_texts.h"
#include "in_process_run.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "system_tests.h"

namespace {

constexpr System kSystems[] = {System::kPosix, System::kWindows, System::kDos, System::kWeb};

std::vector<SystemUnderTest> InMemorySystems() {
  std::vector<SystemUnderTest> all;
  for (System s : kSystems) all.push_back(InProcessSystem(s));
  return all;
}

INSTANTIATE_TEST_SUITE_P(InProcess, SystemOutcome,
                         testing::Combine(testing::ValuesIn(InMemorySystems()),
                                          testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(InProcess, SystemRun, testing::ValuesIn(InMemorySystems()),
                         SystemTestName);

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

// --- a fault at every call of a normal run ----------------------------------

struct FaultCase {
  System system;
  FileFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << SystemName(c.system) << ": " << Describe(c.fault);
}

constexpr Error kErrors[] = {Error::kNotFound,    Error::kAccessDenied,   Error::kNoHandles,
                             Error::kDiskFull,    Error::kWriteProtected, Error::kNotReady,
                             Error::kDeviceFault, Error::kMovesNothing};

std::vector<FaultCase> AllFaults() {
  std::vector<FaultCase> all;
  for (System system : kSystems) {
    for (const NormalCall& call : NormalRunCalls()) {
      for (Error error : kErrors) {
        if (CanFail(system, call, error)) all.push_back({system, {call.op, call.file, call.nth, error}});
      }
    }
  }
  return all;
}

std::string FaultName(const testing::TestParamInfo<FaultCase>& info) {
  const FileFault& f = info.param.fault;
  std::string file = f.file;
  file.erase(std::remove(file.begin(), file.end(), '.'), file.end());
  return std::string(SystemName(info.param.system)) + "_" + OperationName(f.op) +
         std::to_string(f.nth) + file + "_" + ErrorName(f.error);
}

class InProcessFault : public testing::TestWithParam<FaultCase> {};

TEST_P(InProcessFault, EndsAsTheOracleSays) {
  const FaultCase& c = GetParam();
  const FaultEnd want = ExpectedEnd(c.system, c.fault);
  InMagazine m;
  const TempDir& dir = m.dir;
  const Magazine& before = m.before;
  RunRequest& request = m.request;
  request.fault = c.fault;
  ScriptedFiles files;
  const RunResult run = RunInProcess(c.system, request, {}, &files);

  EXPECT_EQ(run.exitCode, want.exitCode);
  EXPECT_EQ(run.out, want.report.empty() ? "" : want.report + kReportEnd);
  EXPECT_EQ(run.bells, want.bells);
  const PcScreen screen = want.afterAllDone ? RunScreen({.statements = kClosingStatement})
                                            : EndScreen(want.lastLine, ReportTo::kElsewhere);
  EXPECT_TRUE(ScreenMatches(screen, run.screen));
  EXPECT_EQ(CheckRowsApplied(dir, before, want.rows), "");
  // The fault was made: its call came.
  const NormalCall* call = FindNormalCall(c.fault.op, c.fault.file, c.fault.nth);
  ASSERT_NE(call, nullptr);
  int made = 0;
  for (const MemoryCall& m : files.calls) made += m.op == c.fault.op && m.file == c.fault.file;
  EXPECT_GE(made, c.fault.nth) << "the faulty call never came";
}

INSTANTIATE_TEST_SUITE_P(EveryCall, InProcessFault, testing::ValuesIn(AllFaults()), FaultName);

// --- what each system's calls are ------------------------------------------

// The calls of a normal run, in the oracle's order, as each system makes
// them: every target flushed after its last write and before its close (the
// web has nothing to flush, and its close is what puts the writes in).
TEST(InProcessCalls, ANormalRunMakesTheOraclesCallsInOrder) {
  for (System system : kSystems) {
    SCOPED_TRACE(SystemName(system));
    TempDir dir;
    Magazine().WriteTo(dir);
    RunRequest request;
    request.dir = dir.path;
    ScriptedFiles files;
    const RunResult run = RunInProcess(system, request, {}, &files);
    ASSERT_EQ(run.exitCode, 0);
    std::vector<std::string> want, got;
    for (const NormalCall& call : NormalRunCalls()) {
      if (MakesCall(system, call)) want.push_back(std::string(OperationName(call.op)) + " " + call.file);
    }
    for (const MemoryCall& call : files.calls) got.push_back(std::string(OperationName(call.op)) + " " + call.file);
    EXPECT_EQ(got, want);
  }
}

// A system that moves fewer bytes than asked: asked again on POSIX and
// Windows, so the run is whole; on DOS and the web all a call will ever
// move, so a short read is FIXING.DAT's end (100) and a short write a full
// disk (101), the bytes it took written.
TEST(InProcessCalls, ShortTransfers) {
  struct Case {
    System system;
    uint16_t readsAtMost, writesAtMost;
    int exitCode;
    Place place;
    size_t partial;  // bytes of the first row written
  };
  const Case cases[] = {
      {System::kPosix, 1000, 0, 0, Place::kAllDone, 0},
      {System::kPosix, 0, 1000, 0, Place::kAllDone, 0},
      {System::kPosix, 4096, 4096, 0, Place::kAllDone, 0},
      {System::kWindows, 4096, 4096, 0, Place::kAllDone, 0},
      {System::kDos, 256, 0, 100, Place::kReadSource, 0},
      {System::kDos, 0, 256, 101, Place::kWriteTarget, 256},
      {System::kWeb, 256, 0, 100, Place::kReadSource, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SystemName(c.system)) + " reads at most " + std::to_string(c.readsAtMost) +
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
    const RunResult run = RunInProcess(c.system, request, options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_TRUE(ScreenMatches(EndScreen(kAllDoneLine, ReportTo::kElsewhere), run.screen));
      EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
      continue;
    }
    const std::string report = ReportLine(c.exitCode, c.place);
    EXPECT_EQ(run.out, report + kReportEnd);
    EXPECT_TRUE(ScreenMatches(EndScreen(report, ReportTo::kElsewhere), run.screen));
    std::string info = before.info;
    info.replace(kTable[0].position, c.partial, before.patch, kTable[0].source, c.partial);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == before.program);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kPatch)) == before.patch);
  }
}

// A disk with room for part of the first block: 101 at the write on every
// system; where writes show at once the disk's share of the block is in
// DIR8.DAT, on the web nothing (the writer never closed).
TEST(InProcessCalls, DiskThatFillsUp) {
  for (System system : kSystems) {
    SCOPED_TRACE(SystemName(system));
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
    const RunResult run = RunInProcess(system, request, options);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.out, kDiskFullLine + kReportEnd);
    const std::string info = ReadFileBytes(dir.Path(kInfo));
    const size_t took = WritesOf(system) == Writes::kAtOnce ? room : 0;
    EXPECT_TRUE(info == Patched(before.info, kInfo, before.patch, 1).substr(0, before.info.size() + took))
        << info.size() << " bytes";
    EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == before.program);
  }
}

// Copies of the magazine in lower case: found in any case on every system,
// by the system itself on Windows and DOS, through the directory's listing
// on POSIX and the web; a listing that fails finds nothing (the wrong
// directory, or FIXING.DAT missing).
TEST(InProcessCalls, NamesInAnyCase) {
  struct Case {
    System system;
    bool listFails;
    int exitCode;
    std::string lastLine;
    size_t rows;
  };
  const Case cases[] = {
      {System::kPosix, false, 0, kAllDoneLine, 4},   {System::kWindows, false, 0, kAllDoneLine, 4},
      {System::kDos, false, 0, kAllDoneLine, 4},     {System::kWeb, false, 0, kAllDoneLine, 4},
      {System::kPosix, true, 2, ReportLine(2, Place::kOpenPatch), 0},
      {System::kWeb, true, 2, ReportLine(2, Place::kOpenPatch), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SystemName(c.system)) + (c.listFails ? ", the listing fails" : ""));
    TempDir dir;
    const Magazine before;
    WriteFileBytes(dir.Path("dir8.dat"), before.info);
    WriteFileBytes(dir.Path("Quorva8.Exe"), before.program);
    WriteFileBytes(dir.Path("fixing.dat"), before.patch);
    RunRequest request;
    request.dir = dir.path;
    if (c.listFails) request.fault = FileFault{Operation::kList, ".", 1, Error::kDeviceFault};
    const RunResult run = RunInProcess(c.system, request);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine, ReportTo::kElsewhere), run.screen));
    EXPECT_TRUE(ReadFileBytes(dir.Path("dir8.dat")) == Patched(before.info, kInfo, before.patch, c.rows));
    EXPECT_TRUE(ReadFileBytes(dir.Path("Quorva8.Exe")) ==
                Patched(before.program, kProgram, before.patch, c.rows));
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
  for (System system : kSystems) {
    for (int n = 1; n <= kRunStatements; ++n) {
      SCOPED_TRACE(std::string(SystemName(system)) + ": statement " + std::to_string(n));
      ScriptedFiles files = magazine;
      InProcessOptions options;
      options.breakAt = n;
      const RunResult run = RunInProcess(system, RunRequest{}, options, &files);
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
