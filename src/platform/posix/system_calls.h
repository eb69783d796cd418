// The system calls the file services make, in a namespace of their own so
// that a test build can put its own in their place (to cut a transfer short
// or interrupt a call at an exact point) without any seam in the program.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef QUORVA8_TEST_SYSTEM_CALLS
#include "test_system_calls.h"
#else
namespace sys {
using ::close;
using ::closedir;
using ::fcntl;
using ::fstat;
using ::fsync;
using ::lseek;
using ::open;
using ::opendir;
using ::read;
using ::readdir;
using ::stat;
using ::write;
}  // namespace sys
#endif
