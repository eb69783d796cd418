// DOSRUN.COM: the DOS suite's own test program. Inside DOSBox it sets up the
// screen, runs the fixer as a child, makes happen what DOSBox never does by
// itself (Ctrl-Break, DOS's Ctrl-C, a critical error, a failed or short
// call) at the N-th DOS call of a chosen kind, and afterwards writes what
// the run left into a dump file for the host to read.
//
//   DOSRUN [M=mode] [L] [V=page] [A=attr] [U=attr] [T=keys] [F=fn] [N=n] [K=kind]
//          [E=num] [R=bits] [S=count] [P=paragraphs] [Z=handles] [W=byte] [O=dump]
//          CHILD [WORDS]
//
// All numbers are hexadecimal except N and T. M sets a video mode (default
// 3), L then loads the 8x8 font (80x50 after mode 3), V makes that display
// page the active one (default 0; the child is not run if the BIOS does not
// take it), A fills every cell of the active page with blanks in that
// attribute (default 07), U puts the page's cursor at column 30, row 12 on a
// cell of that attribute. T types that many keys
// ahead. F is the int 21h function (or 10xx: int 10h function xx) whose
// N-th call gets K: B raise int 1Bh (Ctrl-Break) first, C raise int 23h as
// DOS does on Ctrl-C, X call the child's int 24h with device error E and
// fail the call as it answers (R: the answers int 24h may give, AH bits
// 3-5, default 38: fail, retry, ignore; "ignore" of a read or write moves
// nothing and claims it all, as DOS may), F fail the call with DOS error E,
// S let at most S bytes through (a short read or write; with S=0 nothing
// moves and DOS is not called, for it takes a write of 0 bytes as "end the
// file here"). Calls of 3Eh, 3Fh, 40h,
// 42h and 68h on the standard handles 0 to 4 are not counted. P leaves the
// child only that much free memory: the rest is taken before it starts. Z
// closes the standard handles whose bits it sets (1: handle 0, 2: handle 1
// ...) before the child starts, which inherits them closed. W is the byte
// the free memory is filled with before the child is loaded into it
// (default A5): DOS hands a program memory as the programs before it left
// it, never cleared, where DOSBox's would be zeros. The child's
// standard output is the runner's, so "DOSRUN ... > OUT.TXT" captures it;
// the runner itself writes nothing there. What follows CHILD's name on the
// line is the child's command tail, as it stands: the blank before the first
// word too, or a slash right after the name ("QFIX8.COM/?"), as DOS's own
// shell gives them. DOSRUN reads no option after CHILD.
// The dump counts the child's calls that open or create a file, says how
// many paragraphs were filled, and shows the active page: its cells and its
// cursor.
#include <stddef.h>
#include <stdint.h>

namespace {

enum Action : uint16_t { kChain, kFail, kShort, kBreak, kCtrlC, kCritical };

constexpr uint8_t kVectors[] = {0x00, 0x09, 0x10, 0x16, 0x1B, 0x1C, 0x21, 0x23, 0x24};
constexpr int kVectorCount = sizeof(kVectors);
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint8_t kCursorCol = 30;  // where U puts the cursor, 1-based
constexpr uint8_t kCursorRow = 12;
constexpr uint16_t kDosFailOnInt24 = 0x53;

struct Options {
  uint8_t mode = 3;
  bool font8x8 = false;
  uint8_t page = 0;
  uint8_t fillAttr = 0x07;
  int underAttr = -1;
  uint16_t keys = 0;
  uint16_t function = 0xFFFF;  // int 21h AH, or 0x10xx for int 10h AH = xx
  uint16_t n = 1;
  char kind = 0;
  uint16_t error = 0;
  uint8_t allowed = 0x38;  // int 24h AH: fail (08h), retry (10h), ignore (20h)
  uint16_t shortCount = 0;
  uint16_t leave = 0;  // paragraphs left free for the child; 0: all
  uint16_t closeHandles = 0;
  uint8_t fill = 0xA5;
  char dump[16] = "DUMP.TXT";
  char child[64] = {};
};

Options Opt;

// What the child left, for the dump.
uint32_t VectorsBefore[kVectorCount];
uint32_t VectorsAtExit[kVectorCount];
uint32_t VectorsAfter[kVectorCount];
uint16_t Calls = 0;
uint8_t Injected = 0;
uint8_t ExitSeen = 0;
uint8_t NoCtrlCHandler = 0;
uint16_t Opens = 0;
uint16_t Filled = 0;  // paragraphs

// The int 21h calls that open or create a file: by handle (3Ch, 3Dh, 5Ah,
// 5Bh, 6Ch) and by FCB (0Fh, 16h).
bool OpensAFile(uint8_t fn) {
  return fn == 0x3C || fn == 0x3D || fn == 0x5A || fn == 0x5B || fn == 0x6C || fn == 0x0F ||
         fn == 0x16;
}

}  // namespace

