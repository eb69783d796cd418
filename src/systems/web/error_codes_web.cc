#include "systems/web/error_codes_web.h"

#include "core/dos_codes.h"

namespace {

struct DomErrorCode {
  const char* name;
  uint16_t code;
};

// A browser says why a call failed only by the error's name. What each means
// to the file services:
constexpr DomErrorCode kDomErrorCodes[] = {
    {"NotFoundError", kDosFileNotFound},  // no such name
    // A directory under the name, or a file where a directory was wanted.
    {"TypeMismatchError", kDosAccessDenied},
    // The reader did not give (or took back) the right to write.
    {"NotAllowedError", kDosAccessDenied},
    {"SecurityError", kDosAccessDenied},
    // The file is held by another tab or window, as a shared file is on DOS.
    {"NoModificationAllowedError", kDosAccessDenied},
    {"InvalidStateError", kDosAccessDenied},
    // The browser's storage for the page is full: the disk is.
    {"QuotaExceededError", kDosDiskWriteError},
};

bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace

uint16_t DosCodeForDomError(const char* name) {
  for (const DomErrorCode& row : kDomErrorCodes) {
    if (SameName(row.name, name)) return row.code;
  }
  return kDosGeneralFailure;
}
