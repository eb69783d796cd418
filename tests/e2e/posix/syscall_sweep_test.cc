// Every system call a normal run makes on its files, failed in turn; Ctrl-C
// before every write to the terminal; and the order of flushes and the last
// line. The calls are read from a traced normal run, so a call the program
// starts to make is swept without touching this file.
#include <iostream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "strace_command.h"
#include "syscall_trace.h"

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

// What a failed call stands for in the program: the README's location table.
struct Operation {
  const char* location;  // "" for the open of DIR8.DAT: the directory test
  bool open;
};

Operation OperationOf(const Syscall& call, bool inOpen) {
  const std::string& f = call.file;
  if (inOpen) return {f == kPatch ? "0000:0040" : f == kProgram ? "0000:0068" : "", true};
  if (f == kPatch) {
    if (call.name == "lseek") return {"0000:0048", false};
    if (call.name == "newfstatat") return {"0000:0058", false};
    if (call.name == "read") return {"0000:0108", false};
    if (call.name == "close") return {"0000:0080", false};
  } else if (IsTarget(f)) {
    if (call.name == "lseek") return {"0000:0100", false};
    if (call.name == "write") return {"0000:0110", false};
    if (call.name == "fsync" || call.name == "close") {
      return {f == kInfo ? "0000:0060" : "0000:0070", false};
    }
  }
  ADD_FAILURE() << "no expectation for " << call.line;
  return {"?", false};
}

// The README's code table.
int CodeOf(const Syscall& call, const std::string& error) {
  if (error == "ENOSPC") return 101;
  if (error == "EACCES") return 5;
  if (call.name == "read") return 161;
  if (call.name == "write" || call.name == "fsync") return 160;
  if (call.name == "close" && IsTarget(call.file)) return 160;  // a written file
  return 162;
}

struct Injection {
  size_t index;  // in the normal run's calls
  std::string error;
  int when;      // the call's number among the same calls on the same file
};

std::string Describe(const Injection& inj, const Syscall& call) {
  return call.name + " #" + std::to_string(inj.when) + " on " + call.file + " fails with " +
         inj.error;
}

TEST(Sweep, EveryFileOperationFailedInTurn) {
  const std::vector<Syscall> calls = NormalRunCalls();
  std::vector<Injection> injections;
  std::vector<bool> inOpen(calls.size());
  std::map<std::string, int> seen;    // file + call -> how many so far
  std::map<std::string, bool> opening;  // file -> still inside its open
  std::vector<size_t> blockWrites;    // indices of the writes of the four rows
  for (size_t i = 0; i < calls.size(); ++i) {
    const Syscall& c = calls[i];
    if (c.file == kTerminal) continue;
    if (c.name == "openat") opening[c.file] = true;
    else if (c.name != "newfstatat" && c.name != "fcntl") opening[c.file] = false;
    inOpen[i] = opening[c.file];
    if (c.name == "write") blockWrites.push_back(i);
    const int when = ++seen[c.file + " " + c.name];
    std::vector<std::string> errors = {"EIO", "EINTR"};
    if (c.name == "write" || c.name == "fsync") errors.push_back("ENOSPC");
    if (c.name == "openat") errors.push_back("EACCES");
    for (const std::string& e : errors) injections.push_back({i, e, when});
  }
  ASSERT_EQ(blockWrites.size(), 4u) << "one write per row";

  TempDir pristine;
  Magazine before;
  int calls_swept = 0;
  for (size_t i = 0; i < calls.size(); ++i) calls_swept += calls[i].file != kTerminal;
  for (const Injection& inj : injections) {
    const Syscall& call = calls[inj.index];
    SCOPED_TRACE(Describe(inj, call));
    TempDir dir;
    before.WriteTo(dir);
    RunOptions options;
    options.dir = dir.path;
    options.wrapper = StraceCommand(
        {.paths = {call.file}, .inject = {{call.name, "error=" + inj.error, inj.when}}});
    const RunResult run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);

    const Operation op = OperationOf(call, inOpen[inj.index]);
    const bool retried = inj.error == "EINTR";
    const bool wrongDirectory = !retried && op.open && op.location[0] == '\0';
    const bool reported = !retried && !wrongDirectory;
    size_t rows = 0;  // rows whose write came before the failed call
    while (rows < 4 && blockWrites[rows] < inj.index) ++rows;
    if (!reported) rows = wrongDirectory ? 0 : 4;

    PcScreen want;
    if (!reported) {
      want = EndScreen(wrongDirectory ? kWrongDirectoryLine : kAllDoneLine);
    } else {
      const int code = CodeOf(call, inj.error);
      const std::string line = ReportLine(code, op.location);
      EXPECT_EQ(run.exitCode, code);
      const bool afterAllDone = rows == 4 && call.file == kPatch;  // closing FIXING.DAT
      want = afterAllDone ? RunScreen({.statements = kClosingStatement, .report = line})
                          : EndScreen(line);
    }
    if (!reported) {
      EXPECT_EQ(run.exitCode, 0);
    }
    EXPECT_TRUE(ScreenMatches(want, run.screen));
    EXPECT_EQ(CheckRowsApplied(dir, before, rows), "");
  }
  std::cout << "swept " << calls_swept << " file calls in " << injections.size() << " runs\n";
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
