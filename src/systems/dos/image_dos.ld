/* A DOS .COM: one flat image loaded at CS:0100 of a 64 KiB segment in which
   CS = DS = ES = SS. Code and data come first, .bss after them is not in the
   file (start_dos.cc zeroes it), the stack sits right above .bss, and the
   start-up code gives DOS back everything past the stack. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

DOS_STACK_SIZE = 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start_dos))  /* the entry must be the first byte */
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing calls global constructors or destructors: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
  __image_end = .;

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  __stack_top = ALIGN(__bss_end, 16) + DOS_STACK_SIZE;
  /* Paragraphs of the program's memory block, counted from the PSP at 0. */
  __program_paragraphs = __stack_top / 16;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.*) *(.rel*) }
}

ASSERT(SIZEOF(.init_array) == 0 && SIZEOF(.fini_array) == 0,
       "global constructors or destructors: nothing would call them")
ASSERT(__stack_top <= 0xFFF0, "image, .bss and stack pass the 64 KiB segment")
