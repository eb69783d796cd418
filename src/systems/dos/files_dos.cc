// The file services' calls on DOS: handles (int 21h 3Dh, 42h, 3Fh, 40h, 68h,
// 3Eh), with transfers between the file and the copy buffer, which lies
// outside the program's segment. DOS's error codes are the run's codes as
// they come; a call that failed through the critical-error handler gives
// 150 + the device error number instead.
#include "core/dos_codes.h"
#include "core/seams/file_system.h"
#include "systems/dos/calls_dos.h"
#include "systems/dos/interrupts_dos.h"
#include "systems/dos/process_dos.h"

namespace {

constexpr uint8_t kOpenReadWrite = 0x02;
constexpr uint8_t kFromStart = 0;
constexpr uint8_t kFromHere = 1;
constexpr uint8_t kFromEnd = 2;

uint16_t Handle(SystemFile file) { return uint16_t(file); }

// The code of a call that failed, or 0: 150 + the device error when the
// critical-error handler saw one during it, else DOS's own error code.
uint16_t FailureCode(dos::Result result) {
  uint8_t deviceError;
  if (dos::TakeCriticalError(&deviceError)) return uint16_t(kDosCriticalBase + deviceError);
  return result.failed ? result.ax : 0;
}

}  // namespace

uint16_t SystemOpen(const char* name, SystemFile& file) {
  dos::ClearCriticalError();
  const dos::Result opened = dos::Open(name, kOpenReadWrite);
  if (const uint16_t code = FailureCode(opened); code != 0) return code;
  file = opened.ax;
  return 0;
}

// DOS moves all it will in one call: fewer bytes are the end of the file, or
// on a write DOS's way of saying the disk is full.
uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved) {
  dos::ClearCriticalError();
  const uint16_t function = direction == Direction::kRead ? dos::kReadFunction : dos::kWriteFunction;
  const dos::Result result = dos::TransferFar(function, Handle(file), uint16_t(buffer.at), offset, count);
  if (const uint16_t code = FailureCode(result); code != 0) return code;
  moved.bytes = result.ax;
  moved.final = true;
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  dos::ClearCriticalError();
  return FailureCode(dos::Seek(Handle(file), kFromStart, &position));
}

// The end's position, from a seek there and back.
uint16_t SystemSize(SystemFile file, uint32_t& size) {
  dos::ClearCriticalError();
  uint32_t here = 0;
  if (const uint16_t code = FailureCode(dos::Seek(Handle(file), kFromHere, &here))) return code;
  uint32_t end = 0;
  if (const uint16_t code = FailureCode(dos::Seek(Handle(file), kFromEnd, &end))) return code;
  if (const uint16_t code = FailureCode(dos::Seek(Handle(file), kFromStart, &here))) return code;
  size = end;
  return 0;
}

// A DOS before 3.3 does not know the commit call: nothing to commit then.
uint16_t SystemFlush(SystemFile file) {
  dos::ClearCriticalError();
  dos::Result committed = dos::Commit(Handle(file));
  if (committed.failed && committed.ax == kDosInvalidFunction) committed.failed = false;
  return FailureCode(committed);
}

uint16_t SystemClose(SystemFile file, bool) {
  dos::ClearCriticalError();
  return FailureCode(dos::Close(Handle(file)));
}

// DOS finds a name without regard to case by itself.
bool SystemListDirectory(void (*)(const char*, void*), void*) { return false; }

BlockBuffer CopyBuffer() { return BlockBuffer{DosCopyBufferSegment()}; }
