#include "fixer/run_fixer.h"

#include "core/console.h"
#include "core/dos_codes.h"
#include "core/files.h"
#include "core/io_status.h"
#include "core/write_statement.h"
#include "fixer/patch_block.h"
#include "report_locations.h"
#include "screen/title_banner.h"

namespace {

constexpr char kTitle[] = "Quorvane Magazine Issue 8 Fixer - [QRV-VLK / October 1994]";
// Exactly one screen row: the wrap, not a line end, carries on to "eight.".
constexpr char kNoticeFirst[] =
    "This little code has to be ran into the directory containing your Quorvane Issue";
constexpr char kNoticeSecond[] =
    "eight. It'll fix the bug in the GUS-Support and a few other here and there...";
constexpr char kGreeting[] =
    "                                       Happy Reading... [Quorvane-Velkran]";
constexpr char kAllDone[] = "All Done !";
constexpr char kWrongDirectory[] = "\a" "It seems you are not in the good directory...";

// Nothing of the magazine is touched unless every block is there to copy.
void RequireWholePatchData() {
  const uint32_t size = FileSize(PatchSource);
  CheckIoStatus(kAtPatchSize);
  if (size < kPatchDataEnd) SetIoStatus(kDosDiskReadError);
  CheckIoStatus(kAtPatchSize);
}

void ApplyPatch() {
  RequireWholePatchData();
  for (int row = 0; row < kInfoFileRows; ++row) {
    PatchBlock(PatchTable[row].position, PatchTable[row].length);
  }
  CloseFile(PatchTarget);
  CheckIoStatus(kAtCloseInfo);

  AssignFile(PatchTarget, kProgramFileName);
  ResetFile(PatchTarget);
  CheckIoStatus(kAtOpenProgram);
  for (int row = kInfoFileRows; row < kPatchRows; ++row) {
    PatchBlock(PatchTable[row].position, PatchTable[row].length);
  }
  CloseFile(PatchTarget);
  CheckIoStatus(kAtCloseProgram);

  WriteLine(kAllDone);
  CheckIoStatus(kAtAllDone);
}

}  // namespace

void RunFixer() {
  ClearScreen();
  ShowTitle(kTitle);

  WriteText(kLineEnd);
  CheckIoStatus(kAtNoticeGap);
  WriteText(kNoticeFirst);
  CheckIoStatus(kAtNoticeFirst);
  WriteLine(kNoticeSecond);
  CheckIoStatus(kAtNoticeSecond);
  WriteText(kLineEnd);
  CheckIoStatus(kAtNoticeEnd);
  WriteLine(kGreeting);
  CheckIoStatus(kAtGreeting);
  WriteText(kLineEnd);
  CheckIoStatus(kAtGreetingEnd);

  AssignFile(PatchSource, kPatchFileName);
  ResetFile(PatchSource);
  CheckIoStatus(kAtOpenPatch);
  SeekFile(PatchSource, PatchHeaderSize);
  CheckIoStatus(kAtSeekPatch);

  // Whether DIR8.DAT opens is the test that we stand in the magazine's
  // directory; whatever the reason it does not, the run changes nothing.
  AssignFile(PatchTarget, kInfoFileName);
  ResetFile(PatchTarget);
  if (TakeIoStatus() != 0) {
    WriteLine(kWrongDirectory);
    CheckIoStatus(kAtWrongDirectory);
  } else {
    ApplyPatch();
  }

  CloseFile(PatchSource);
  CheckIoStatus(kAtClosePatch);
  WriteText(kLineEnd);
  CheckIoStatus(kAtLastLine);
}
