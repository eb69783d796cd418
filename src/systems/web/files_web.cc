// The file services' calls in a web page: the File System Access API over
// the directory the reader gave (page/magazine_files.js), every failure's
// error made a DOS code by error_codes_web. Each call awaits the browser; the
// run is suspended meanwhile (ASYNCIFY) and the page goes on.
//
// A file's writer is made at its first write: what it writes is seen in the
// file only when it is closed, and a file the run only reads is never
// rewritten.
#include "core/dos_codes.h"
#include "core/files.h"
#include "core/seams/file_system.h"
#include "systems/web/error_codes_web.h"
#include "systems/web/page_host_web.h"

namespace {

// The name of the last failure, as the browser gave it.
char ErrorName[64];

uint16_t Failure() {
  web_error_name(ErrorName, sizeof ErrorName);
  return DosCodeForDomError(ErrorName);
}

}  // namespace

uint16_t SystemOpen(const char* name, SystemFile& file) {
  const int id = web_open(name);
  if (id < 0) return Failure();
  file = id;
  return 0;
}

// The browser gives all it has of a range at once: fewer bytes are the end
// of the file. A write takes all or fails.
uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.at) + offset;
  const int id = static_cast<int>(file);
  const int n = direction == Direction::kRead ? web_read(id, bytes, count)
                                              : web_write(id, bytes, count);
  if (n < 0) return Failure();
  moved.bytes = static_cast<uint16_t>(n);
  moved.final = true;
  return 0;
}

// A position is only noted; the next transfer starts there.
uint16_t SystemSeek(SystemFile file, uint32_t position) {
  web_seek(static_cast<int>(file), position);
  return 0;
}

uint16_t SystemSize(SystemFile file, uint32_t& size) {
  const double length = web_size(static_cast<int>(file));
  if (length < 0) return Failure();
  size = length > double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(length);
  return 0;
}

// Nothing is in the file before its writer is closed, and the close is what
// puts it there: SystemClose does it.
uint16_t SystemFlush(SystemFile) { return 0; }

uint16_t SystemClose(SystemFile file, bool) {
  return web_close(static_cast<int>(file)) < 0 ? Failure() : 0;
}

bool SystemListDirectory(void (*each)(const char* name, void* context), void* context) {
  const int count = web_list_directory();
  if (count < 0) return false;
  char name[kFileNameMax + 1];
  for (int i = 0; i < count; ++i) {
    // A longer name cannot be one the program asks for.
    if (web_listed_name(i, name, sizeof name)) each(name, context);
  }
  return true;
}
