/*
 * Derives what a run with one failing file call must end with from a fixed list of a normal run's
 * steps. The list is walked once, on first use, to give each call its number and the rows written
 * and closed before it. A fault is then looked up by operation, file and number, and the call
 * found, with the system's rules, settles the exit code, report and rows. A fault that matches no
 * call leaves a normal run.
 */
#include "file_faults.h"

#include <map>
#include <string>

#include "magazine_fixture.h"
#include "system_rules.h"

const char* OperationName(Operation op) {
  switch (op) {
    case Operation::kOpen: return "open";
    case Operation::kSeek: return "seek";
    case Operation::kSize: return "size";
    case Operation::kRead: return "read";
    case Operation::kWrite: return "write";
    case Operation::kFlush: return "flush";
    case Operation::kClose: return "close";
    case Operation::kList: return "list";
  }
  return "?";
}

const char* ErrorName(Error error) {
  switch (error) {
    case Error::kNotFound: return "NotFound";
    case Error::kAccessDenied: return "AccessDenied";
    case Error::kNoHandles: return "NoHandles";
    case Error::kDiskFull: return "DiskFull";
    case Error::kWriteProtected: return "WriteProtected";
    case Error::kNotReady: return "NotReady";
    case Error::kDeviceFault: return "DeviceFault";
    case Error::kInterrupted: return "Interrupted";
    case Error::kMovesNothing: return "MovesNothing";
  }
  return "?";
}

// A third write to DIR8.DAT on a full disk gives "write #3 of DIR8.DAT fails: DiskFull".
std::string Describe(const FileFault& f) {
  return std::string(OperationName(f.op)) + " #" + std::to_string(f.nth) + " of " + f.file +
         " fails: " + ErrorName(f.error);
}

void PrintTo(const FileFault& f, std::ostream* os) { *os << Describe(f); }

namespace {

// Call numbers and row counts come from the order of the steps, so moving or adding one can change
// the entries after it.
struct Step {
  Operation op;
  const char* file;
  Place place;
};

// The run's file operations, written out from what the fixer is meant to
// do: FIXING.DAT opened and moved to its first block, DIR8.DAT opened (the
// directory test), FIXING.DAT's size checked, each row a seek, a read and a
// write, each target flushed and closed, FIXING.DAT closed after
// "All Done !".
const Step kSteps[] = {
    {Operation::kOpen, kPatch, Place::kOpenPatch},
    {Operation::kSeek, kPatch, Place::kSeekPatch},
    {Operation::kOpen, kInfo, Place::kOpenPatch},  // the directory test: never reported
    {Operation::kSize, kPatch, Place::kPatchSize},
    {Operation::kSeek, kInfo, Place::kSeekTarget},
    {Operation::kRead, kPatch, Place::kReadSource},
    {Operation::kWrite, kInfo, Place::kWriteTarget},
    {Operation::kSeek, kInfo, Place::kSeekTarget},
    {Operation::kRead, kPatch, Place::kReadSource},
    {Operation::kWrite, kInfo, Place::kWriteTarget},
    {Operation::kSeek, kInfo, Place::kSeekTarget},
    {Operation::kRead, kPatch, Place::kReadSource},
    {Operation::kWrite, kInfo, Place::kWriteTarget},
    {Operation::kFlush, kInfo, Place::kCloseInfo},
    {Operation::kClose, kInfo, Place::kCloseInfo},
    {Operation::kOpen, kProgram, Place::kOpenProgram},
    {Operation::kSeek, kProgram, Place::kSeekTarget},
    {Operation::kRead, kPatch, Place::kReadSource},
    {Operation::kWrite, kProgram, Place::kWriteTarget},
    {Operation::kFlush, kProgram, Place::kCloseProgram},
    {Operation::kClose, kProgram, Place::kCloseProgram},
    {Operation::kClose, kPatch, Place::kClosePatch},
};

bool IsTarget(const char* file) { return std::string(file) != kPatch; }

}  // namespace

const std::vector<NormalCall>& NormalRunCalls() {
  static const std::vector<NormalCall> calls = [] {
    std::vector<NormalCall> all;
    std::map<std::string, int> seen;
    size_t written = 0, closed = 0;
    for (const Step& s : kSteps) {
      const int nth = ++seen[std::string(OperationName(s.op)) + " " + s.file];
      const bool directoryTest = s.op == Operation::kOpen && std::string(s.file) == kInfo;
      // Recorded before the counters move, so a failing write does not count its own row: the
      // third write to DIR8.DAT holds 2 rows written, 0 closed.
      all.push_back({s.op, s.file, nth, s.place, directoryTest, written, closed});
      if (s.op == Operation::kWrite) ++written;
      // The first target is closed before the second is written, so every row written by now lies
      // in a closed target.
      if (s.op == Operation::kClose && IsTarget(s.file)) closed = written;
    }
    return all;
  }();
  return calls;
}

// Compares the file by its text, not its address. The pointer leads into the static list and stays
// valid; a fourth write to DIR8.DAT or any kList gives nullptr.
const NormalCall* FindNormalCall(Operation op, const char* file, int nth) {
  for (const NormalCall& c : NormalRunCalls()) {
    if (c.op == op && std::string(c.file) == file && c.nth == nth) return &c;
  }
  return nullptr;
}

FaultEnd ExpectedEnd(const SystemRules& rules, const FileFault& fault) {
  FaultEnd end;
  const NormalCall* call = FindNormalCall(fault.op, fault.file, fault.nth);
  if (call == nullptr || fault.error == Error::kInterrupted) {
    // No such call in a normal run, or one made again: the run as always.
    end.lastLine = kAllDoneLine;
    end.rows = 4;
    return end;
  }
  if (call->isDirectoryTest) {
    // The exit code and rows stay 0 and the report empty, whatever the error.
    end.lastLine = kWrongDirectoryLine;
    end.bells = 1;
    return end;
  }
  end.exitCode = CodeOf(rules, *call, fault.error);
  end.report = ReportLine(end.exitCode, call->place);
  end.afterAllDone = call->op == Operation::kClose && std::string(call->file) == kPatch;
  end.lastLine = end.afterAllDone ? kAllDoneLine : end.report;
  // A failing flush of DIR8.DAT leaves 3 rows under kAtOnce, otherwise 0, as no target is closed
  // yet.
  end.rows = rules.writes == Writes::kAtOnce ? call->rowsWritten : call->rowsClosed;
  return end;
}
