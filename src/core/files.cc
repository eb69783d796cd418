// The file services over one system's calls (file_system.h): the same
// bookkeeping, checks and transfer loops on every system.
#include "core/files.h"

#include "core/dos_codes.h"
#include "core/io_status.h"
#include "core/seams/file_system.h"

namespace {

constexpr SystemFile kNoHandle = -1;

bool RequireOpen(const FileVar& file) {
  if (file.open) return true;
  SetIoStatus(kDosFileNotOpen);
  return false;
}

// Names are compared as DOS compares them: ASCII letters without regard to
// case, every other byte as it is.
char Folded(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && Folded(*a) == Folded(*b); ++a, ++b) {
  }
  return Folded(*a) == Folded(*b);
}

bool Same(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

bool BeforeInByteOrder(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

bool HasDirectory(const char* name) {
  for (; *name != '\0'; ++name) {
    if (*name == '/' || *name == '\\') return true;
  }
  return false;
}

struct NameSearch {
  const char* wanted;
  char* found;
  bool any = false;
  bool exact = false;
};

void Consider(const char* name, void* context) {
  NameSearch& search = *static_cast<NameSearch*>(context);
  if (search.exact || !SameIgnoringCase(name, search.wanted)) return;
  // The exact name after all (it came back since the open): no twin stands
  // in for it.
  if (Same(name, search.wanted)) {
    search.exact = true;
    return;
  }
  if (search.any && !BeforeInByteOrder(name, search.found)) return;
  size_t i = 0;
  for (; i < kFileNameMax && name[i] != '\0'; ++i) search.found[i] = name[i];
  search.found[i] = '\0';
  search.any = true;
}

// DOS names know no case, and copies of the magazine often come in lower or
// mixed case: when the exact name is not there, take the one name of the
// current directory that matches it without regard to case (the first in
// byte order, if there are several).
bool FindNameIgnoringCase(const char* name, char (&found)[kFileNameMax + 1]) {
  if (HasDirectory(name)) return false;
  NameSearch search{name, found};
  if (!SystemListDirectory(Consider, &search)) return false;
  return search.any && !search.exact;
}

uint16_t Transfer(FileVar& file, Direction direction, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  uint16_t done = 0;
  while (done < count) {
    Moved moved;
    const uint16_t code =
        SystemTransfer(file.handle, direction, buffer, done, uint16_t(count - done), moved);
    if (code != 0) {
      SetIoStatus(code);
      break;
    }
    done = uint16_t(done + moved.bytes);
    if (direction == Direction::kWrite && moved.bytes != 0) file.written = true;
    if (moved.bytes == 0 || moved.final) {
      // A write the disk took no more of: it is full. A read that ended
      // early is the end of the file, for the caller to judge.
      if (direction == Direction::kWrite && done < count) SetIoStatus(kDosDiskWriteError);
      break;
    }
  }
  return done;
}

}  // namespace

void AssignFile(FileVar& file, const char* name) {
  file = FileVar{};
  size_t i = 0;
  for (; i < kFileNameMax && name[i] != '\0'; ++i) file.name[i] = name[i];
  file.name[i] = '\0';
  file.handle = kNoHandle;
}

void ResetFile(FileVar& file) {
  if (file.open) CloseFile(file);
  SystemFile handle = kNoHandle;
  uint16_t code = SystemOpen(file.name, handle);
  char other[kFileNameMax + 1];
  if (code == kDosFileNotFound && FindNameIgnoringCase(file.name, other)) {
    code = SystemOpen(other, handle);
  }
  if (code != 0) return SetIoStatus(code);
  file.handle = handle;
  file.open = true;
  file.recordSize = 1;
  file.written = false;
}

void SeekFile(FileVar& file, uint32_t position) {
  if (!RequireOpen(file)) return;
  if (const uint16_t code = SystemSeek(file.handle, position); code != 0) SetIoStatus(code);
}

uint32_t FileSize(FileVar& file) {
  if (!RequireOpen(file)) return 0;
  uint32_t size = 0;
  if (const uint16_t code = SystemSize(file.handle, size); code != 0) {
    SetIoStatus(code);
    return 0;
  }
  return size;
}

uint16_t BlockRead(FileVar& file, BlockBuffer buffer, uint16_t count) {
  return Transfer(file, Direction::kRead, buffer, count);
}

uint16_t BlockWrite(FileVar& file, BlockBuffer buffer, uint16_t count) {
  return Transfer(file, Direction::kWrite, buffer, count);
}

void CloseFile(FileVar& file) {
  if (!RequireOpen(file)) return;
  uint16_t code = file.written ? SystemFlush(file.handle) : 0;
  const uint16_t closed = SystemClose(file.handle, file.written);
  if (code == 0) code = closed;
  file.open = false;
  file.handle = kNoHandle;
  if (code != 0) SetIoStatus(code);
}
