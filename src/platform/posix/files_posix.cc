#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/io_status.h"

namespace {

enum class Transfer { kRead, kWrite, kOther };

// errno to the code DOS gives for the same trouble. A device error depends
// on what the program was doing, as DOS's read and write faults do.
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

void Fail(Transfer transfer) { SetIoStatus(DosCodeFor(errno, transfer)); }

int Fd(const FileVar& file) { return static_cast<int>(file.handle); }

bool RequireOpen(const FileVar& file) {
  if (file.open) return true;
  SetIoStatus(kDosFileNotOpen);
  return false;
}

}  // namespace

void ResetFile(FileVar& file) {
  if (file.open) CloseFile(file);
  // O_NONBLOCK so that a FIFO under the name cannot hold the run; it is
  // refused below anyway, and cleared for the regular file we keep.
  int fd;
  do {
    fd = open(file.name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(Transfer::kOther);

  struct stat info;
  int rc;
  do {
    rc = fstat(fd, &info);
  } while (rc != 0 && errno == EINTR);
  uint16_t code = 0;
  if (rc != 0) {
    code = DosCodeFor(errno, Transfer::kOther);
  } else if (!S_ISREG(info.st_mode)) {
    code = kDosAccessDenied;
  } else {
    int flags;
    do {
      flags = fcntl(fd, F_GETFL);
    } while (flags < 0 && errno == EINTR);
    if (flags < 0) {
      code = DosCodeFor(errno, Transfer::kOther);
    } else {
      do {
        rc = fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) code = DosCodeFor(errno, Transfer::kOther);
    }
  }
  if (code != 0) {
    close(fd);
    return SetIoStatus(code);
  }
  file.handle = fd;
  file.open = true;
  file.recordSize = 1;
  file.written = false;
}

void SeekFile(FileVar& file, uint32_t position) {
  if (!RequireOpen(file)) return;
  off_t rc;
  do {
    rc = lseek(Fd(file), static_cast<off_t>(position), SEEK_SET);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) Fail(Transfer::kOther);
}

uint32_t FileSize(FileVar& file) {
  if (!RequireOpen(file)) return 0;
  struct stat info;
  int rc;
  do {
    rc = fstat(Fd(file), &info);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    Fail(Transfer::kOther);
    return 0;
  }
  if (info.st_size > off_t{UINT32_MAX}) return UINT32_MAX;
  return static_cast<uint32_t>(info.st_size);
}

uint16_t BlockRead(FileVar& file, void* buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  auto* bytes = static_cast<char*>(buffer);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t n = read(Fd(file), bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(Transfer::kRead);
      break;
    }
    if (n == 0) break;  // end of file
    done = static_cast<uint16_t>(done + n);
  }
  return done;
}

uint16_t BlockWrite(FileVar& file, const void* buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  const auto* bytes = static_cast<const char*>(buffer);
  uint16_t done = 0;
  while (done < count) {
    const ssize_t n = write(Fd(file), bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  if (file.written) {
    while (fsync(fd) != 0) {
      if (errno == EINTR) continue;
      code = DosCodeFor(errno, Transfer::kWrite);
      break;
    }
  }
  // Linux releases the descriptor even when close reports EINTR: never
  // retry it, and do not count it as a failure.
  if (close(fd) != 0 && errno != EINTR && code == 0) {
    code = DosCodeFor(errno, file.written ? Transfer::kWrite : Transfer::kOther);
  }
  file.open = false;
  file.handle = -1;
  if (code != 0) SetIoStatus(code);
}
