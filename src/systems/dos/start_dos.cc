// Start-up of a DOS .COM built from this project's C++: the first bytes of
// the image (image_dos.ld puts .text.start_dos first). DOS enters at CS:0100 with
// CS = DS = ES = SS = the PSP and hands the program all free memory. Before
// any C++ runs the program gives back what lies past its stack (so that DOS
// can hand out memory or run a child), zeroes .bss (DOS does not) and loads
// all 32 bits of ESP (g++'s code addresses the stack through ESP).
// main() is given no arguments (argc 0, argv null: a DOS program reads its
// command tail from the PSP) and its result is the exit code.
extern "C" int main(int, char**);

#include "report_locations.h"
// The start-up's own report below says this location in so many letters.
static_assert(kAtProgramMemory.segment == 0 && kAtProgramMemory.offset == 0);

asm(R"(
    .section .text.start_dos,"ax",@progbits
    .code16
    .globl _start
_start:
    cld
    movw $__program_paragraphs, %bx
    movb $0x4a, %ah               # resize the block at ES = PSP
    int $0x21
    jc .Lno_memory
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movl $__stack_top, %esp
    pushl $0                      # argv
    pushl $0                      # argc
    calll main
    movb $0x4c, %ah               # end with AL as the exit code
    int $0x21
.Lno_memory:                      # DOS gave less than image, .bss and stack
    movw $.Lno_memory_report, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c08, %ax             # 8: DOS's "insufficient memory"
    int $0x21
.Lno_memory_report:
    .ascii "Runtime error 008 at 0000:0000.\r\n$"
    .code16gcc
    .text
)");
