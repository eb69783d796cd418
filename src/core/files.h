// File services: untyped files of record size 1, opened for reading and
// writing, never created or truncated. Every failure goes to the status
// (io_status.h); nothing here returns an error.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/seams/copy_buffer.h"

constexpr size_t kFileNameMax = 79;

struct FileVar {
  char name[kFileNameMax + 1];
  bool open;
  uint16_t recordSize;
  intptr_t handle;  // the system's handle while open
  bool written;     // written since open: flushed to stable storage at close
};

// Binds a name (cut at kFileNameMax) and leaves the variable closed. Never
// touches the disk.
void AssignFile(FileVar& file, const char* name);

// Opens the existing regular file for reading and writing at position 0. A
// directory, a pipe or a device fails with access denied, without waiting.
void ResetFile(FileVar& file);

// Moves to an absolute byte position; beyond the end is allowed.
void SeekFile(FileVar& file, uint32_t position);

// The file's length in bytes, 0 after a failure.
uint32_t FileSize(FileVar& file);

// Move up to `count` bytes between the file and the start of `buffer` and
// return how many moved. A short read at the end of the file is not a
// failure; a write that cannot be completed is. A count of 0 transfers
// nothing and does not reach the system.
uint16_t BlockRead(FileVar& file, BlockBuffer buffer, uint16_t count);
uint16_t BlockWrite(FileVar& file, BlockBuffer buffer, uint16_t count);

// Flushes a written file to stable storage, then closes it. The variable is
// closed afterwards even when the system reports a failure.
void CloseFile(FileVar& file);
