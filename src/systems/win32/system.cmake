# Windows: the hosted program over the console API and file handles
# (cmake/mingw-w64.cmake names this system; the toolchain links statically).
# The file services' Windows calls are apart, for the fault build links its
# own in place of the real ones.
set(SYSTEM_SOURCES
  src/systems/win32/console_win32.cc
  src/systems/win32/error_codes_win32.cc
  src/systems/win32/files_win32.cc
  src/systems/win32/process_win32.cc)
set(SYSTEM_CALLS_SOURCES src/systems/win32/system_calls_win32.cc)

# What the program needs of this system once it is a target: its version
# information, and the break check and the fault build for the wine suites.
function(quorva8_system_program target)
  enable_language(RC)
  configure_file(${CMAKE_SOURCE_DIR}/src/systems/win32/version_win32.rc.in
                 ${CMAKE_BINARY_DIR}/generated/version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/version.rc)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/unit/win32 ${CMAKE_BINARY_DIR}/tests/unit/win32)
endfunction()
