// The real system calls behind system_calls_posix.h.
#include "systems/posix/system_calls_posix.h"

namespace sys {
// The leading :: matters in each of these: a bare open would find sys::open and call itself
// without end. Result and errno pass through unchanged, as RetryInterrupted needs.
int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }
off_t lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int fstat(int fd, struct ::stat* info) { return ::fstat(fd, info); }
int fsync(int fd) { return ::fsync(fd); }
int close(int fd) { return ::close(fd); }
int fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int lstat(const char* path, struct ::stat* info) { return ::lstat(path, info); }
// No NUL is added and a longer target is cut without an error, so a result equal to size may be
// incomplete.
ssize_t readlink(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}
char* getcwd(char* buffer, size_t size) { return ::getcwd(buffer, size); }
DIR* opendir(const char* path) { return ::opendir(path); }
// Null means the end or an error; only errno tells them apart.
dirent* readdir(DIR* dir) { return ::readdir(dir); }
int closedir(DIR* dir) { return ::closedir(dir); }
}  // namespace sys
