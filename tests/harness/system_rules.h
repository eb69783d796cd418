// Each system's rules for files, one row a system (system_rules.cc), as
// ninja's DiskInterface or SQLite's VFS describe a system once: when writes
// show, what a short transfer is, how a name in another case is found, the
// calls each file operation makes, which errors each call can give and the
// code each becomes, and what its suite's file system cannot hold. The
// oracle (file_faults.h), the outcomes (outcomes.h), the scripted file
// system and every system's adapter read the row; none of them asks which
// system it is. A new system's rules are a new row.
#pragma once

#include <string>
#include <vector>

#include "file_faults.h"

// When a target's writes show in the file: at once, or only once its writer
// is closed (the web's writer keeps them apart until then).
enum class Writes { kAtOnce, kAtClose };

// A transfer that moves fewer bytes than asked: asked again for the rest
// (the system may move less at a time), or all the call will ever move, so
// that fewer bytes are the end of the file or a full disk.
enum class ShortTransfers { kAskedAgain, kFinal };

// A write the disk has not room enough for.
enum class FullDisk {
  kPartThenError,   // takes what fits; the next write fails (POSIX, Windows)
  kPartSaysSo,      // takes what fits and says how much; one of 0 bytes as well (DOS)
  kWholeOrError,    // takes the write whole or fails (a browser's storage)
};

// A name asked for in capitals and stored in another case: found by the
// system itself, or by the file services through the directory's listing.
enum class Names { kAnyCase, kListed };

// The kinds of call an error can come at: each operation, a close told
// apart by whether the file was written (a target) or only read.
enum At : unsigned {
  kAtOpen = 1u << 0,
  kAtSeek = 1u << 1,
  kAtSize = 1u << 2,
  kAtRead = 1u << 3,
  kAtWrite = 1u << 4,
  kAtFlush = 1u << 5,
  kAtCloseWritten = 1u << 6,
  kAtCloseRead = 1u << 7,
  kAtList = 1u << 8,
  kAtAny = (1u << 9) - 1,
};
// The kind of a call of `op` on `file` (kPatch, kInfo, kProgram, or "." for
// the directory).
At AtOf(Operation op, const std::string& file);

// An error the system can give at some kinds of call, and the code the run
// reports for it there.
struct ErrorRule {
  Error error;
  unsigned at;  // At bits
  int code;
};

// The calls a file operation makes of the system, in order; none where the
// system makes no such call.
struct OperationCalls {
  Operation op;
  std::vector<std::string> calls;
};

struct SystemRules {
  std::string name;
  Writes writes;
  ShortTransfers shortTransfers;
  FullDisk fullDisk;
  Names names;
  std::vector<OperationCalls> calls;
  // A call made before a target's first write, for its writer: "" for none.
  std::string writerCall = "";
  // Whether the system is asked to close a file the run only read.
  bool closesRead;
  std::vector<ErrorRule> errors;
  // What the system's suite cannot make in the magazine's folder, and why
  // ("" where it can): a name that links out of the folder, a FIFO, a device.
  std::string noLinksOut = "";
  std::string noFifo = "";
  std::string noDevice = "";
  // "" where a device under a file's name is refused as anything but a file
  // is; otherwise why it is a file that reads as empty and takes every write.
  std::string deviceIsEmptyFile = "";
};

// Every system's row, in the order of the suites.
const std::vector<SystemRules>& AllSystemRules();
// The row of that name; throws when there is none.
const SystemRules& RulesNamed(const std::string& name);
void PrintTo(const SystemRules& rules, std::ostream* os);

// The calls the system makes for `op`; empty when it makes none.
const std::vector<std::string>& CallsOf(const SystemRules& rules, Operation op);
// Whether the system makes the call at all.
bool MakesCall(const SystemRules& rules, const NormalCall& call);
// Whether the system can give the error on the call.
bool CanFail(const SystemRules& rules, const NormalCall& call, Error error);
// The code a failure of a call of `op` on `file` with the error reports;
// -1 where the system cannot give it there.
int CodeOf(const SystemRules& rules, Operation op, const std::string& file, Error error);
int CodeOf(const SystemRules& rules, const NormalCall& call, Error error);

// One call a file operation of a normal run makes of the system, and its
// n-th time in the run: among that call's on every file (as DOSRUN and the
// page's hooks count them), or on the operation's file alone (as strace
// counts a call on a path it is given).
struct SystemCall {
  std::string name;
  int nth;
};
enum class Counted { kInTheRun, kOnItsFile };
std::vector<SystemCall> SystemCallsOf(const SystemRules& rules, const NormalCall& call,
                                      Counted counted = Counted::kInTheRun);

// Every fault of the oracle the system can give: each call of a normal run
// with each error it can fail with there, in the run's order.
std::vector<FileFault> OracleFaults(const SystemRules& rules);
