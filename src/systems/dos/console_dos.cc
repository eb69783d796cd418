// The console on DOS: the text screen's own memory, written directly, and the
// hardware cursor through the BIOS. Only the cells that differ from what the
// screen shows are written. Ctrl-Break comes through the BIOS's int 1Bh.
#include "core/seams/console_backend.h"
#include "systems/dos/calls_dos.h"
#include "systems/dos/interrupts_dos.h"

namespace {

// The BIOS data area.
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kBiosColumns = 0x004A;     // word
constexpr uint16_t kBiosPageStart = 0x004E;   // word: the active page's offset
constexpr uint16_t kBiosCursors = 0x0050;     // a word per page: column, row
constexpr uint16_t kBiosLastRow = 0x0084;     // byte: rows - 1 (EGA and later)
constexpr int kRowsWithoutEga = 25;           // where that byte stays 0

constexpr uint8_t kLastColourTextMode = 3;  // modes 0-3: 40 or 80 columns
constexpr uint8_t kMonoTextMode = 7;
constexpr uint8_t kFallbackMode = 3;  // 80 x 25 colour text
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;

uint16_t VideoSegment = kColourTextSegment;
uint16_t PageStart = 0;
uint16_t VideoCols = 0;  // the row stride in video memory
uint8_t Page = 0;

// What the text screen's memory holds, cell by cell as the model numbers
// them. Video memory is slow to read (under DOSBox a read costs microseconds,
// and a statement compared the whole screen): it is read once at the start,
// and during the run nothing but this program writes it.
Cell Shown[kScreenColsMax * kScreenRowsMax];

// Most statements change a few cells: the span to look at is found with one
// string instruction from each end, comparing two cells at a time (under an
// emulator far cheaper than a loop over every cell). Both return `count` or
// -1 when nothing differs.
int FirstDifferent(const Cell* model, const Cell* shown, int count) {
  uint32_t pairs = uint32_t(count / 2);
  const Cell* a = model;
  const Cell* b = shown;
  bool equal = true;
  if (pairs != 0) {
    asm volatile("repe cmpsl" : "=@cce"(equal), "+S"(a), "+D"(b), "+c"(pairs) : : "memory");
  }
  if (equal) return count % 2 != 0 && model[count - 1] != shown[count - 1] ? count - 1 : count;
  const int cell = int(a - model) - 2;  // the pair that differs
  return model[cell] != shown[cell] ? cell : cell + 1;
}
int LastDifferent(const Cell* model, const Cell* shown, int count) {
  if (count % 2 != 0 && model[count - 1] != shown[count - 1]) return count - 1;
  uint32_t pairs = uint32_t(count / 2);
  if (pairs == 0) return -1;
  const Cell* a = model + 2 * (pairs - 1);
  const Cell* b = shown + 2 * (pairs - 1);
  bool equal;
  asm volatile("std\n\trepe cmpsl\n\tcld"
               : "=@cce"(equal), "+S"(a), "+D"(b), "+c"(pairs)
               :
               : "memory");
  if (equal) return -1;
  const int cell = int(a - model) + 2;  // the pair that differs
  return model[cell + 1] != shown[cell + 1] ? cell + 1 : cell;
}

bool IsTextMode(uint8_t mode) { return mode <= kLastColourTextMode || mode == kMonoTextMode; }

uint16_t CellOffset(int col, int row) {
  return uint16_t(PageStart + ((row - 1) * VideoCols + (col - 1)) * 2);
}

}  // namespace

void BackendStart(TextScreen& screen) {
  dos::VideoState video = dos::GetVideoState();
  if (!IsTextMode(video.mode)) {
    dos::SetVideoMode(kFallbackMode);
    video = dos::GetVideoState();
  }
  VideoSegment = video.mode == kMonoTextMode ? kMonoTextSegment : kColourTextSegment;
  Page = video.page;
  PageStart = dos::FarReadWord(kBiosData, kBiosPageStart);
  VideoCols = dos::FarReadWord(kBiosData, kBiosColumns);
  const uint8_t lastRow = dos::FarReadByte(kBiosData, kBiosLastRow);
  const int rows = lastRow == 0 ? kRowsWithoutEga : lastRow + 1;

  // The start attribute is that of the cell under the cursor, blink cleared.
  const uint16_t cursor = dos::FarReadWord(kBiosData, uint16_t(kBiosCursors + 2 * Page));
  const int cursorCol = (cursor & 0xFF) + 1;
  const int cursorRow = (cursor >> 8) + 1;
  uint8_t attr = kDefaultStartAttr;
  if (cursorCol <= VideoCols && cursorRow <= rows) {
    attr = uint8_t(dos::FarReadWord(VideoSegment, CellOffset(cursorCol, cursorRow)) >> 8);
    attr = uint8_t(attr & ~kBlinkBit);
  }
  screen.Reset(VideoCols, rows, attr);

  dos::SetFs(VideoSegment);
  if (VideoCols == screen.cols) {  // one copy of the whole page
    uint32_t from = CellOffset(1, 1);
    Cell* to = Shown;
    uint32_t words = uint32_t(screen.CellCount());
    asm volatile("rep movsw %%fs:(%%esi), %%es:(%%edi)"
                 : "+S"(from), "+D"(to), "+c"(words)
                 :
                 : "memory");
  } else {  // wider than the model can hold: the model's part of each row
    for (int row = 1; row <= screen.rows; ++row) {
      for (int col = 1; col <= screen.cols; ++col) {
        const uint16_t word = dos::FsReadWord(CellOffset(col, row));
        Shown[(row - 1) * screen.cols + (col - 1)] = Cell{uint8_t(word), uint8_t(word >> 8)};
      }
    }
  }
  dos::HookBreak();
}

void BackendPresent(TextScreen& screen) {
  const uint32_t bells = screen.TakeEvents().bells;
  const int count = screen.CellCount();
  const int first = FirstDifferent(screen.cells, Shown, count);
  const int last = first == count ? -1 : LastDifferent(screen.cells, Shown, count);
  dos::SetFs(VideoSegment);
  for (int i = first; i <= last; ++i) {
    const Cell cell = screen.cells[i];
    if (cell == Shown[i]) continue;
    dos::FsWriteWord(CellOffset(i % screen.cols + 1, i / screen.cols + 1),
                     uint16_t(cell.ch | cell.attr << 8));
    Shown[i] = cell;
  }
  dos::SetCursor(Page, uint8_t(screen.cursorRow - 1), uint8_t(screen.cursorCol - 1));
  for (uint32_t i = 0; i < bells; ++i) dos::Bell(Page);
}

bool BackendTakeBreak() { return dos::TakeBreak(); }

void BackendDiscardTypeAhead() {
  while (dos::KeyWaiting()) dos::TakeKey();
}

// The end of the console is the end of the run on every way out, and the
// failure report must find the system's own handlers back: put back every
// vector the run set, not only the break's.
void BackendEnd(TextScreen& screen) {
  BackendPresent(screen);
  dos::RestoreVectors();
}
