#include "fixer/patch_block.h"

#include "core/dos_codes.h"
#include "core/io_status.h"
#include "report_locations.h"

FileVar PatchSource;
FileVar PatchTarget;

void PatchBlock(uint32_t position, uint16_t length) {
  SeekFile(PatchTarget, position);
  CheckIoStatus(kAtSeekTarget);
  const BlockBuffer buffer = CopyBuffer();
  uint16_t remaining = length;
  do {
    const uint16_t chunk = remaining < CopyChunkMax ? remaining : CopyChunkMax;
    remaining = static_cast<uint16_t>(remaining - chunk);
    // A short read means FIXING.DAT ended early (it shrank since the run
    // checked it): never write bytes that did not come from it.
    if (BlockRead(PatchSource, buffer, chunk) != chunk) {
      SetIoStatus(kDosDiskReadError);
    }
    CheckIoStatus(kAtReadSource);
    BlockWrite(PatchTarget, buffer, chunk);
    CheckIoStatus(kAtWriteTarget);
  } while (remaining != 0);
}