// Shared with the hooks below, which reach them through CS.
extern "C" {
uint16_t hook_ax, hook_bx, hook_cx, hook_dx, hook_ds;
uint16_t hook_count;  // the count a short transfer lets through
uint16_t hook_error;  // DOS error of a failed call, DI for int 24h
uint16_t hook_action;
uint16_t hook_sp;  // SP before the child's int 23h
uint16_t hook10_ax;
uint8_t hook_crit_ah;
uint8_t hook_answer = 0xFF;  // what the child's int 24h answered
uint8_t hook_ctrlc_end = 0;  // how its int 23h came back: 1 IRET, 2 RETF
uint16_t hook_bells;
uint16_t caller_ss;
uint32_t caller_esp;
uint32_t old21, old10, child24;  // offset in the low word, segment high
uint16_t exec_ss;
uint32_t exec_esp;
uint16_t exec_ax;
uint8_t exec_failed;
alignas(16) uint8_t hook_stack[1024];
// A block device header for int 24h's BP:SI: attribute bit 15 clear.
uint8_t crit_device[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
void Hook21();
void Hook10();
uint16_t HookDecide();
uint16_t Hook10Decide();
}

// int 21h: the registers go to hook_*, HookDecide runs on a stack of the
// runner's own with DS = ES = CS, and the action it returns is carried out
// on the caller's stack, so that the child's handlers run as DOS would call
// them. A chained call goes on to DOS with every register as it came.
asm(R"(
    .text
    .code16

    # The decision, on the runner's own stack with DS = ES = CS: every
    # register but AX (the hook's to save) comes back as it was, and
    # hook_action holds what the function returned.
    .macro DECIDE decide
        movw %ss, %cs:caller_ss
        movl %esp, %cs:caller_esp
        movw %cs, %ax
        movw %ax, %ss
        movl $hook_stack+1024, %esp
        pushal
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        pushfl
        movw %ax, %ds
        movw %ax, %es
        cld
        calll \decide
        movw %ax, %cs:hook_action
        popfl
        popw %gs
        popw %fs
        popw %es
        popw %ds
        popal
        movw %cs:caller_ss, %ss
        movl %cs:caller_esp, %esp
    .endm

    .globl Hook21
Hook21:
    movw %ax, %cs:hook_ax
    movw %bx, %cs:hook_bx
    movw %cx, %cs:hook_cx
    movw %dx, %cs:hook_dx
    movw %ds, %cs:hook_ds
    DECIDE HookDecide
    movw %cs:hook_ax, %ax
    cmpw $1, %cs:hook_action
    je .Lfail
    cmpw $2, %cs:hook_action
    je .Lshort
    cmpw $3, %cs:hook_action
    je .Lbreak
    cmpw $4, %cs:hook_action
    je .Lctrlc
    cmpw $5, %cs:hook_action
    je .Lcritical
.Lchain:
    ljmp *%cs:old21

.Lfail:                             # carry set in the caller's flags
    movw %cs:hook_error, %ax
.Lfail_ax:
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw

.Lshort:                            # DOS sees the smaller count; CX comes back
    movw %cs:hook_count, %cx
    jcxz .Lnothing
    pushfw
    lcallw *%cs:old21
    movw %cs:hook_cx, %cx
    pushw %bp
    movw %sp, %bp
    jc 1f
    andw $0xFFFE, 6(%bp)
    popw %bp
    iretw
1:  orw $1, 6(%bp)
    popw %bp
    iretw

.Lnothing:                          # nothing moved, and DOS not called: it takes a
    xorw %ax, %ax                   # write of 0 bytes as "end the file here"
    movw %cs:hook_cx, %cx
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    popw %bp
    iretw

.Lbreak:                            # as if the BIOS saw Ctrl-Break just now
    int $0x1b
    movw %cs:hook_ax, %ax
    jmp .Lchain

.Lctrlc:                            # DOS's Ctrl-C: int 23h with the call's registers
    movw %sp, %cs:hook_sp
    int $0x23
    jnc 2f                          # carry clear: DOS repeats the call
    cmpw %sp, %cs:hook_sp
    je 2f                           # IRET keeps the call too
    movb $2, %cs:hook_ctrlc_end     # RETF with carry: DOS ends the program
    movw $0x4c00, %ax
    jmp .Lchain
2:  movb $1, %cs:hook_ctrlc_end
    cmpw %sp, %cs:hook_sp
    je 3f
    addw $2, %sp                    # a RETF left the flags behind
3:  movw %cs:hook_ax, %ax
    jmp .Lchain

.Lcritical:                         # int 24h as DOS calls it on a device error
    pushal
    pushw %ds
    pushw %es
    movb %cs:hook_crit_ah, %ah
    movb $2, %al                    # drive C:
    movw %cs:hook_error, %di
    movw %cs, %bp
    movw $crit_device, %si
    pushfw
    lcallw *%cs:child24
    movb %al, %cs:hook_answer
    popw %es
    popw %ds
    popal
    cmpb $3, %cs:hook_answer
    je 4f
    cmpb $2, %cs:hook_answer
    je 5f
    cmpb $0, %cs:hook_answer
    jne .Lchain                     # retry: the call goes ahead
    cmpb $0x3f, %ah
    je 7f
    cmpb $0x40, %ah
    jne .Lchain
7:  movw %cx, %ax                   # ignore: nothing moved, all claimed
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    popw %bp
    iretw
4:  movw $0x53, %ax                 # fail: DOS's "fail on int 24h"
    jmp .Lfail_ax
5:  movw $0x4c00, %ax               # abort: DOS ends the program
    jmp .Lchain

    .globl Hook10
Hook10:                             # bells, and faults at a BIOS video call
    movw %ax, %cs:hook10_ax
    DECIDE Hook10Decide
    movw %cs:hook10_ax, %ax
    cmpw $3, %cs:hook_action
    jne 6f
    int $0x1b
    movw %cs:hook10_ax, %ax
6:  ljmp *%cs:old10
    .code16gcc
)");

namespace {

uint8_t FarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value) : "r"(segment), "r"(uint32_t{offset}));
  return value;
}
uint16_t FarWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value) : "r"(segment), "r"(uint32_t{offset}));
  return value;
}
void FarPutWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
               : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}
