#include "systems/dos/interrupts_dos.h"

#include "systems/dos/calls_dos.h"

// Named by the handlers below, which run with DS unknown and so reach them
// through CS (a .COM: CS is the program's segment).
extern "C" {
volatile uint8_t DosBreakNoted = 0;
volatile uint8_t DosCriticalNoted = 0;
volatile uint8_t DosCriticalCode = 0;
void DosBreakHandler();
void DosCriticalHandler();
}

// Real-mode handlers, 16-bit code returning with a 16-bit IRET.
//  - int 1Bh (called by the BIOS keyboard handler) notes the break; not
//    chaining to the old handler keeps DOS from turning it into a Ctrl-C.
//  - int 24h: DI's low byte is the device error; AL = 3 answers "fail", so
//    the int 21h call returns with carry (DOS 3.1 and later). Where DOS
//    does not allow "fail" it would take it as "abort" and end the program
//    behind the run's back: "ignore" is answered then, and the error noted
//    all the same.
asm(R"(
    .text
    .code16
    .globl DosBreakHandler
DosBreakHandler:
    movb $1, %cs:DosBreakNoted
    iretw

    .globl DosCriticalHandler
DosCriticalHandler:
    pushw %ax
    movw %di, %ax
    movb %al, %cs:DosCriticalCode
    movb $1, %cs:DosCriticalNoted
    popw %ax
    testb $0x08, %ah              # "fail" allowed?
    jnz 1f
    testb $0x20, %ah              # else "ignore", so that DOS does not abort
    jz 1f
    movb $0, %al
    iretw
1:  movb $3, %al
    iretw
    .code16gcc
)");

namespace dos {
namespace {

struct SavedVector {
  uint8_t number;
  Vector original;
};

constexpr int kVectorsMax = 8;
SavedVector Saved[kVectorsMax];
int SavedCount = 0;

}  // namespace

void HookVector(uint8_t number, void (*handler)()) {
  bool seen = false;
  for (int i = 0; i < SavedCount; ++i) seen = seen || Saved[i].number == number;
  if (!seen && SavedCount < kVectorsMax) {
    Saved[SavedCount++] = SavedVector{number, GetVector(number)};
  }
  SetVector(number, Vector{CodeSegment(), uint16_t(reinterpret_cast<uintptr_t>(handler))});
}

void RestoreVectors() {
  while (SavedCount > 0) {
    --SavedCount;
    SetVector(Saved[SavedCount].number, Saved[SavedCount].original);
  }
}

void HookBreak() { HookVector(0x1B, DosBreakHandler); }

bool TakeBreak() {
  const bool noted = DosBreakNoted != 0;
  DosBreakNoted = 0;
  return noted;
}

void HookCriticalError() { HookVector(0x24, DosCriticalHandler); }

void ClearCriticalError() { DosCriticalNoted = 0; }

bool TakeCriticalError(uint8_t* deviceError) {
  if (DosCriticalNoted == 0) return false;
  DosCriticalNoted = 0;
  *deviceError = DosCriticalCode;
  return true;
}

}  // namespace dos
