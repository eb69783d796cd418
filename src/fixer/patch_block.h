// The fix itself: which byte ranges of the magazine's files are rewritten,
// and the copy of one block from the patch data file into a target.
#pragma once

#include <stdint.h>

#include "core/files.h"

constexpr char kInfoFileName[] = "DIR8.DAT";
constexpr char kProgramFileName[] = "QUORVA8.EXE";
constexpr char kPatchFileName[] = "FIXING.DAT";

struct PatchRow {
  const char* target;
  uint32_t position;
  uint16_t length;
};

// Applied once each, in this order: the blocks lie back to back in
// FIXING.DAT after its header, with nothing between them.
constexpr PatchRow PatchTable[] = {
    {kInfoFileName, 778849, 62424},
    {kInfoFileName, 841273, 44636},
    {kInfoFileName, 900655, 768},
    {kProgramFileName, 0, 27910},
};
// The rows for DIR8.DAT come first, those for QUORVA8.EXE after them.
constexpr int kInfoFileRows = [] {
  int rows = 0;
  for (const PatchRow& row : PatchTable) rows += row.target == kInfoFileName;
  return rows;
}();

constexpr int kPatchRows = sizeof PatchTable / sizeof PatchTable[0];

constexpr uint32_t PatchHeaderSize = 21;
constexpr uint16_t CopyChunkMax = 63001;
static_assert(CopyChunkMax <= kBlockBufferSize, "a chunk fills at most the copy buffer");

// The size FIXING.DAT must have for every block to be there.
constexpr uint32_t kPatchDataEnd = [] {
  uint32_t end = PatchHeaderSize;
  for (const PatchRow& row : PatchTable) end += row.length;
  return end;
}();

// The run's two files: the patch data and the target being patched.
extern FileVar PatchSource;
extern FileVar PatchTarget;

// Copies `length` bytes from PatchSource's current position into PatchTarget
// at `position`. A failure ends the run.
void PatchBlock(uint32_t position, uint16_t length);
