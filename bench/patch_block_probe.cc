// Runs PatchBlock alone, for the benchmark: copies LENGTH bytes from byte 21
// of ./source.bin to the start of ./target.bin.
//   patch-block-probe LENGTH
#include <cstdlib>

#include "core/io_status.h"
#include "fixer/patch_block.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long length = std::strtol(argv[1], nullptr, 10);
  if (length < 0 || length > 65535) return 2;
  constexpr CodeLocation kAtProbe{0xFFFF, 0x0000};
  AssignFile(PatchSource, "source.bin");
  ResetFile(PatchSource);
  CheckIoStatus(kAtProbe);
  SeekFile(PatchSource, PatchHeaderSize);
  CheckIoStatus(kAtProbe);
  AssignFile(PatchTarget, "target.bin");
  ResetFile(PatchTarget);
  CheckIoStatus(kAtProbe);
  PatchBlock(0, static_cast<uint16_t>(length));
  CloseFile(PatchTarget);
  CheckIoStatus(kAtProbe);
  CloseFile(PatchSource);
  CheckIoStatus(kAtProbe);
  return 0;
}
