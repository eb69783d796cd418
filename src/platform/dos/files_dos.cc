// File services on DOS: handles (int 21h 3Dh, 42h, 3Fh, 40h, 68h, 3Eh), with
// transfers between the file and the copy buffer, which lies outside the
// program's segment. DOS's error codes are the run's codes as they come; a
// call that failed through the critical-error handler gives 150 + the
// device error number instead.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_interrupts.h"
#include "platform/dos/dos_process.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/io_status.h"

namespace {

constexpr uint8_t kOpenReadWrite = 0x02;
constexpr uint8_t kFromStart = 0;
constexpr uint8_t kFromHere = 1;
constexpr uint8_t kFromEnd = 2;
// What a DOS before 3.3 answers to the commit call: nothing to commit then.
constexpr uint16_t kDosInvalidFunction = 1;

uint16_t Handle(const FileVar& file) { return uint16_t(file.handle); }

// The code of a call that failed, or 0: 150 + the device error when the
// critical-error handler saw one during it, else DOS's own error code.
uint16_t FailureCode(dos::Result result) {
  uint8_t deviceError;
  if (dos::TakeCriticalError(&deviceError)) return uint16_t(kDosCriticalBase + deviceError);
  return result.failed ? result.ax : 0;
}

// True when the call failed; its code is then in the status.
bool Failed(dos::Result result) {
  const uint16_t code = FailureCode(result);
  if (code == 0) return false;
  SetIoStatus(code);
  return true;
}

bool RequireOpen(const FileVar& file) {
  if (file.open) return true;
  SetIoStatus(kDosFileNotOpen);
  return false;
}

}  // namespace

void ResetFile(FileVar& file) {
  if (file.open) CloseFile(file);
  dos::ClearCriticalError();
  const dos::Result opened = dos::Open(file.name, kOpenReadWrite);
  if (Failed(opened)) return;
  file.handle = opened.ax;
  file.open = true;
  file.recordSize = 1;
  file.written = false;
}

void SeekFile(FileVar& file, uint32_t position) {
  if (!RequireOpen(file)) return;
  dos::ClearCriticalError();
  Failed(dos::Seek(Handle(file), kFromStart, &position));
}

// The end's position, from a seek there and back.
uint32_t FileSize(FileVar& file) {
  if (!RequireOpen(file)) return 0;
  dos::ClearCriticalError();
  uint32_t here = 0;
  if (Failed(dos::Seek(Handle(file), kFromHere, &here))) return 0;
  uint32_t end = 0;
  if (Failed(dos::Seek(Handle(file), kFromEnd, &end))) return 0;
  if (Failed(dos::Seek(Handle(file), kFromStart, &here))) return 0;
  return end;
}

BlockBuffer CopyBuffer() { return BlockBuffer{DosCopyBufferSegment()}; }

uint16_t BlockRead(FileVar& file, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  if (count == 0) return 0;
  dos::ClearCriticalError();
  const dos::Result read = dos::ReadFar(Handle(file), uint16_t(buffer.at), count);
  if (Failed(read)) return 0;
  return read.ax;
}

// Never with a count of 0: DOS takes that as "cut the file here".
uint16_t BlockWrite(FileVar& file, BlockBuffer buffer, uint16_t count) {
  if (!RequireOpen(file)) return 0;
  if (count == 0) return 0;
  dos::ClearCriticalError();
  const dos::Result written = dos::WriteFar(Handle(file), uint16_t(buffer.at), count);
  if (Failed(written)) return 0;
  file.written = true;
  // Fewer bytes taken than given is DOS's way of saying the disk is full.
  if (written.ax < count) SetIoStatus(kDosDiskWriteError);
  return written.ax;
}

void CloseFile(FileVar& file) {
  if (!RequireOpen(file)) return;
  uint16_t code = 0;
  if (file.written) {
    dos::ClearCriticalError();
    dos::Result committed = dos::Commit(Handle(file));
    if (committed.failed && committed.ax == kDosInvalidFunction) committed.failed = false;
    code = FailureCode(committed);
  }
  dos::ClearCriticalError();
  const uint16_t closeCode = FailureCode(dos::Close(Handle(file)));
  if (code == 0) code = closeCode;
  file.open = false;
  file.handle = -1;
  if (code != 0) SetIoStatus(code);
}
