#include "core/seams/copy_buffer.h"

namespace {
// Allocated with the program: a run never waits for memory or runs short.
uint8_t RunCopyBuffer[kBlockBufferSize];
}  // namespace

BlockBuffer CopyBuffer() { return BlockBuffer{reinterpret_cast<uintptr_t>(RunCopyBuffer)}; }
