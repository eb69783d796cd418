// One vocabulary for a file fault on every system (an operation, its N-th
// call on a file, an error) and one oracle: the file operations of a normal
// run in order, each with the file it acts on, its report location and the
// rows of the patch written by then; and from them what a run must end with
// when one of them fails, under a system's rules (system_rules.h). Each
// system's adapter turns a FileFault into its own mechanism (strace's
// injections, DOSRUN's command words, the page's hooks, the Windows test
// build's failing calls, the scripted file system).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "locations.h"

enum class Operation { kOpen, kSeek, kSize, kRead, kWrite, kFlush, kClose, kList };
const char* OperationName(Operation op);

enum class Error {
  kNotFound,       // 2
  kAccessDenied,   // 5
  kNoHandles,      // 4
  kDiskFull,       // 101
  kWriteProtected, // 150
  kNotReady,       // 152
  // A device fault: 160 on a write, a flush or the close of a written file,
  // 161 on a read, 162 elsewhere (a browser knows only 162).
  kDeviceFault,
  // The call cut short by a signal: made again, as if nothing happened
  // (POSIX's EINTR; nothing of the kind elsewhere).
  kInterrupted,
  // The transfer moves nothing: a read at the end of the file (100), a
  // write the disk takes no more of (101).
  kMovesNothing,
};
const char* ErrorName(Error error);
inline constexpr Error kAllErrors[] = {
    Error::kNotFound,       Error::kAccessDenied, Error::kNoHandles,
    Error::kDiskFull,       Error::kWriteProtected, Error::kNotReady,
    Error::kDeviceFault,    Error::kInterrupted,  Error::kMovesNothing,
};

struct FileFault {
  Operation op;
  const char* file;  // kPatch, kInfo or kProgram
  int nth;           // the operation's n-th call on that file, from 1
  Error error;
};
std::string Describe(const FileFault& fault);
void PrintTo(const FileFault& fault, std::ostream* os);

// One file operation of a normal run.
struct NormalCall {
  Operation op;
  const char* file;
  int nth;           // its n-th call on the file
  Place place;       // where a failure is reported
  bool isDirectoryTest;  // the open of DIR8.DAT: a failure is the wrong directory
  size_t rowsWritten;    // rows of the table whose write came before it
  size_t rowsClosed;     // rows in targets closed before it
};
// In order, as the file services make them (file_system.h): the open of
// FIXING.DAT and its seek, the open of DIR8.DAT, FIXING.DAT's size, a seek,
// a read and a write a row, the flush and close of each target, the close
// of FIXING.DAT.
const std::vector<NormalCall>& NormalRunCalls();
const NormalCall* FindNormalCall(Operation op, const char* file, int nth);

// How a run with one fault must end.
struct FaultEnd {
  int exitCode = 0;
  // Row 9: "All Done !", the wrong directory, or the report (after the
  // notice). After "All Done !" the report stands on row 10 instead.
  std::string lastLine;
  std::string report;       // the report line, "" for none
  bool afterAllDone = false;
  int bells = 0;
  size_t rows = 0;          // rows of the table found applied
};
// Under `rules`' system (system_rules.h).
struct SystemRules;
FaultEnd ExpectedEnd(const SystemRules& rules, const FileFault& fault);
