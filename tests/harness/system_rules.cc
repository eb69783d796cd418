#include "system_rules.h"

#include <map>
#include <ostream>
#include <stdexcept>

#include "magazine_fixture.h"

namespace {

// What POSIX, Windows and DOS make of the vocabulary's errors: the device
// errors as DOS numbers its critical errors (150 + n): a write fault where
// the data goes out (a write, a flush, the close of a written file), a read
// fault on a read, a general failure elsewhere.
std::vector<ErrorRule> DiskErrors() {
  constexpr unsigned kWhereDataGoesOut = kAtWrite | kAtFlush | kAtCloseWritten;
  return {
      {Error::kNotFound, kAtOpen, 2},
      {Error::kAccessDenied, kAtOpen, 5},
      {Error::kNoHandles, kAtOpen, 4},
      {Error::kDiskFull, kWhereDataGoesOut, 101},
      {Error::kWriteProtected, kAtOpen, 150},
      {Error::kNotReady, kAtOpen, 152},
      {Error::kDeviceFault, kWhereDataGoesOut, 160},
      {Error::kDeviceFault, kAtRead, 161},
      {Error::kDeviceFault, kAtOpen | kAtSeek | kAtSize | kAtCloseRead | kAtList, 162},
      {Error::kMovesNothing, kAtRead, 100},
      {Error::kMovesNothing, kAtWrite, 101},
  };
}

std::vector<SystemRules> MakeRows() {
  std::vector<SystemRules> rows;

  SystemRules posix{
      .name = "Posix",
      .writes = Writes::kAtOnce,
      .shortTransfers = ShortTransfers::kAskedAgain,
      .fullDisk = FullDisk::kPartThenError,
      .names = Names::kListed,
      .calls = {{Operation::kOpen, {"openat", "%fstat", "fcntl", "fcntl"}},
                {Operation::kSeek, {"lseek"}},
                {Operation::kSize, {"%fstat"}},
                {Operation::kRead, {"read"}},
                {Operation::kWrite, {"write"}},
                {Operation::kFlush, {"fsync"}},
                {Operation::kClose, {"close"}},
                {Operation::kList, {"getdents64"}}},
      .writerCall = "",
      .closesRead = true,
      .errors = DiskErrors(),
  };
  // A call cut short by a signal, made again as if nothing happened.
  posix.errors.push_back({Error::kInterrupted, kAtAny, 0});
  rows.push_back(posix);

  rows.push_back(SystemRules{
      .name = "Windows",
      .writes = Writes::kAtOnce,
      .shortTransfers = ShortTransfers::kAskedAgain,
      .fullDisk = FullDisk::kPartThenError,
      .names = Names::kAnyCase,
      .calls = {{Operation::kOpen, {"CreateFileW"}},
                {Operation::kSeek, {"SetFilePointerEx"}},
                {Operation::kSize, {"GetFileSizeEx"}},
                {Operation::kRead, {"ReadFile"}},
                {Operation::kWrite, {"WriteFile"}},
                {Operation::kFlush, {"FlushFileBuffers"}},
                {Operation::kClose, {"CloseHandle"}},
                {Operation::kList, {}}},
      .writerCall = "",
      .closesRead = true,
      .errors = DiskErrors(),
  });

  // DOS's int 21h functions, in hex: a size is a seek to the end and back
  // from where the file stands.
  rows.push_back(SystemRules{
      .name = "Dos",
      .writes = Writes::kAtOnce,
      .shortTransfers = ShortTransfers::kFinal,
      .fullDisk = FullDisk::kPartSaysSo,
      .names = Names::kAnyCase,
      .calls = {{Operation::kOpen, {"3D"}},
                {Operation::kSeek, {"42"}},
                {Operation::kSize, {"42", "42", "42"}},
                {Operation::kRead, {"3F"}},
                {Operation::kWrite, {"40"}},
                {Operation::kFlush, {"68"}},
                {Operation::kClose, {"3E"}},
                {Operation::kList, {}}},
      .writerCall = "",
      .closesRead = true,
      .errors = DiskErrors(),
      .noLinksOut = "DOSBox follows a host's links itself: the DOS program is handed the file "
                    "a link names, wherever it is, and cannot tell it from one in the folder",
      .noFifo = "DOSBox reads and writes a host FIFO as a file and waits on it for ever",
      // DOS has no device under a file's name, only its own NUL, CON and
      // the like; DOSBox opens a link to /dev/null as the host file behind
      // it, a plain file that reads as empty and takes every write.
      .deviceIsEmptyFile = "on DOS the name is a file that reads as empty and takes every write",
  });

  // The page's calls of the File System Access API: an open gets the
  // handle and asks whether the page may write; a size or a read gets the
  // file; a target's writer is made at its first write and closed at its
  // close; a seek is only noted, there is nothing to flush, and nothing is
  // asked to close a file only read. A browser knows no device errors: any
  // name the page does not know is a general failure; and says its storage
  // is full, or a name is gone or refused, at any call.
  rows.push_back(SystemRules{
      .name = "Web",
      .writes = Writes::kAtClose,
      .shortTransfers = ShortTransfers::kFinal,
      .fullDisk = FullDisk::kWholeOrError,
      .names = Names::kListed,
      .calls = {{Operation::kOpen, {"getFileHandle", "queryPermission"}},
                {Operation::kSeek, {}},
                {Operation::kSize, {"getFile"}},
                {Operation::kRead, {"getFile"}},
                {Operation::kWrite, {"write"}},
                {Operation::kFlush, {}},
                {Operation::kClose, {"close"}},
                {Operation::kList, {"keys"}}},
      .writerCall = "createWritable",
      .closesRead = false,
      .errors = {{Error::kNotFound, kAtAny, 2},
                 {Error::kAccessDenied, kAtAny, 5},
                 {Error::kDiskFull, kAtAny, 101},
                 {Error::kDeviceFault, kAtAny, 162},
                 {Error::kMovesNothing, kAtRead, 100}},
      .noLinksOut = "a browser's file system holds no links: the origin-private one the suite "
                    "gives the page holds files and folders only",
      .noFifo = "a browser's file system holds files and directories only, and the "
                "origin-private one cannot be given a FIFO or a device",
      .noDevice = "a browser's file system holds files and directories only, and the "
                  "origin-private one cannot be given a FIFO or a device",
  });
  return rows;
}

bool IsTarget(const std::string& file) { return file == kInfo || file == kProgram; }

}  // namespace

