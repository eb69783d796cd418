# Windows: the hosted program over the console API and file handles
# (cmake/mingw-w64.cmake names this system; the toolchain links statically).
set(SYSTEM_SOURCES
  src/systems/win32/console_win32.cc
  src/systems/win32/error_codes_win32.cc
  src/systems/win32/files_win32.cc
  src/systems/win32/process_win32.cc)
set(SYSTEM_CALLS_SOURCES "")

# What the program needs of this system once it is a target: its version
# information, and the check of the break handling that runs under wine.
function(quorva8_system_program target)
  enable_language(RC)
  configure_file(${CMAKE_SOURCE_DIR}/src/systems/win32/version_win32.rc.in
                 ${CMAKE_BINARY_DIR}/generated/version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/version.rc)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/unit/win32 ${CMAKE_BINARY_DIR}/tests/unit/win32)
endfunction()
