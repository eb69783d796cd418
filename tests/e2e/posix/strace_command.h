// Command lines that put strace before the program: to trace it (-o, -y,
// -s), or to make a system call fail, return, hold or raise a signal at an
// exact point (-e inject=...:when=...), on the calls on given paths only.
#pragma once

#include <string>
#include <vector>

#include "file_faults.h"

// What a call does instead of what it would: "error=EIO", "retval=0",
// "signal=INT", "delay_exit=1000000". On the `first`-th call (from 1) of
// `call` (a name, or a class such as "%fstat") on the traced paths, up to the
// `last`-th; `first` 0 for every call.
struct Injection {
  std::string call = "";
  std::string action = "";
  int first = 0;
  int last = 0;  // 0: only the first
};

struct Strace {
  std::vector<std::string> paths = {};  // -P: only the calls on these
  std::vector<Injection> inject = {};
  std::string log = "/dev/null";   // -o
  // -DD: strace runs apart from the program's process group, as a shell's job
  // control needs.
  bool detached = false;
  bool descriptorPaths = false;    // -y: each descriptor followed by its path
  int stringLimit = 0;             // -s: how much of a string the log shows; 0 for strace's own
  // -f -qq: the program's children too (wine's processes), without strace's
  // notes of each attach and exit.
  bool children = false;
  std::vector<std::string> calls = {};  // -e trace=: only these; all when empty
};

// The words before the program (RunOptions::wrapper).
std::vector<std::string> StraceCommand(const Strace& strace);

// The injection that makes the fault: the first system call of the
// operation on the file, as the POSIX row (system_rules.h) has them (open:
// openat; size: the fstat after the one inside the open), the error as its
// errno (`errnoName` instead, for another with the same code).
Injection InjectionFor(const FileFault& fault, const char* errnoName = nullptr);
