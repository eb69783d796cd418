// The harness's own checks held: each is fed a wrong run and must say what
// is wrong with it, so that a check emptied by mistake fails here rather
// than letting every suite pass; and the oracle's lists (the calls of a
// normal run, every fault each system's row can give, and its code) held to
// tables written out by hand here, apart from the code, so that a list that
// shrinks or changes fails, naming what went missing.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "oracle_by_hand.h"
#include "outcomes.h"
#include "run_texts.h"
#include "system_rules.h"
#include "system_tests.h"

namespace {

// Whether a check's word on a run names `name`.
testing::AssertionResult Names(const std::string& said, const char* name) {
  if (said.find(name) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "it said \"" << said << "\", naming no " << name;
}

// --- CheckRowsApplied --------------------------------------------------------

// The files as a run that applied every row leaves them.
void WritePatched(const TempDir& dir, const Magazine& before) {
  WriteFileBytes(dir.Path(kInfo), Patched(before.info, kInfo, before.patch));
  WriteFileBytes(dir.Path(kProgram), Patched(before.program, kProgram, before.patch));
}

TEST(HarnessChecks, RowsAppliedSeesFixingDatChanged) {
  TempDir dir;
  const Magazine before;
  before.WriteTo(dir);
  WritePatched(dir, before);
  ASSERT_EQ(CheckRowsApplied(dir, before, 4), "") << "a faultless run refused";
  // One byte of FIXING.DAT changed, the targets as they must be.
  std::string patch = before.patch;
  patch[kTable[0].source] = static_cast<char>(patch[kTable[0].source] ^ 0xFF);
  WriteFileBytes(dir.Path(kPatch), patch);
  EXPECT_TRUE(Names(CheckRowsApplied(dir, before, 4), "FIXING.DAT"))
      << "CheckRowsApplied took a run that changed FIXING.DAT";
}

// --- CheckFullDisk -----------------------------------------------------------

// A full disk's DIR8.DAT: the first block's first `took` bytes after the
// file's end.
std::string FullDiskInfo(const Magazine& before, size_t took) {
  return Patched(before.info, kInfo, before.patch, 1).substr(0, before.info.size() + took);
}

TEST(HarnessChecks, FullDiskSeesDir8DatsBytesNotItsSize) {
  TempDir dir;
  Magazine before;
  before.info.resize(kTable[0].position);
  before.WriteTo(dir);
  std::string info = FullDiskInfo(before, 20000);
  WriteFileBytes(dir.Path(kInfo), info);
  ASSERT_EQ(CheckFullDisk(dir, before), "") << "a faultless run refused";
  // As long as the disk's share of the block, one byte of it not the block's.
  info[before.info.size() + 100] = static_cast<char>(info[before.info.size() + 100] ^ 0xFF);
  WriteFileBytes(dir.Path(kInfo), info);
  EXPECT_TRUE(Names(CheckFullDisk(dir, before), "DIR8.DAT"))
      << "CheckFullDisk took a DIR8.DAT of the right size that holds bytes not the block's";
  // And one byte of what was there before the run.
  info = FullDiskInfo(before, 20000);
  info[10] = static_cast<char>(info[10] ^ 0xFF);
  WriteFileBytes(dir.Path(kInfo), info);
  EXPECT_TRUE(Names(CheckFullDisk(dir, before), "DIR8.DAT"))
      << "CheckFullDisk took a DIR8.DAT whose bytes before the block changed";
}

// --- SystemOutcome's end check -----------------------------------------------

// A system whose runs end exactly as the outcome row says (the exit code,
// the bell, the screen, no file touched) but whose words for the end are
// wrong: it says the files were patched where DIR8.DAT is a folder. Its
// end check, as the web's does, holds the words to the row.
SystemUnderTest SaysTheWrongWords(int* endChecks) {
  SystemUnderTest system;
  system.name = "WrongWords";
  system.rules = &AllSystemRules().front();
  system.catchesStdout = true;
  system.run = [](const RunRequest&) {
    RunResult run;
    const Outcome row = OutcomeNamed("DirectoryInfo");
    run.exitCode = row.exitCode;
    run.bells = row.bells;
    run.screen = BytesDumpOf(EndScreen(row.lastLine, ReportTo::kElsewhere));
    run.out = "";
    run.web.status = "Both files are patched.";
    return run;
  };
  system.checkEnd = [endChecks](const RunResult& run, const Outcome& outcome) -> std::string {
    ++*endChecks;
    const bool said = run.web.status.find("is a folder") != std::string::npos;
    if (outcome.name == "DirectoryInfo" && !said) {
      return "not said: DIR8.DAT is a folder; said: " + run.web.status;
    }
    return "";
  };
  return system;
}

TEST(HarnessChecks, SystemOutcomeHoldsTheWordsToTheRow) {
  int endChecks = 0;
  const SystemUnderTest system = SaysTheWrongWords(&endChecks);
  EXPECT_NONFATAL_FAILURE(ExpectEndsAs(system, OutcomeNamed("DirectoryInfo")),
                          "not said: DIR8.DAT is a folder");
  EXPECT_EQ(endChecks, 1) << "the outcome's run was not given to the system's end check";
}

// --- the oracle's lists, written out by hand (oracle_by_hand.h) ---------------

using by_hand::HandCall;
using by_hand::kHandCalls;

std::string Said(const char* op, const std::string& file, int nth, Place place, bool directoryTest,
                 size_t written, size_t closed) {
  return std::string(op) + " #" + std::to_string(nth) + " of " + file + ", reported at place " +
         std::to_string(static_cast<int>(place)) + (directoryTest ? ", the directory test" : "") +
         ", " + std::to_string(written) + " rows written, " + std::to_string(closed) + " closed";
}

TEST(HarnessChecks, NormalRunCallsAreTheTableWrittenOutHere) {
  std::vector<std::string> want, got;
  for (const HandCall& c : kHandCalls) {
    want.push_back(Said(c.op, c.file, c.nth, c.place, c.directoryTest, c.written, c.closed));
  }
  for (const NormalCall& c : NormalRunCalls()) {
    got.push_back(Said(OperationName(c.op), c.file, c.nth, c.place, c.isDirectoryTest,
                       c.rowsWritten, c.rowsClosed));
  }
  EXPECT_EQ(got, want);
}

std::string FaultSaid(const std::string& system, const std::string& op, const std::string& file,
                      int nth, const std::string& error, int code) {
  return system + ": " + op + " #" + std::to_string(nth) + " of " + file + " fails: " + error +
         " (" + std::to_string(code) + ")";
}

// Every fault the oracle tries on each system, and the code it reports,
// against the hand tables: each fault gone, or come, named.
TEST(HarnessChecks, OracleFaultsAreTheTableWrittenOutHere) {
  std::set<std::string> names;
  for (const SystemRules& rules : AllSystemRules()) names.insert(rules.name);
  std::set<std::string> handNames;
  for (const auto& [name, errors] : by_hand::kHandFaults) handNames.insert(name);
  EXPECT_EQ(names, handNames) << "a system's row with no hand table here, or one gone";

  for (const SystemRules& rules : AllSystemRules()) {
    std::set<std::string> want, got;
    for (const by_hand::HandFault& f : by_hand::HandFaultsOf(rules.name)) {
      want.insert(FaultSaid(rules.name, f.call->op, f.call->file, f.call->nth, f.error, f.code));
    }
    for (const FileFault& f : OracleFaults(rules)) {
      const NormalCall* call = FindNormalCall(f.op, f.file, f.nth);
      ASSERT_NE(call, nullptr) << Describe(f) << ": no call of a normal run";
      got.insert(FaultSaid(rules.name, OperationName(f.op), f.file, f.nth, ErrorName(f.error),
                           CodeOf(rules, *call, f.error)));
    }
    for (const std::string& fault : want) {
      EXPECT_TRUE(got.count(fault)) << "the oracle no longer tries " << fault;
    }
    for (const std::string& fault : got) {
      EXPECT_TRUE(want.count(fault)) << "the oracle tries what the table here has not: " << fault;
    }
  }
}

}  // namespace