At AtOf(Operation op, const std::string& file) {
  switch (op) {
    case Operation::kOpen: return kAtOpen;
    case Operation::kSeek: return kAtSeek;
    case Operation::kSize: return kAtSize;
    case Operation::kRead: return kAtRead;
    case Operation::kWrite: return kAtWrite;
    case Operation::kFlush: return kAtFlush;
    case Operation::kClose: return IsTarget(file) ? kAtCloseWritten : kAtCloseRead;
    case Operation::kList: return kAtList;
  }
  return kAtList;
}

const std::vector<SystemRules>& AllSystemRules() {
  static const std::vector<SystemRules> rows = MakeRows();
  return rows;
}

const SystemRules& RulesNamed(const std::string& name) {
  for (const SystemRules& rules : AllSystemRules()) {
    if (rules.name == name) return rules;
  }
  throw std::logic_error("no system's rules named " + name);
}

void PrintTo(const SystemRules& rules, std::ostream* os) { *os << rules.name; }

const std::vector<std::string>& CallsOf(const SystemRules& rules, Operation op) {
  static const std::vector<std::string> none;
  for (const OperationCalls& c : rules.calls) {
    if (c.op == op) return c.calls;
  }
  return none;
}

bool MakesCall(const SystemRules& rules, const NormalCall& call) {
  if (CallsOf(rules, call.op).empty()) return false;
  return rules.closesRead || AtOf(call.op, call.file) != kAtCloseRead;
}

int CodeOf(const SystemRules& rules, Operation op, const std::string& file, Error error) {
  const At at = AtOf(op, file);
  for (const ErrorRule& rule : rules.errors) {
    if (rule.error == error && (rule.at & at) != 0) return rule.code;
  }
  return -1;
}

int CodeOf(const SystemRules& rules, const NormalCall& call, Error error) {
  return CodeOf(rules, call.op, call.file, error);
}

bool CanFail(const SystemRules& rules, const NormalCall& call, Error error) {
  return MakesCall(rules, call) && CodeOf(rules, call, error) >= 0;
}

std::vector<SystemCall> SystemCallsOf(const SystemRules& rules, const NormalCall& call,
                                      Counted counted) {
  std::map<std::string, int> made;  // by name, or by file and name
  std::map<std::string, bool> written;
  for (const NormalCall& c : NormalRunCalls()) {
    if (!MakesCall(rules, c)) continue;
    std::vector<std::string> names;
    if (c.op == Operation::kWrite && !rules.writerCall.empty() && !written[c.file]) {
      names.push_back(rules.writerCall);
    }
    if (c.op == Operation::kWrite) written[c.file] = true;
    for (const std::string& name : CallsOf(rules, c.op)) names.push_back(name);
    std::vector<SystemCall> calls;
    for (const std::string& name : names) {
      const std::string key =
          counted == Counted::kOnItsFile ? std::string(c.file) + " " + name : name;
      calls.push_back({name, ++made[key]});
    }
    if (c.op == call.op && std::string(c.file) == call.file && c.nth == call.nth) return calls;
  }
  return {};
}

std::vector<FileFault> OracleFaults(const SystemRules& rules) {
  std::vector<FileFault> all;
  for (const NormalCall& call : NormalRunCalls()) {
    for (const Error error : kAllErrors) {
      if (CanFail(rules, call, error)) all.push_back({call.op, call.file, call.nth, error});
    }
  }
  return all;
}
