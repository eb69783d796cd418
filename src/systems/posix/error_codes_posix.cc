/*
 * Turns an errno into a DOS code. DosCodeFor settles EIO first, by the direction of the transfer,
 * then searches the table, where the transfer plays no part; an errno found in neither gets the
 * general failure.
 */
#include "systems/posix/error_codes_posix.h"

#include <cerrno>
#include <iterator>

#include "core/dos_codes.h"

namespace {

struct ErrnoCode {
  int error;
  uint16_t code;
};

// EIO is not here: what it means depends on the transfer (below).
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kDosFileNotFound},
    {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound},
    {ELOOP, kDosPathNotFound},
    {EMFILE, kDosTooManyOpenFiles},
    {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},
    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},
    {ENOSPC, kDosDiskWriteError},
    {EFBIG, kDosDiskWriteError},
    {EDQUOT, kDosDiskWriteError},
    {EROFS, kDosWriteProtected},
    {ENXIO, kDosDriveNotReady},
    {ENODEV, kDosDriveNotReady},
};

}  // namespace

uint16_t DosCodeFor(int error, Transfer transfer) {
  if (error == EIO) {
    if (transfer == Transfer::kWrite) return kDosWriteFault;
    if (transfer == Transfer::kRead) return kDosReadFault;
    return kDosGeneralFailure;
  }
  // The first matching row wins, so a second row for one errno would never be reached. ENOSPC
  // gives kDosDiskWriteError even for Transfer::kOther.
  for (const ErrnoCode& row : kErrnoCodes) {
    if (row.error == error) return row.code;
  }
  return kDosGeneralFailure;
}
