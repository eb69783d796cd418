// The real Windows calls behind system_calls_win32.h.
#include "systems/win32/system_calls_win32.h"

namespace sys {
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  // Nothing runs after the Windows call, so GetLastError still holds its error for the caller;
  // failure is INVALID_HANDLE_VALUE, not null.
  return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped) {
  // A read at the end of a file succeeds with zero moved, so TRUE alone does not mean that count
  // bytes came.
  return ::ReadFile(file, buffer, count, moved, overlapped);
}
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped) {
  return ::WriteFile(file, buffer, count, moved, overlapped);
}
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD from) {
  return ::SetFilePointerEx(file, to, at, from);
}
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) { return ::GetFileSizeEx(file, size); }
// Without the leading :: the name would find this wrapper itself and recurse without end.
BOOL FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }
BOOL CloseHandle(HANDLE file) { return ::CloseHandle(file); }
}  // namespace sys
