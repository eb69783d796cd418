#include "systems/win32/error_codes_win32.h"

#include "core/dos_codes.h"

// The critical (device) errors 19 to 31 become 150 + n as under DOS, a full
// disk or a file too large the runtime's write error; beyond the highest DOS
// code Windows has numbers of its own, which DOS would call a general failure.
uint16_t DosCodeForWin32(uint32_t error) {
  if (error >= kWin32WriteProtect && error <= kWin32GenFailure) {
    return static_cast<uint16_t>(kDosCriticalBase + (error - kWin32WriteProtect));
  }
  if (error == kWin32DiskFull || error == kWin32HandleDiskFull || error == kWin32FileTooLarge) {
    return kDosDiskWriteError;
  }
  if (error == 0 || error > kDosLastCode) return kDosGeneralFailure;
  return static_cast<uint16_t>(error);
}
