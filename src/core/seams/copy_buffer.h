// What each system provides for the block copies: the run's one copy buffer,
// kBlockBufferSize bytes, kept by the system for the whole run. On DOS it
// does not fit in the program's own 64 KiB, so it is an address of the
// system's, not a pointer.
#pragma once

#include <stdint.h>

constexpr uint16_t kBlockBufferSize = 63001;
struct BlockBuffer {
  uintptr_t at;  // an address; on DOS the segment of the memory DOS gave
};
BlockBuffer CopyBuffer();