uint32_t ReadVector(uint8_t number) {
  return uint32_t{FarWord(0, number * 4u)} | uint32_t{FarWord(0, number * 4u + 2)} << 16;
}
void WriteVector(uint8_t number, uint32_t vector) {
  asm volatile("cli");
  FarPutWord(0, number * 4u, uint16_t(vector));
  FarPutWord(0, number * 4u + 2, uint16_t(vector >> 16));
  asm volatile("sti");
}
uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}
int VectorIndex(uint8_t number) {
  for (int i = 0; i < kVectorCount; ++i) {
    if (kVectors[i] == number) return i;
  }
  return -1;
}

// int 10h with AX, BX, CX, DX in and out; the BIOS may not keep BP, SI, DI.
struct Regs {
  uint16_t ax, bx, cx, dx;
};
Regs Video(Regs r) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "si", "di", "cc", "memory");
  return r;
}
Regs Keyboard(Regs r, bool* empty) {
  bool zero;
  asm volatile("int $0x16" : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccz"(zero)
               : : "memory");
  *empty = zero;
  return r;
}

}  // namespace

// Decides what happens to one int 21h call (see the top of the file).
extern "C" uint16_t HookDecide() {
  const uint8_t fn = uint8_t(hook_ax >> 8);
  if (fn == 0x4C || fn == 0x00 || fn == 0x31) {  // the child ends: its vectors now
    if (ExitSeen == 0) {
      for (int i = 0; i < kVectorCount; ++i) VectorsAtExit[i] = ReadVector(kVectors[i]);
    }
    ExitSeen = 1;
    return kChain;
  }
  if (OpensAFile(fn)) ++Opens;
  if ((fn == 0x02 || fn == 0x06) && uint8_t(hook_dx) == 7) ++hook_bells;
  if (fn == 0x40 && hook_bx <= 2) {
    for (uint16_t i = 0; i < hook_cx; ++i) hook_bells += FarByte(hook_ds, hook_dx + i) == 7;
  }
  if (Opt.function != fn || Injected) return kChain;
  const bool onHandle = fn == 0x3E || fn == 0x3F || fn == 0x40 || fn == 0x42 || fn == 0x68;
  if (onHandle && hook_bx < kFirstFileHandle) return kChain;
  if (++Calls != Opt.n) return kChain;
  Injected = 1;
  hook_error = Opt.error;
  switch (Opt.kind) {
    case 'B':
      return kBreak;
    case 'C':
      // Without a handler of the child's own, DOS's would end DOSBox's shell.
      if (ReadVector(0x23) == VectorsBefore[VectorIndex(0x23)]) {
        NoCtrlCHandler = 1;
        return kChain;
      }
      return kCtrlC;
    case 'X':
      hook_crit_ah = uint8_t(Opt.allowed | 0x06 | (fn == 0x40 ? 1 : 0));  // the data area; a write
      child24 = ReadVector(0x24);
      return kCritical;
    case 'F':
      return kFail;
    case 'S':
      hook_count = Opt.shortCount < hook_cx ? Opt.shortCount : hook_cx;
      return kShort;
    default:
      return kChain;
  }
}

