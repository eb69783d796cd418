// The system calls the file services make, declared on their own so that a
// test build can link its own definitions in place of system_calls_posix.cc (to
// cut a transfer short or interrupt a call at an exact point) without any
// seam in the program itself.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace sys {
int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct ::stat* info);
int fsync(int fd);
int close(int fd);
int fcntl(int fd, int command, int argument = 0);  // only the int-argument commands
int lstat(const char* path, struct ::stat* info);
ssize_t readlink(const char* path, char* buffer, size_t size);
char* getcwd(char* buffer, size_t size);
DIR* opendir(const char* path);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
}  // namespace sys
