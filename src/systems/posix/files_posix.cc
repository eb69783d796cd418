// The file services' calls on POSIX: descriptors, through the system calls
// of system_calls_posix.h, every failure's errno made a DOS code by error_codes_posix.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/dos_codes.h"
#include "core/seams/file_system.h"
#include "systems/posix/error_codes_posix.h"
#include "systems/posix/retry_posix.h"
#include "systems/posix/system_calls_posix.h"

static_assert(sizeof(off_t) == 8, "file positions up to 4 GiB - 1 need 64-bit offsets");

namespace {

constexpr char kCurrentDirectory[] = ".";
// How many links in a row are followed, each to another name of the folder,
// before the name counts as a loop (as the system's ELOOP does).
constexpr int kLinksFollowed = 8;
constexpr size_t kPathMax = 4096;

int Fd(SystemFile file) { return static_cast<int>(file); }

uint16_t Failure(Transfer transfer) { return DosCodeFor(errno, transfer); }

// 0, or the code of what is wrong with the file just opened.
uint16_t CheckRegularAndBlocking(int fd) {
  struct stat info;
  if (RetryInterrupted([&] { return sys::fstat(fd, &info); }) != 0) return Failure(Transfer::kOther);
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  const int flags = RetryInterrupted([&] { return sys::fcntl(fd, F_GETFL); });
  if (flags < 0) return Failure(Transfer::kOther);
  if (RetryInterrupted([&] { return sys::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) != 0) {
    return Failure(Transfer::kOther);
  }
  return 0;
}

// The name of this folder that the link `name` names, into `name`; false
// where it leads anywhere else. A copy of the magazine unpacked from an
// archive may hold links, and whoever made the archive chose where they go:
// followed out of the folder, the patch's bytes would land in a file of the
// reader's own. So a link is followed only to a plain name, or to an absolute
// path whose folder is the current directory itself, spelt as the system
// spells it; the next open is again of a plain name, without following.
bool LinkInFolder(char (&name)[kPathMax]) {
  char target[kPathMax];
  const ssize_t n = RetryInterrupted([&] { return sys::readlink(name, target, sizeof target); });
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
  target[n] = '\0';
  const char* leaf = target;
  if (target[0] == '/') {
    char here[kPathMax];
    if (sys::getcwd(here, sizeof here) == nullptr) return false;
    const char* slash = std::strrchr(target, '/');
    leaf = slash + 1;
    // The folder part of "/NAME" is the root, "/".
    const size_t folder = slash == target ? 1 : static_cast<size_t>(slash - target);
    if (std::strlen(here) != folder || std::strncmp(here, target, folder) != 0) return false;
  }
  if (*leaf == '\0' || std::strchr(leaf, '/') != nullptr || std::strcmp(leaf, ".") == 0 ||
      std::strcmp(leaf, "..") == 0) {
    return false;
  }
  std::memmove(name, leaf, std::strlen(leaf) + 1);
  return true;
}

}  // namespace

uint16_t SystemOpen(const char* asked, SystemFile& file) {
  char name[kPathMax];
  std::snprintf(name, sizeof name, "%s", asked);
  for (int links = 0;; ++links) {
    // O_NOFOLLOW: a link is never followed by the open itself (above).
    // O_NONBLOCK so that a FIFO under the name cannot hold the run; it is
    // refused below anyway, and cleared for the regular file we keep.
    const int fd = RetryInterrupted([&] {
      return sys::open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    });
    if (fd >= 0) {
      if (const uint16_t code = CheckRegularAndBlocking(fd); code != 0) {
        sys::close(fd);
        return code;
      }
      file = fd;
      return 0;
    }
    const int error = errno;
    struct stat info;
    if (RetryInterrupted([&] { return sys::lstat(name, &info); }) != 0) {
      return DosCodeFor(error, Transfer::kOther);
    }
    // Whatever else the system says, a name that is not a regular file (a
    // directory, FIFO, device or socket) is refused as DOS refuses one.
    if (!S_ISLNK(info.st_mode)) {
      return S_ISREG(info.st_mode) ? DosCodeFor(error, Transfer::kOther) : kDosAccessDenied;
    }
    if (links == kLinksFollowed) return kDosPathNotFound;
    if (!LinkInFolder(name)) return kDosAccessDenied;
  }
}

uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved) {
  char* bytes = reinterpret_cast<char*>(buffer.at) + offset;
  const ssize_t n = RetryInterrupted([&] {
    return direction == Direction::kRead ? sys::read(Fd(file), bytes, count)
                                         : sys::write(Fd(file), bytes, count);
  });
  if (n < 0) return Failure(direction == Direction::kRead ? Transfer::kRead : Transfer::kWrite);
  // A short transfer may be resumed: a signal or a pipe can cut one short.
  moved.bytes = static_cast<uint16_t>(n);
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  const off_t rc = RetryInterrupted(
      [&] { return sys::lseek(Fd(file), static_cast<off_t>(position), SEEK_SET); });
  return rc < 0 ? Failure(Transfer::kOther) : 0;
}

uint16_t SystemSize(SystemFile file, uint32_t& size) {
  struct stat info;
  if (RetryInterrupted([&] { return sys::fstat(Fd(file), &info); }) != 0) {
    return Failure(Transfer::kOther);
  }
  size = info.st_size > off_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(info.st_size);
  return 0;
}

uint16_t SystemFlush(SystemFile file) {
  return RetryInterrupted([&] { return sys::fsync(Fd(file)); }) != 0 ? Failure(Transfer::kWrite)
                                                                       : 0;
}

// Linux releases the descriptor even when close reports EINTR: never retry
// it, and do not count it as a failure.
uint16_t SystemClose(SystemFile file, bool written) {
  if (sys::close(Fd(file)) == 0 || errno == EINTR) return 0;
  return Failure(written ? Transfer::kWrite : Transfer::kOther);
}

bool SystemListDirectory(void (*each)(const char* name, void* context), void* context) {
  DIR* dir = sys::opendir(kCurrentDirectory);
  if (dir == nullptr) return false;
  while (const dirent* entry = sys::readdir(dir)) each(entry->d_name, context);
  sys::closedir(dir);
  return true;
}
