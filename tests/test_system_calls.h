// The file services' system calls in a test build: each one makes the real
// call unless the script a test has set says otherwise, and each is counted.
// src/platform/posix/system_calls.h includes this in place of its own when
// QUORVA8_TEST_SYSTEM_CALLS is defined.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace sys {
int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct ::stat* info);
int fsync(int fd);
int close(int fd);
int fcntl(int fd, int command, int argument = 0);  // only the int-argument commands
int stat(const char* path, struct ::stat* info);
DIR* opendir(const char* path);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
}  // namespace sys

namespace syscall_script {

enum class Call { kOpen, kRead, kWrite, kLseek, kFstat, kFsync, kClose, kFcntl, kStat, kOpendir,
                  kReaddir, kClosedir };
constexpr int kCalls = 12;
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