extern "C" uint16_t Hook10Decide() {
  const uint8_t fn = uint8_t(hook10_ax >> 8);
  if (hook10_ax == 0x0E07) ++hook_bells;
  if (Opt.function != (0x1000 | fn) || Injected) return kChain;
  if (++Calls != Opt.n) return kChain;
  Injected = 1;
  return Opt.kind == 'B' ? kBreak : kChain;
}

namespace {

// --- the command line ------------------------------------------------------

uint16_t Number(const char* s, int base) {
  uint16_t value = 0;
  for (; *s; ++s) {
    const char c = *s >= 'a' ? char(*s - 32) : *s;
    const int digit = c >= 'A' ? c - 'A' + 10 : c - '0';
    value = uint16_t(value * base + digit);
  }
  return value;
}

void Copy(char* to, const char* from, size_t size) {
  size_t i = 0;
  for (; from[i] && i + 1 < size; ++i) to[i] = from[i];
  to[i] = 0;
}

// The child's command tail as DOS takes it: its length, the text, a carriage
// return (not counted), in 128 bytes.
constexpr uint16_t kTailText = 126;
char ChildTail[128] = {0, '\r'};

// The rest of the runner's own tail from `from` on.
void SetChildTail(const char* tail, uint8_t from, uint8_t length) {
  uint8_t n = 0;
  for (uint8_t i = from; i < length && n < kTailText; ++i) ChildTail[1 + n++] = tail[i];
  ChildTail[0] = char(n);
  ChildTail[1 + n] = '\r';
}

void ParseCommandLine() {
  char tail[128];
  char raw[128];  // as typed: the child's tail is cut from it
  const uint16_t psp = CodeSegment();  // a .COM: the PSP is at offset 0
  uint8_t length = FarByte(psp, 0x80);
  if (length > kTailText + 1) length = kTailText + 1;
  for (uint8_t i = 0; i < length; ++i) raw[i] = tail[i] = char(FarByte(psp, uint16_t(0x81 + i)));
  tail[length] = 0;
  char* p = tail;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (!*p) break;
    char* word = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    const uint8_t end = uint8_t(p - tail);
    if (*p) *p++ = 0;
    const char key = word[0] >= 'a' ? char(word[0] - 32) : word[0];
    if (word[1] != '=') {
      if (key == 'L' && word[1] == 0) {
        Opt.font8x8 = true;
        continue;
      }
      // As DOS's shell reads "QFIX8/?": the name ends at a slash, and the
      // tail begins with it.
      uint8_t nameEnd = uint8_t(word - tail);
      while (nameEnd < end && raw[nameEnd] != '/') ++nameEnd;
      tail[nameEnd] = 0;
      Copy(Opt.child, word, sizeof(Opt.child));
      // The carriage return that ends the runner's tail is not the child's.
      uint8_t last = length;
      while (last > nameEnd && raw[last - 1] == '\r') --last;
      SetChildTail(raw, nameEnd, last);
      return;
    }
    const char* value = word + 2;
    switch (key) {
      case 'M': Opt.mode = uint8_t(Number(value, 16)); break;
      case 'V': Opt.page = uint8_t(Number(value, 16)); break;
      case 'A': Opt.fillAttr = uint8_t(Number(value, 16)); break;
      case 'U': Opt.underAttr = Number(value, 16); break;
      case 'T': Opt.keys = Number(value, 10); break;
      case 'F': Opt.function = Number(value, 16); break;
      case 'N': Opt.n = Number(value, 10); break;
      case 'K': Opt.kind = value[0] >= 'a' ? char(value[0] - 32) : value[0]; break;
      case 'E': Opt.error = Number(value, 16); break;
      case 'R': Opt.allowed = uint8_t(Number(value, 16)); break;
      case 'Z': Opt.closeHandles = Number(value, 16); break;
      case 'P': Opt.leave = Number(value, 16); break;
      case 'S': Opt.shortCount = Number(value, 16); break;
      case 'W': Opt.fill = uint8_t(Number(value, 16)); break;
      case 'O': Copy(Opt.dump, value, sizeof(Opt.dump)); break;
    }
  }
}

