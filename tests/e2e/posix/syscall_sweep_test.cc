// Every system call a normal run makes on its files, failed in turn; Ctrl-C
// before every write to the terminal; and the order of flushes and the last
// line. The calls are read from a traced normal run, so a call the program
// starts to make is swept without touching this file; each is taken as the
// file operation it is part of, whose failure the oracle (file_faults.h)
// says the end of.
#include <iostream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "strace_command.h"
#include "syscall_trace.h"
#include "system_tests.h"

namespace {

constexpr char kTerminal[] = "/dev/tty";

std::vector<Syscall> NormalRunCalls() {
  static const std::vector<Syscall> calls = [] {
    TempDir dir;
    Magazine().WriteTo(dir);
    return TraceRun(dir.path);
  }();
  return calls;
}

bool IsTarget(const std::string& file) { return file == kInfo || file == kProgram; }

// A system call on a file as the operation of the file services it is part
// of: the calls inside an open (openat, then fstat and fcntl) are the open;
// an fstat afterwards is the size.
Operation OperationOf(const Syscall& call, bool inOpen) {
  if (inOpen) return Operation::kOpen;
  if (call.name == "lseek") return Operation::kSeek;
  if (call.name == "newfstatat") return Operation::kSize;
  if (call.name == "read") return Operation::kRead;
  if (call.name == "write") return Operation::kWrite;
  if (call.name == "fsync") return Operation::kFlush;
  if (call.name == "close") return Operation::kClose;
  ADD_FAILURE() << "no operation for " << call.line;
  return Operation::kList;
}

// The magazine's name the file has.
const char* NameOf(const std::string& file) {
  return file == kInfo ? kInfo : file == kProgram ? kProgram : kPatch;
}

// The errno injected, in the vocabulary.
Error ErrorOf(const std::string& error) {
  if (error == "ENOSPC") return Error::kDiskFull;
  if (error == "EACCES") return Error::kAccessDenied;
  if (error == "EINTR") return Error::kInterrupted;
  return Error::kDeviceFault;  // EIO
}

struct SweptCall {
  size_t index;  // in the normal run's calls
  std::string error;
  int when;      // the call's number among the same calls on the same file
  FileFault fault;  // the operation it is part of, failed with the error
};

std::string Describe(const SweptCall& swept, const Syscall& call) {
  return call.name + " #" + std::to_string(swept.when) + " on " + call.file + " fails with " +
         swept.error + " (" + Describe(swept.fault) + ")";
}

TEST(Sweep, EveryFileOperationFailedInTurn) {
  const std::vector<Syscall> calls = NormalRunCalls();
  std::vector<SweptCall> swept;
  std::map<std::string, int> seen;      // file + call -> how many so far
  std::map<std::string, int> ops;       // file + operation -> how many so far
  std::map<std::string, bool> opening;  // file -> still inside its open
  int writes = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Syscall& c = calls[i];
    if (c.file == kTerminal) continue;
    const bool opens = c.name == "openat";
    if (opens) opening[c.file] = true;
    else if (c.name != "newfstatat" && c.name != "fcntl") opening[c.file] = false;
    writes += c.name == "write";
    const Operation op = OperationOf(c, opening[c.file]);
    const std::string opKey = c.file + " " + OperationName(op);
    // The calls inside one open are one operation.
    const int nth = op == Operation::kOpen && !opens ? ops[opKey] : ++ops[opKey];
    const int when = ++seen[c.file + " " + c.name];
    std::vector<std::string> errors = {"EIO", "EINTR"};
    if (c.name == "write" || c.name == "fsync") errors.push_back("ENOSPC");
    if (opens) errors.push_back("EACCES");
    for (const std::string& e : errors) {
      swept.push_back({i, e, when, {op, NameOf(c.file), nth, ErrorOf(e)}});
    }
  }
  ASSERT_EQ(writes, 4) << "one write per row";

  Magazine before;
  int calls_swept = 0;
  for (size_t i = 0; i < calls.size(); ++i) calls_swept += calls[i].file != kTerminal;
  for (const SweptCall& s : swept) {
    const Syscall& call = calls[s.index];
    SCOPED_TRACE(Describe(s, call));
    const FaultEnd want = ExpectedEnd(RulesNamed("Posix"), s.fault);
    TempDir dir;
    before.WriteTo(dir);
    RunOptions options;
    options.dir = dir.path;
    options.wrapper = StraceCommand(
        {.paths = {call.file}, .inject = {{call.name, "error=" + s.error, s.when}}});
    const RunResult run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, want.exitCode);
    const FaultLeaves left = LeftBy(want, ReportTo::kScreen);
    EXPECT_TRUE(ScreenMatches(left.screen, run.screen));
    EXPECT_EQ(CheckRowsApplied(dir, before, left.rows), "");
  }
  std::cout << "swept " << calls_swept << " file calls in " << swept.size() << " runs\n";
}

TEST(Sweep, CtrlCBeforeEveryWriteStatement) {
  int writes = 0;
  for (const Syscall& c : NormalRunCalls()) writes += c.file == kTerminal && c.name == "write";
  ASSERT_EQ(writes, kRunStatements) << "one write per write statement";

  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("SIGINT at terminal write " + std::to_string(n));
    MagazineRun prepared(Stdout::kPipe);
    prepared.options.wrapper =
        StraceCommand({.paths = {kTerminal}, .inject = {{"write", "signal=INT", n}}});
    const RunResult run = RunProgram(prepared.options);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.out, "") << "no report";
    EXPECT_TRUE(run.echoAfter);

    const PcScreen want = BreakScreen(n);
    EXPECT_TRUE(ScreenMatches(want, run.screen));
    const size_t rows = PatchedBefore(n) ? 4 : 0;
    EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, rows), "");
  }
  std::cout << "Ctrl-C at each of " << writes << " terminal writes\n";
}

// "All Done !" is a promise: each target's data is on stable storage first.
TEST(Sweep, TargetsDurableBeforeAllDone) {
  const std::vector<Syscall> calls = NormalRunCalls();
  std::optional<size_t> allDone;
  std::map<std::string, size_t> lastWrite, flush, close;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Syscall& c = calls[i];
    if (c.file == kTerminal && c.name == "write" &&
        c.line.find(kAllDoneLine) != std::string::npos) {
      allDone = i;
    }
    if (!IsTarget(c.file)) continue;
    if (c.name == "write") lastWrite[c.file] = i;
    if (c.name == "fsync" || c.name == "fdatasync") flush[c.file] = i;
    if (c.name == "close") close[c.file] = i;
  }
  ASSERT_TRUE(allDone.has_value());
  for (const char* target : {kInfo, kProgram}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(lastWrite.count(target) && flush.count(target) && close.count(target));
    EXPECT_LT(lastWrite[target], flush[target]);
    EXPECT_LT(flush[target], close[target]);
    EXPECT_LT(close[target], *allDone);
  }
}

}  // namespace
