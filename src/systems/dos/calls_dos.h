// The DOS (int 21h) and BIOS (int 10h, int 16h) calls a DOS program of this
// project makes, and far memory access. Code is 16-bit real mode built by
// g++ -m16: the program's segment is CS = DS = ES = SS. g++ assumes ES = DS,
// so ES is only ever changed inside one asm statement and put back there;
// far memory is reached through FS, which g++ never uses.
#pragma once

#include <stdint.h>

namespace dos {

// A DOS call that can fail returns its AX and the carry flag.
struct Result {
  uint16_t ax;
  bool failed;  // carry set: ax is DOS's error code
};

// The real-mode address of an interrupt handler.
struct Vector {
  uint16_t segment;
  uint16_t offset;
};

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// --- far memory -----------------------------------------------------------

inline void SetFs(uint16_t segment) {
  asm volatile("movw %w0, %%fs" : : "r"(segment));
}
inline uint16_t FsReadWord(uint16_t offset) {
  uint16_t value;
  asm volatile("movw %%fs:(%1), %0" : "=r"(value) : "r"(uint32_t{offset}));
  return value;
}
inline uint8_t FsReadByte(uint16_t offset) {
  uint8_t value;
  asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(uint32_t{offset}));
  return value;
}
inline void FsWriteWord(uint16_t offset, uint16_t value) {
  asm volatile("movw %w1, %%fs:(%0)" : : "r"(uint32_t{offset}), "r"(value));
}
inline uint16_t FarReadWord(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  return FsReadWord(offset);
}
inline uint8_t FarReadByte(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  return FsReadByte(offset);
}

// --- int 21h ---------------------------------------------------------------

[[noreturn]] inline void Exit(uint8_t code) {  // 4Ch
  asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)));
  __builtin_unreachable();
}

inline void PutChar(uint8_t ch) {  // 02h: standard output, redirectable
  asm volatile("int $0x21" : : "a"(uint16_t(0x0200)), "d"(uint16_t{ch}) : "cc", "memory");
}

inline Vector GetVector(uint8_t number) {  // 35h: ES:BX
  uint16_t segment, offset;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %w1\n\t"
      "popw %%es"
      : "=b"(offset), "=c"(segment)
      : "a"(uint16_t(0x3500 | number))
      : "cc");
  return {segment, offset};
}

inline void SetVector(uint8_t number, Vector handler) {  // 25h: DS:DX
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w1, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : : "a"(uint16_t(0x2500 | number)), "b"(handler.segment), "d"(handler.offset)
      : "cc", "memory");
}

// 48h: a block of `paragraphs`; ax is its segment.
inline Result Allocate(uint16_t paragraphs) {
  uint16_t ax = 0x4800;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(paragraphs) : : "memory");
  return {ax, failed};
}

// 3Dh: open an existing file; ax is the handle.
inline Result Open(const char* name, uint8_t mode) {
  uint16_t ax = uint16_t(0x3D00 | mode);
  bool failed;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(failed)
               : "d"(uint16_t(reinterpret_cast<uintptr_t>(name)))
               : "memory");
  return {ax, failed};
}

// 42h: move the file pointer (method 0 from the start, 1 from here, 2 from
// the end); the new position comes back in *position.
inline Result Seek(uint16_t handle, uint8_t method, uint32_t* position) {
  uint16_t ax = uint16_t(0x4200 | method);
  uint16_t cx = uint16_t(*position >> 16);  // CX:DX in, DX:AX out
  uint16_t dx = uint16_t(*position);
  bool failed;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(failed), "+c"(cx), "+d"(dx)
               : "b"(handle)
               : "memory");
  if (!failed) *position = uint32_t{ax} | uint32_t{dx} << 16;
  return {ax, failed};
}

// 3Fh / 40h: move `count` bytes between the file and segment:offset; ax is
// the count moved. DS is the buffer's segment during the call only.
[[gnu::always_inline]] inline Result TransferFar(uint16_t function, uint16_t handle, uint16_t segment,
                                                 uint16_t offset, uint16_t count) {
  uint16_t ax = function;
  bool failed;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w4, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(ax), "=@ccc"(failed)
      : "b"(handle), "c"(count), "S"(segment), "d"(offset)
      : "memory");
  return {ax, failed};
}
constexpr uint16_t kReadFunction = 0x3F00;
constexpr uint16_t kWriteFunction = 0x4000;

// 4400h: the handle's device information word; fails with 6 on a handle
// that is not open.
inline Result DeviceInfo(uint16_t handle) {
  uint16_t ax = 0x4400;
  bool failed;
  uint16_t dx;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "=d"(dx) : "b"(handle));
  return {failed ? ax : dx, failed};
}

inline Result Commit(uint16_t handle) {  // 68h: flush to the disk
  uint16_t ax = 0x6800;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
  return {ax, failed};
}

inline Result Close(uint16_t handle) {  // 3Eh
  uint16_t ax = 0x3E00;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
  return {ax, failed};
}

// --- BIOS ------------------------------------------------------------------
// Some BIOSes do not keep BP, SI and DI across int 10h.

struct VideoState {
  uint8_t mode;  // without bit 7 (the "keep video memory" flag)
  uint8_t page;
};

inline VideoState GetVideoState() {  // int 10h AH=0Fh
  uint16_t ax = 0x0F00, bx;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "=b"(bx)
               :
               : "esi", "edi", "cc");
  return {uint8_t(ax & 0x7F), uint8_t(bx >> 8)};
}

inline void SetVideoMode(uint8_t mode) {  // int 10h AH=00h
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : : "a"(uint16_t{mode})
               : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

// int 10h AH=02h, row and column from 0.
inline void SetCursor(uint8_t page, uint8_t row, uint8_t col) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : : "a"(uint16_t(0x0200)), "b"(uint16_t(page << 8)),
                   "d"(uint16_t(row << 8 | col))
               : "esi", "edi", "cc");
}

// int 10h AH=08h: character (low byte) and attribute (high) at the cursor.
inline uint16_t ReadCellAtCursor(uint8_t page) {
  uint16_t ax = 0x0800;
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax)
               : "b"(uint16_t(page << 8))
               : "ecx", "edx", "esi", "edi", "cc");
  return ax;
}

// int 10h AH=0Eh with character 7: the BIOS sounds the bell and does not
// move the cursor. Never through standard output, which may be redirected.
inline void Bell(uint8_t page) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : : "a"(uint16_t(0x0E07)), "b"(uint16_t(page << 8))
               : "ecx", "edx", "esi", "edi", "cc");
}

inline bool KeyWaiting() {  // int 16h AH=01h: ZF clear when a key waits
  uint16_t ax = 0x0100;
  bool none;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none));
  return !none;
}

inline void TakeKey() {  // int 16h AH=00h
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
}

}  // namespace dos
