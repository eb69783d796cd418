# 16-bit real-mode DOS programs (.COM) from Debian's i686 cross compiler:
# g++ -m16 emits 16-bit code with 32-bit operand prefixes (a 386 or later),
# linked by binutils' ld into a flat image at 0x100 (src/systems/dos/image_dos.ld).
# Nothing of a C or C++ library is linked: no libgcc, libsupc++ or libstdc++,
# whose 32-bit code would hang in real mode. The program's own DOS runtime
# (src/systems/dos) is the start-up and the memory routines.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector -nostdlib -Os")
# A test program for the compiler cannot be linked without the DOS runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
find_program(QUORVA8_DOS_LD NAMES ld i686-linux-gnu-ld REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${QUORVA8_DOS_LD} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(QUORVA8_SYSTEM dos CACHE STRING "The system of src/systems/ this build is for" FORCE)
