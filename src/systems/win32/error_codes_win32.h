// The DOS code each Windows error gives: the one table of Windows failures.
// Windows' error numbers are DOS's own, so most come through as they are.
// Written without <windows.h>, so that the table builds and is tested on
// any system; files_win32.cc checks the numbers against the real names.
#pragma once

#include <stdint.h>

constexpr uint32_t kWin32WriteProtect = 19;    // ERROR_WRITE_PROTECT: critical error 0
constexpr uint32_t kWin32GenFailure = 31;      // ERROR_GEN_FAILURE: critical error 12
constexpr uint32_t kWin32HandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
constexpr uint32_t kWin32DiskFull = 112;       // ERROR_DISK_FULL
constexpr uint32_t kWin32FileTooLarge = 223;   // ERROR_FILE_TOO_LARGE

uint16_t DosCodeForWin32(uint32_t error);
