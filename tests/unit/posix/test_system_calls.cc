#include "test_system_calls.h"

#include <algorithm>
#include <cerrno>

namespace syscall_script {
namespace {

constexpr const char* kCallNames[kCalls] = {
    "open",  "read",     "write",  "lseek",   "fstat",   "fsync",   "close",
    "fcntl", "lstat",    "readlink", "getcwd", "opendir", "readdir", "closedir"};

std::vector<Step> Steps;
int Counts[kCalls];
std::vector<size_t> AskedSizes[kCalls];

int Index(Call call) { return static_cast<int>(call); }

// Counts the call and returns the step that decides it, or nullptr.
const Step* Next(Call call) {
  // Numbers start at 1 and a repeated call takes a new one: failing call 2 three times in a row
  // needs steps for 2, 3 and 4.
  const int n = ++Counts[Index(call)];
  // The first match wins, so a step for one call must be added before a step with nth 0, which
  // matches every number. With read 3 kNothing ahead of read 0 kAtMost 4096, reads 1 and 2 move up
  // to 4096 bytes and read 3 returns 0.
  for (const Step& step : Steps) {
    if (step.call == call && (step.nth == 0 || step.nth == n)) return &step;
  }
  return nullptr;
}

template <typename Result>
Result Failed(const Step& step, Result failure) {
  errno = step.error;
  return failure;
}

// read and write: the same script for both directions.
template <typename Transfer>
ssize_t Move(Call call, size_t count, Transfer transfer) {
  // Records the caller's count before the script cuts it, and for failed calls too.
  AskedSizes[Index(call)].push_back(count);
  const Step* step = Next(call);
  if (step == nullptr) return transfer(count);
  switch (step->act) {
    case Act::kFail:
      return Failed<ssize_t>(*step, -1);
    case Act::kAtMost:
      return transfer(std::min(count, step->bytes));
    case Act::kNothing:
      return 0;
  }
  return transfer(count);
}

// Every other call: either made as it is or failed without being made.
template <typename Result, typename Real>
Result Plain(Call call, Result failure, Real real) {
  // Only kFail has an effect here; with another act the real call is made.
  const Step* step = Next(call);
  if (step != nullptr && step->act == Act::kFail) return Failed(*step, failure);
  return real();
}

}  // namespace

const char* CallName(Call call) { return kCallNames[Index(call)]; }

void Reset() {
  Steps.clear();
  for (int i = 0; i < kCalls; ++i) {
    Counts[i] = 0;
    AskedSizes[i].clear();
  }
}

void Add(const Step& step) { Steps.push_back(step); }

int Calls(Call call) { return Counts[Index(call)]; }

const std::vector<size_t>& Asked(Call call) { return AskedSizes[Index(call)]; }

}  // namespace syscall_script

namespace sys {

using syscall_script::Call;

int open(const char* path, int flags, mode_t mode) {
  return syscall_script::Plain(Call::kOpen, -1, [&] { return ::open(path, flags, mode); });
}

ssize_t read(int fd, void* buffer, size_t count) {
  return syscall_script::Move(Call::kRead, count, [&](size_t n) { return ::read(fd, buffer, n); });
}

ssize_t write(int fd, const void* buffer, size_t count) {
  return syscall_script::Move(Call::kWrite, count,
                              [&](size_t n) { return ::write(fd, buffer, n); });
}

off_t lseek(int fd, off_t offset, int whence) {
  return syscall_script::Plain(Call::kLseek, off_t{-1},
                               [&] { return ::lseek(fd, offset, whence); });
}

int fstat(int fd, struct ::stat* info) {
  return syscall_script::Plain(Call::kFstat, -1, [&] { return ::fstat(fd, info); });
}

int fsync(int fd) {
  return syscall_script::Plain(Call::kFsync, -1, [&] { return ::fsync(fd); });
}

// Linux releases the descriptor whatever close then reports: so does this.
int close(int fd) {
  // Closed before the script is asked, so a scripted failure still leaves the descriptor released
  // and a second close would be wrong.
  const int rc = ::close(fd);
  return syscall_script::Plain(Call::kClose, -1, [&] { return rc; });
}

int fcntl(int fd, int command, int argument) {
  return syscall_script::Plain(Call::kFcntl, -1, [&] { return ::fcntl(fd, command, argument); });
}

int lstat(const char* path, struct ::stat* info) {
  return syscall_script::Plain(Call::kLstat, -1, [&] { return ::lstat(path, info); });
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  return syscall_script::Plain(Call::kReadlink, ssize_t{-1},
                               [&] { return ::readlink(path, buffer, size); });
}

char* getcwd(char* buffer, size_t size) {
  return syscall_script::Plain(Call::kGetcwd, static_cast<char*>(nullptr),
                               [&] { return ::getcwd(buffer, size); });
}

DIR* opendir(const char* path) {
  return syscall_script::Plain(Call::kOpendir, static_cast<DIR*>(nullptr),
                               [&] { return ::opendir(path); });
}

dirent* readdir(DIR* dir) {
  return syscall_script::Plain(Call::kReaddir, static_cast<dirent*>(nullptr),
                               [&] { return ::readdir(dir); });
}

int closedir(DIR* dir) {
  // As in close, the stream is gone even when the script reports failure.
  const int rc = ::closedir(dir);
  return syscall_script::Plain(Call::kClosedir, -1, [&] { return rc; });
}

}  // namespace sys
