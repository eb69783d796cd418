# POSIX: the hosted program over the terminal and descriptors. The file
# services' system calls are apart, for a test build links its own
# definitions of them in place of the real ones.
set(SYSTEM_SOURCES
  src/systems/posix/console_posix.cc
  src/systems/posix/error_codes_posix.cc
  src/systems/posix/files_posix.cc
  src/systems/posix/process_posix.cc
  src/systems/posix/vt_renderer_posix.cc)
set(SYSTEM_CALLS_SOURCES src/systems/posix/system_calls_posix.cc)

# What the program needs of this system once it is a target. The sanitizers
# need the dynamic run-time. A static PIE where the C library has one
# (x86-64, aarch64), so that the program still loads at a random address;
# otherwise (armhf) plain static.
function(quorva8_system_program target)
  if(QUORVA8_STATIC AND NOT QUORVA8_SANITIZE)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -static-pie QUORVA8_CAN_LINK_STATIC_PIE)
    check_linker_flag(CXX -static QUORVA8_CAN_LINK_STATIC)
    if(QUORVA8_CAN_LINK_STATIC_PIE)
      target_link_options(${target} PRIVATE -static-pie)
    elseif(QUORVA8_CAN_LINK_STATIC)
      target_link_options(${target} PRIVATE -static)
    endif()
  endif()
endfunction()
