// The file services' system calls in a test build: test_system_calls.cc
// defines the calls of systems/posix/system_calls_posix.h in place of the real
// ones; each makes the real call unless the script a test has set says
// otherwise, and each is counted.
#pragma once

#include <cstddef>
#include <vector>

#include "systems/posix/system_calls_posix.h"

namespace syscall_script {

enum class Call { kOpen, kRead, kWrite, kLseek, kFstat, kFsync, kClose, kFcntl, kLstat, kReadlink,
                  kGetcwd, kOpendir, kReaddir, kClosedir };
constexpr int kCalls = 14;
const char* CallName(Call call);

enum class Act {
  kFail,     // return -1 (nullptr) with `error`; close and closedir release first, as Linux does
  kAtMost,   // read or write: move at most `bytes`
  kNothing,  // read or write: return 0 (a read at the end; a write that takes nothing)
};

struct Step {
  Call call;
  int nth;  // the nth call of `call` since Reset, from 1; 0 for every call
  Act act;
  int error = 0;
  size_t bytes = 0;
};

// No steps; every count back to 0.
void Reset();
// The first step that matches a call decides it; calls no step matches are
// made as they are.
void Add(const Step& step);

int Calls(Call call);
// What each read or write asked for, in order (the count passed in).
const std::vector<size_t>& Asked(Call call);

}  // namespace syscall_script
