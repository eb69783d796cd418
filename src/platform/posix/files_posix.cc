#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/io_status.h"
#include "platform/posix/dos_code_posix.h"
#include "platform/posix/retry.h"
#include "platform/posix/system_calls.h"

static_assert(sizeof(off_t) == 8, "file positions up to 4 GiB - 1 need 64-bit offsets");

uint16_t DosCodeFor(int error, Transfer transfer) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDosDiskWriteError;
    case EROFS:
      return kDosWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDosDriveNotReady;
    case EIO:
      if (transfer == Transfer::kWrite) return kDosWriteFault;
      if (transfer == Transfer::kRead) return kDosReadFault;
      return kDosGeneralFailure;
    default:
      return kDosGeneralFailure;
  }
}

namespace {

constexpr char kCurrentDirectory[] = ".";

void Fail(Transfer transfer) { SetIoStatus(DosCodeFor(errno, transfer)); }

int Fd(const FileVar& file) { return static_cast<int>(file.handle); }

bool RequireOpen(const FileVar& file) {
  if (file.open) return true;
  SetIoStatus(kDosFileNotOpen);
  return false;
}

// DOS names know no case, and copies of the magazine often come in lower or
// mixed case: when the exact name is not there, take the one name of the
// current directory that matches it without regard to case (the first in
// byte order, if there are several). Nothing is looked up otherwise.
bool FindNameIgnoringCase(const char* name, char (&found)[kFileNameMax + 1]) {
  if (std::strchr(name, '/') != nullptr) return false;
  DIR* dir = sys::opendir(kCurrentDirectory);
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = sys::readdir(dir)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    if (std::strcmp(entry->d_name, name) == 0) {  // the exact name after all
      any = false;
      break;
    }
    if (!any || std::strcmp(entry->d_name, found) < 0) {
      std::strncpy(found, entry->d_name, kFileNameMax);
      found[kFileNameMax] = '\0';
      any = true;
    }
  }
  sys::closedir(dir);
  return any;
}

// Whatever else the system says, a name that is not a regular file (a
// directory, FIFO, device or socket) is refused as DOS refuses one.
uint16_t OpenFailureCode(const char* name, int error) {
  struct stat info;
  if (sys::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) return kDosAccessDenied;
  return DosCodeFor(error, Transfer::kOther);
}

int OpenReadWrite(const char* name) {
  // O_NONBLOCK so that a FIFO under the name cannot hold the run; it is
  // refused below anyway, and cleared for the regular file we keep.
  return RetryInterrupted([&] { return sys::open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
}

// 0, or the code of what is wrong with the file just opened.
uint16_t CheckRegularAndBlocking(int fd) {
  struct stat info;
  if (RetryInterrupted([&] { return sys::fstat(fd, &info); }) != 0) {
    return DosCodeFor(errno, Transfer::kOther);
  }
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  const int flags = RetryInterrupted([&] { return sys::fcntl(fd, F_GETFL); });
  if (flags < 0) return DosCodeFor(errno, Transfer::kOther);
  if (RetryInterrupted([&] { return sys::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) != 0) {
    return DosCodeFor(errno, Transfer::kOther);
  }
  return 0;
}

}  // namespace

void ResetFile(FileVar& file) {
  if (file.open) CloseFile(file);
  const char* name = file.name;
  int fd = OpenReadWrite(name);
  char other[kFileNameMax + 1];
  if (fd < 0 && errno == ENOENT && FindNameIgnoringCase(file.name, other)) {
    name = other;
    fd = OpenReadWrite(name);
  }
  if (fd < 0) return SetIoStatus(OpenFailureCode(name, errno));

  if (const uint16_t code = CheckRegularAndBlocking(fd); code != 0) {
    sys::close(fd);
    return SetIoStatus(code);
  }
  file.handle = fd;
  file.open = true;
  file.recordSize = 1;
  file.written = false;
}

void SeekFile(FileVar& file, uint32_t position) {
  if (!RequireOpen(file)) return;
  const off_t rc = RetryInterrupted(
      [&] { return sys::lseek(Fd(file), static_cast<off_t>(position), SEEK_SET); });
  if (rc < 0) Fail(Transfer::kOther);
}

uint32_t FileSize(FileVar& file) {
  if (!RequireOpen(file)) return 0;
  struct stat info;
  if (RetryInterrupted([&] { return sys::fstat(Fd(file), &info); }) != 0) {
    Fail(Transfer::kOther);
    return 0;
  }
  if (info.st_size > off_t{UINT32_MAX}) return UINT32_MAX;
  return static_cast<uint32_t>(info.st_size);
}

uint16_t BlockRead(FileVar& file, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  auto* bytes = reinterpret_cast<char*>(buffer.at);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t n = RetryInterrupted([&] { return sys::read(Fd(file), bytes + done, count - done); });
    if (n < 0) {
      Fail(Transfer::kRead);
      break;
    }
    if (n == 0) break;  // end of file
    done = static_cast<uint16_t>(done + n);
  }
  return done;
}

uint16_t BlockWrite(FileVar& file, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  const auto* bytes = reinterpret_cast<const char*>(buffer.at);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t n = RetryInterrupted([&] { return sys::write(Fd(file), bytes + done, count - done); });
    if (n < 0) {
      Fail(Transfer::kWrite);
      break;
    }
    if (n == 0) {  // no progress and no error: the disk takes no more
      SetIoStatus(kDosDiskWriteError);
      break;
    }
    file.written = true;
    done = static_cast<uint16_t>(done + n);
  }
  return done;
}

void CloseFile(FileVar& file) {
  if (!RequireOpen(file)) return;
  const int fd = Fd(file);
  uint16_t code = 0;
  if (file.written && RetryInterrupted([&] { return sys::fsync(fd); }) != 0) {
    code = DosCodeFor(errno, Transfer::kWrite);
  }
  // Linux releases the descriptor even when close reports EINTR: never
  // retry it, and do not count it as a failure.
  if (sys::close(fd) != 0 && errno != EINTR && code == 0) {
    code = DosCodeFor(errno, file.written ? Transfer::kWrite : Transfer::kOther);
  }
  file.open = false;
  file.handle = -1;
  if (code != 0) SetIoStatus(code);
}