// --- the screen ----------------------------------------------------------

bool TextMode(uint8_t mode) { return mode <= 3 || mode == 7; }
uint16_t VideoSegment(uint8_t mode) { return mode == 7 ? 0xB000 : 0xB800; }
uint16_t Columns() { return FarWord(kBiosData, 0x4A); }
uint16_t Rows() { return FarByte(kBiosData, 0x84) + 1; }
uint8_t ActivePage() { return FarByte(kBiosData, 0x62); }
uint16_t PageStart() { return FarWord(kBiosData, 0x4E); }  // the active page's offset
// The active page's cursor: column and row from 0.
uint16_t PageCursor() { return FarWord(kBiosData, uint16_t(0x50 + 2 * ActivePage())); }

// False if the BIOS would not make the page asked for the active one.
bool SetUpScreen() {
  Video({uint16_t(Opt.mode), 0, 0, 0});
  if (Opt.font8x8) Video({0x1112, 0, 0, 0});
  if (!TextMode(Opt.mode)) return true;
  if (Opt.page != 0) Video({uint16_t(0x0500 | Opt.page), 0, 0, 0});
  if (ActivePage() != Opt.page) return false;
  const uint16_t cells = Columns() * Rows();
  for (uint16_t i = 0; i < cells; ++i) {
    FarPutWord(VideoSegment(Opt.mode), PageStart() + i * 2, uint16_t(Opt.fillAttr << 8 | ' '));
  }
  if (Opt.underAttr >= 0) {
    const uint16_t at = PageStart() + ((kCursorRow - 1) * Columns() + kCursorCol - 1) * 2;
    FarPutWord(VideoSegment(Opt.mode), at, uint16_t(Opt.underAttr << 8 | ' '));
    Video({0x0200, uint16_t(Opt.page << 8), 0,
           uint16_t((kCursorRow - 1) << 8 | (kCursorCol - 1))});
  }
  return true;
}

void TypeAhead() {
  for (uint16_t i = 0; i < Opt.keys; ++i) {
    bool ignored;
    Keyboard({0x0500, 0, uint16_t(0x1E00 | 'a'), 0}, &ignored);  // 'a' and its scan code
  }
}

uint16_t KeysLeft() {
  uint16_t n = 0;
  for (;;) {
    bool empty;
    Keyboard({0x0100, 0, 0, 0}, &empty);
    if (empty || n > 100) return n;
    Keyboard({0x0000, 0, 0, 0}, &empty);
    ++n;
  }
}

// --- the child -----------------------------------------------------------

// 48h: BX paragraphs; on failure BX is the largest block there is.
bool Allocate(uint16_t* paragraphs, uint16_t* segment) {
  uint16_t ax = 0x4800;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "+b"(*paragraphs), "=@ccc"(failed) : : "memory");
  *segment = ax;
  return !failed;
}

