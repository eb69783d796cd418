#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/io_status.h"

namespace {

constexpr DWORD kFirstCriticalError = ERROR_WRITE_PROTECT;  // 19, critical error 0
constexpr DWORD kLastCriticalError = ERROR_GEN_FAILURE;     // 31, critical error 12
constexpr DWORD kLastDosCode = 255;

// Windows' error codes are DOS's own; the critical (device) errors become
// 150 + n as under DOS, and a full disk the runtime's write error.
uint16_t DosCodeFor(DWORD error) {
  if (error >= kFirstCriticalError && error <= kLastCriticalError) {
    return static_cast<uint16_t>(kDosCriticalBase + (error - kFirstCriticalError));
  }
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILE_TOO_LARGE) {
    return kDosDiskWriteError;
  }
  if (error == 0 || error > kLastDosCode) return kDosGeneralFailure;
  return static_cast<uint16_t>(error);
}

void Fail() { SetIoStatus(DosCodeFor(GetLastError())); }

HANDLE Handle(const FileVar& file) { return reinterpret_cast<HANDLE>(file.handle); }

bool RequireOpen(const FileVar& file) {
  if (file.open) return true;
  SetIoStatus(kDosFileNotOpen);
  return false;
}

}  // namespace

void ResetFile(FileVar& file) {
  if (file.open) CloseFile(file);
  const std::wstring name(file.name, file.name + strlen(file.name));
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  // A device or a pipe under the name is refused, as on DOS a file it is not.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return SetIoStatus(kDosAccessDenied);
  }
  file.handle = reinterpret_cast<intptr_t>(h);
  file.open = true;
  file.recordSize = 1;
  file.written = false;
}

void SeekFile(FileVar& file, uint32_t position) {
  if (!RequireOpen(file)) return;
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN)) Fail();
}

uint32_t FileSize(FileVar& file) {
  if (!RequireOpen(file)) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(file), &size)) {
    Fail();
    return 0;
  }
  return size.QuadPart > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size.QuadPart);
}

uint16_t BlockRead(FileVar& file, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  auto* bytes = reinterpret_cast<char*>(buffer.at);
  uint16_t done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!ReadFile(Handle(file), bytes + done, count - done, &n, nullptr)) {
      Fail();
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
    DWORD n = 0;
    if (!WriteFile(Handle(file), bytes + done, count - done, &n, nullptr)) {
      Fail();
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
  uint16_t code = 0;
  if (file.written && !FlushFileBuffers(Handle(file))) code = DosCodeFor(GetLastError());
  if (!CloseHandle(Handle(file)) && code == 0) code = DosCodeFor(GetLastError());
  file.open = false;
  file.handle = -1;
  if (code != 0) SetIoStatus(code);
}
