// The file services' calls on Windows: file handles, every failure's error
// made a DOS code by win32_error_codes.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos_codes.h"
#include "platform/file_system.h"
#include "platform/win32/win32_error_codes.h"

// Failure hands Windows' own error numbers to DosCodeForWin32, so these constants must match the
// system header; a mismatch stops the build.
static_assert(kWin32WriteProtect == ERROR_WRITE_PROTECT && kWin32GenFailure == ERROR_GEN_FAILURE &&
              kWin32HandleDiskFull == ERROR_HANDLE_DISK_FULL && kWin32DiskFull == ERROR_DISK_FULL &&
              kWin32FileTooLarge == ERROR_FILE_TOO_LARGE);

namespace {

HANDLE Handle(SystemFile file) { return reinterpret_cast<HANDLE>(file); }

// Call this straight after the failed call: another system call in between may replace the
// thread's last error.
uint16_t Failure() { return DosCodeForWin32(GetLastError()); }

}  // namespace

uint16_t SystemOpen(const char* name, SystemFile& file) {
  const std::wstring wide(name, name + strlen(name));
  // A missing file is an error, never created. Asking for write access too means a read-only file
  // is already refused here.
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure();
  // A device or a pipe under the name is refused, as on DOS a file it is not.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    // No system call failed here, so the code is given directly instead of through Failure.
    return kDosAccessDenied;
  }
  file = reinterpret_cast<SystemFile>(h);
  return 0;
}

uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved) {
  char* bytes = reinterpret_cast<char*>(buffer.at) + offset;
  DWORD n = 0;
  const BOOL ok = direction == Direction::kRead
                      ? ReadFile(Handle(file), bytes, count, &n, nullptr)
                      : WriteFile(Handle(file), bytes, count, &n, nullptr);
  if (!ok) return Failure();
  // The count asked for is 16 bits and n cannot exceed it, so the cast loses nothing. A read at
  // the end of the file succeeds with 0.
  moved.bytes = static_cast<uint16_t>(n);
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  LARGE_INTEGER to;
  // The unsigned position widens without a sign, so 0x80000000 stays 2147483648 and not a negative
  // offset.
  to.QuadPart = position;
  return SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN) ? 0 : Failure();
}

uint16_t SystemSize(SystemFile file, uint32_t& size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(Handle(file), &length)) return Failure();
  // A larger size is capped: 5 GB reports 4294967295, where plain truncation would give
  // 1073741824.
  size = length.QuadPart > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length.QuadPart);
  return 0;
}

uint16_t SystemFlush(SystemFile file) { return FlushFileBuffers(Handle(file)) ? 0 : Failure(); }

uint16_t SystemClose(SystemFile file, bool) { return CloseHandle(Handle(file)) ? 0 : Failure(); }

// Windows finds a name without regard to case by itself.
bool SystemListDirectory(void (*)(const char*, void*), void*) { return false; }