// All free memory but `leave` paragraphs (and the header of the block
// taken) goes to a block of the runner's, first fit: the child gets the rest.
void TakeMemory() {
  if (Opt.leave == 0) return;
  uint16_t largest = 0xFFFF, ignored;
  Allocate(&largest, &ignored);
  if (largest <= Opt.leave + 1) return;
  uint16_t take = uint16_t(largest - Opt.leave - 1);
  Allocate(&take, &ignored);
}

// The largest free block, which DOS loads a .COM into (its environment's
// copy first, then the program), filled with Opt.fill and given back.
void FillFreeMemory() {
  uint16_t largest = 0xFFFF, segment;
  Allocate(&largest, &segment);  // fails: BX is the largest block
  if (largest == 0) return;
  uint16_t size = largest;
  if (!Allocate(&size, &segment)) return;
  constexpr uint16_t kChunk = 0x800;  // paragraphs: 32 KiB, one rep stosb
  for (uint16_t done = 0; done < largest;) {
    const uint16_t paragraphs = largest - done < kChunk ? uint16_t(largest - done) : kChunk;
    uint16_t bytes = uint16_t(paragraphs * 16);
    // ES for the store alone: g++'s own code takes ES = DS.
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\txorw %%di, %%di\n\trep stosb\n\tpopw %%es"
                 : "+c"(bytes)
                 : "r"(uint16_t(segment + done)), "a"(Opt.fill)
                 : "di", "memory");
    done = uint16_t(done + paragraphs);
  }
  uint16_t ax = 0x4900;  // free the block at ES
  asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(ax) : "r"(segment) : "cc", "memory");
  Filled = largest;
}

struct ExecBlock {
  uint16_t environment;
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};
ExecBlock Exec;

// 4B00h. DOS keeps no register of the parent's but CS:IP: SS:ESP and the
// segment registers are put back from memory of the runner's own.
bool RunChild() {
  const uint16_t cs = CodeSegment();
  Exec = {0, uint16_t(reinterpret_cast<uintptr_t>(ChildTail)), cs, 0x5C, cs, 0x6C, cs};
  asm volatile(
      "pushal\n\t"
      "pushw %%ds\n\tpushw %%es\n\tpushw %%fs\n\tpushw %%gs\n\t"
      "movw %%ss, %%cs:exec_ss\n\t"
      "movl %%esp, %%cs:exec_esp\n\t"
      "movw $0x4b00, %%ax\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:exec_ss, %%ss\n\t"
      "movl %%cs:exec_esp, %%esp\n\t"
      "sti\n\t"
      "movw %%ax, %%cs:exec_ax\n\t"
      "setc %%cs:exec_failed\n\t"
      "popw %%gs\n\tpopw %%fs\n\tpopw %%es\n\tpopw %%ds\n\t"
      "popal\n\t"
      "cld"
      : : "d"(uint32_t(reinterpret_cast<uintptr_t>(Opt.child))),
          "b"(uint32_t(reinterpret_cast<uintptr_t>(&Exec)))
      : "memory", "cc");
  return exec_failed == 0;
}

uint16_t ChildExitCode() {  // 4Dh: AL the code, AH how it ended
  uint16_t ax = 0x4D00;
  asm volatile("int $0x21" : "+a"(ax) : : "cc");
  return ax;
}

// --- the dump ------------------------------------------------------------

char Out[512];
uint16_t OutLength = 0;
uint16_t OutHandle = 0;

void Flush() {
  uint16_t ax = 0x4000;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(OutHandle), "c"(OutLength), "d"(uint32_t(reinterpret_cast<uintptr_t>(Out)))
               : "cc", "memory");
  OutLength = 0;
}
void Put(char c) {
  if (OutLength == sizeof(Out)) Flush();
  Out[OutLength++] = c;
}
void Put(const char* s) {
  while (*s) Put(*s++);
}
void PutDecimal(uint16_t value) {
  char digits[6];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) Put(digits[--n]);
}
void PutHex(uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) Put("0123456789ABCDEF"[(value >> (4 * i)) & 15]);
}
void PutVector(uint32_t v) {
  PutHex(v >> 16, 4);
  Put(':');
  PutHex(v & 0xFFFF, 4);
}

