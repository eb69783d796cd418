// What each system provides under the file services (files.cc): one call of
// the system each, returning 0 or the DOS code of its failure. The
// bookkeeping of the file variables, the checks, the transfer loops and the
// look-up of a name without regard to case are the same on every system and
// live in files.cc.
#pragma once

#include <stdint.h>

#include "core/seams/copy_buffer.h"

using SystemFile = intptr_t;

// Opens the existing file `name` in the current directory for reading and
// writing at position 0, never creating or truncating it. A name that is not
// a regular file is refused with 5, and so is a link that leads out of the
// current directory; a name that is not there gives 2.
uint16_t SystemOpen(const char* name, SystemFile& file);

enum class Direction : uint8_t { kRead, kWrite };

struct Moved {
  uint16_t bytes = 0;
  // The system moved all it ever will in this call: fewer bytes than asked
  // are the end of the file or a full disk, and asking again would not help.
  bool final = false;
};

// One transfer of up to `count` bytes between the file's position and the
// copy buffer from `offset` on.
uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved);

uint16_t SystemSeek(SystemFile file, uint32_t position);
uint16_t SystemSize(SystemFile file, uint32_t& size);
// Makes what was written stable on the disk.
uint16_t SystemFlush(SystemFile file);
// The handle is released whatever the result.
uint16_t SystemClose(SystemFile file, bool written);

// Calls `each` with every name in the current directory and returns true;
// false where the system cannot list it, or finds names without regard to
// case by itself and needs no listing.
bool SystemListDirectory(void (*each)(const char* name, void* context), void* context);
