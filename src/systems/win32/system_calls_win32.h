// The Windows calls the file services make on the magazine's files,
// declared on their own so that a test build can link its own definitions
// in place of system_calls_win32.cc (to fail the n-th call on a file with a
// Windows error, as the wine suite does) without any seam in the program
// itself: POSIX's system_calls_posix.h, for Windows.
#pragma once

#include <windows.h>

namespace sys {
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD from);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE file);
}  // namespace sys
