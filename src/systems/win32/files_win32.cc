// The file services' calls on Windows: file handles, every failure's error
// made a DOS code by error_codes_win32; the calls on the magazine's files
// through system_calls_win32.h.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/dos_codes.h"
#include "core/seams/file_system.h"
#include "systems/win32/error_codes_win32.h"
#include "systems/win32/system_calls_win32.h"

static_assert(kWin32WriteProtect == ERROR_WRITE_PROTECT && kWin32GenFailure == ERROR_GEN_FAILURE &&
              kWin32HandleDiskFull == ERROR_HANDLE_DISK_FULL && kWin32DiskFull == ERROR_DISK_FULL &&
              kWin32FileTooLarge == ERROR_FILE_TOO_LARGE);

namespace {

HANDLE Handle(SystemFile file) { return reinterpret_cast<HANDLE>(file); }

uint16_t Failure() { return DosCodeForWin32(GetLastError()); }

// The path the system resolved the handle to, links followed, its volume
// named as `volume` says; "" if it cannot say.
std::wstring FinalPath(HANDLE h, DWORD volume) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | volume);
    if (n == 0) return L"";
    if (n < path.size()) return path.substr(0, n);
    path.resize(n);  // n counts the terminating null then
  }
}

// Whether `file` is a name directly in `folder`, both resolved paths.
bool DirectlyIn(const std::wstring& file, std::wstring folder) {
  if (folder.back() != L'\\') folder += L'\\';
  if (file.size() <= folder.size()) return false;
  const int length = static_cast<int>(folder.size());
  return CompareStringOrdinal(file.c_str(), length, folder.c_str(), length, TRUE) == CSTR_EQUAL &&
         file.find(L'\\', folder.size()) == std::wstring::npos;
}

// Whether the file open on `h` is one of the current directory's own. A copy
// of the magazine unpacked from an archive may hold links (Windows' own, or
// under wine a unix one, which shows as the file it names), and whoever made
// the archive chose where they go: followed out of the folder, the patch's
// bytes would land in a file of the reader's own. So the file's resolved
// path must be the directory's, resolved too, and one name more. A volume
// is named by its drive where it has one (wine names no other), else as the
// system knows it; where neither can be said, the file is not taken.
bool InCurrentDirectory(HANDLE h) {
  const HANDLE here = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return false;
  bool in = false;
  for (const DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_NT}) {
    const std::wstring folder = FinalPath(here, volume);
    const std::wstring file = FinalPath(h, volume);
    if (folder.empty() || file.empty()) continue;
    in = DirectlyIn(file, folder);
    break;
  }
  CloseHandle(here);
  return in;
}

}  // namespace

uint16_t SystemOpen(const char* name, SystemFile& file) {
  const std::wstring wide(name, name + strlen(name));
  const HANDLE h = sys::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure();
  // A device or a pipe under the name is refused, as on DOS a file it is not.
  // So is a name that leads out of the folder; nothing was written through
  // it.
  if (GetFileType(h) != FILE_TYPE_DISK || !InCurrentDirectory(h)) {
    sys::CloseHandle(h);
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
                      ? sys::ReadFile(Handle(file), bytes, count, &n, nullptr)
                      : sys::WriteFile(Handle(file), bytes, count, &n, nullptr);
  if (!ok) return Failure();
  moved.bytes = static_cast<uint16_t>(n);
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  return sys::SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN) ? 0 : Failure();
}

uint16_t SystemSize(SystemFile file, uint32_t& size) {
  LARGE_INTEGER length;
  if (!sys::GetFileSizeEx(Handle(file), &length)) return Failure();
  size = length.QuadPart > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length.QuadPart);
  return 0;
}

uint16_t SystemFlush(SystemFile file) {
  return sys::FlushFileBuffers(Handle(file)) ? 0 : Failure();
}

uint16_t SystemClose(SystemFile file, bool) {
  return sys::CloseHandle(Handle(file)) ? 0 : Failure();
}

// Windows finds a name without regard to case by itself.
bool SystemListDirectory(void (*)(const char*, void*), void*) { return false; }
