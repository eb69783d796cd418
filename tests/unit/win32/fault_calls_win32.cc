// The calls of system_calls_win32.h in quorva8-fix-faults.exe, the fixer's
// Windows test build with which the wine suite makes a file fault of the
// vocabulary (tests/e2e/wine/wine_session.cc): each is the real call, but
// the one the environment's QUORVA8_FAULT names,
//
//   CALL NAME N ERROR
//
// the N-th call of CALL (CreateFileW, ReadFile, WriteFile, SetFilePointerEx,
// GetFileSizeEx, FlushFileBuffers, CloseHandle) on the file the program
// opened as NAME, which fails with the Windows error ERROR (a number), or,
// with "nothing", moves no byte and succeeds (a read, a write). That the
// call came and got its fault is written into the file QUORVA8_FAULT_LOG
// names, for the suite to read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "systems/win32/system_calls_win32.h"

namespace {

struct Fault {
  bool set = false;
  std::string call;
  std::string file;
  int nth = 0;
  bool nothing = false;  // moves nothing instead of failing
  DWORD error = 0;
};

std::string Environment(const char* name) {
  char text[512];
  const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
  return n == 0 || n >= sizeof text ? "" : std::string(text, n);
}

const Fault& TheFault() {
  static const Fault fault = [] {
    Fault f;
    char call[64], file[64], error[32];
    const std::string text = Environment("QUORVA8_FAULT");
    if (std::sscanf(text.c_str(), "%63s %63s %d %31s", call, file, &f.nth, error) != 4) return f;
    f.set = true;
    f.call = call;
    f.file = file;
    f.nothing = std::strcmp(error, "nothing") == 0;
    if (!f.nothing) f.error = static_cast<DWORD>(std::strtoul(error, nullptr, 10));
    return f;
  }();
  return fault;
}

std::map<HANDLE, std::string> Names;  // each file open, by the name it was opened as
std::map<std::string, int> Calls;     // "CALL NAME": the calls so far

// The fault's coming, told to the suite.
void NoteMade() {
  const std::string log = Environment("QUORVA8_FAULT_LOG");
  if (log.empty()) return;
  const HANDLE h = ::CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, "made\n", 5, &written, nullptr);
  ::CloseHandle(h);
}

// Whether this call is the fault's, each call counted on its file.
bool IsTheFault(const char* call, const std::string& file) {
  const Fault& f = TheFault();
  if (!f.set || file.empty()) return false;
  const int nth = ++Calls[std::string(call) + " " + file];
  if (f.call != call || f.file != file || f.nth != nth) return false;
  NoteMade();
  return true;
}

std::string NameOf(HANDLE file) {
  const auto at = Names.find(file);
  return at == Names.end() ? "" : at->second;
}

// The fault's answer: the error, or a transfer that moved nothing.
BOOL Faulted(LPDWORD moved) {
  if (TheFault().nothing && moved != nullptr) {
    *moved = 0;
    return TRUE;
  }
  SetLastError(TheFault().error);
  return FALSE;
}

}  // namespace

namespace sys {

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  std::string file;
  for (const wchar_t* c = name; *c != 0; ++c) file += static_cast<char>(*c);
  if (IsTheFault("CreateFileW", file)) {
    SetLastError(TheFault().error);
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE h = ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
  if (h != INVALID_HANDLE_VALUE) Names[h] = file;
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped) {
  if (IsTheFault("ReadFile", NameOf(file))) return Faulted(moved);
  return ::ReadFile(file, buffer, count, moved, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped) {
  if (IsTheFault("WriteFile", NameOf(file))) return Faulted(moved);
  return ::WriteFile(file, buffer, count, moved, overlapped);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD from) {
  if (IsTheFault("SetFilePointerEx", NameOf(file))) return Faulted(nullptr);
  return ::SetFilePointerEx(file, to, at, from);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (IsTheFault("GetFileSizeEx", NameOf(file))) return Faulted(nullptr);
  return ::GetFileSizeEx(file, size);
}

BOOL FlushFileBuffers(HANDLE file) {
  if (IsTheFault("FlushFileBuffers", NameOf(file))) return Faulted(nullptr);
  return ::FlushFileBuffers(file);
}

// The handle is let go whatever the answer, as a failed close lets it go.
BOOL CloseHandle(HANDLE file) {
  const std::string name = NameOf(file);
  Names.erase(file);
  const BOOL closed = ::CloseHandle(file);
  if (IsTheFault("CloseHandle", name)) return Faulted(nullptr);
  return closed;
}

}  // namespace sys