void WriteDump(bool ran, uint16_t exit, uint16_t keysLeft) {
  uint16_t ax = 0x3C00;
  bool failed;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(failed)
               : "c"(uint16_t(0)), "d"(uint32_t(reinterpret_cast<uintptr_t>(Opt.dump)))
               : "memory");
  if (failed) return;
  OutHandle = ax;
  Put("ran ");
  PutDecimal(ran ? 1 : 0);
  Put(" ");
  PutDecimal(exec_ax);
  Put("\r\nexit ");
  PutDecimal(exit & 0xFF);
  Put(" ");
  PutDecimal(exit >> 8);
  Put("\r\nexitcall ");
  PutDecimal(ExitSeen);
  Put("\r\ninjected ");
  PutDecimal(Injected);
  Put("\r\nnohandler23 ");
  PutDecimal(NoCtrlCHandler);
  Put("\r\nend23 ");
  PutDecimal(hook_ctrlc_end);
  Put("\r\nanswer24 ");
  PutDecimal(hook_answer);
  Put("\r\nbells ");
  PutDecimal(hook_bells);
  Put("\r\nkeys ");
  PutDecimal(keysLeft);
  Put("\r\nopens ");
  PutDecimal(Opens);
  Put("\r\nfilled ");
  PutDecimal(Filled);
  Put(" ");
  PutHex(Opt.fill, 2);
  Put("\r\n");
  for (int i = 0; i < kVectorCount; ++i) {
    Put("vector ");
    PutHex(kVectors[i], 2);
    Put(" ");
    PutVector(VectorsBefore[i]);
    Put(" ");
    PutVector(ExitSeen ? VectorsAtExit[i] : 0);
    Put(" ");
    PutVector(VectorsAfter[i]);
    Put("\r\n");
  }
  const uint8_t mode = uint8_t(Video({0x0F00, 0, 0, 0}).ax & 0x7F);
  const uint16_t cols = Columns();
  const uint16_t rows = Rows();
  Put("mode ");
  PutHex(mode, 2);
  Put("\r\nsize ");
  PutDecimal(cols);
  Put(" ");
  PutDecimal(rows);
  Put("\r\ncursor ");
  PutDecimal((PageCursor() & 0xFF) + 1);
  Put(" ");
  PutDecimal((PageCursor() >> 8) + 1);
  Put("\r\n");
  if (TextMode(mode)) {
    const uint16_t start = PageStart();
    for (uint16_t row = 0; row < rows; ++row) {
      for (uint16_t col = 0; col < cols; ++col) {
        PutHex(FarWord(VideoSegment(mode), start + (row * cols + col) * 2), 4);
        Put(col + 1 == cols ? "\r\n" : " ");
      }
    }
  }
  Put("end\r\n");
  Flush();
  ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(OutHandle) : "cc", "memory");
}

}  // namespace

extern "C" int main() {
  ParseCommandLine();
  const bool screenSet = SetUpScreen();
  TypeAhead();
  TakeMemory();
  // Before the hooks, which would count its calls; nothing of the runner's
  // is allocated after it.
  FillFreeMemory();
  for (uint16_t handle = 0; handle < kFirstFileHandle; ++handle) {
    if (Opt.closeHandles & (1u << handle)) {
      uint16_t ax = 0x3E00;
      asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
    }
  }
  old21 = ReadVector(0x21);
  old10 = ReadVector(0x10);
  const uint32_t cs = uint32_t{CodeSegment()} << 16;
  WriteVector(0x21, cs | uint16_t(reinterpret_cast<uintptr_t>(Hook21)));
  WriteVector(0x10, cs | uint16_t(reinterpret_cast<uintptr_t>(Hook10)));
  for (int i = 0; i < kVectorCount; ++i) VectorsBefore[i] = ReadVector(kVectors[i]);
  const bool ran = screenSet && RunChild();
  const uint16_t exit = ran ? ChildExitCode() : 0xFFFF;
  for (int i = 0; i < kVectorCount; ++i) VectorsAfter[i] = ReadVector(kVectors[i]);
  WriteVector(0x21, old21);
  WriteVector(0x10, old10);
  const uint16_t keys = KeysLeft();
  WriteDump(ran, exit, keys);
  return 0;
}
