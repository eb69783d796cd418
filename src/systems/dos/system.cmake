# DOS: .COM programs built from the same shared sources with the DOS backend
# (cmake/dos-16bit.cmake names this system). Nothing hosted is built here.
set(QUORVA8_HOSTED OFF)
add_compile_options(-Os)  # after any build type's own -O
set(QUORVA8_DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/systems/dos/image_dos.ld)
# The start-up, memory routines and interrupt handlers every DOS program
# of the project links, as objects: the start-up is referenced by nobody.
add_library(quorva8_dos_runtime OBJECT
  src/systems/dos/start_dos.cc
  src/systems/dos/memory_dos.cc
  src/systems/dos/interrupts_dos.cc)
target_include_directories(quorva8_dos_runtime PUBLIC ${SHARED_INCLUDES})
# quorva8_dos_program(<target> <8.3 base name> <sources>...) makes
# <BASE NAME>.COM in the current binary directory.
function(quorva8_dos_program target name)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE quorva8_dos_runtime)
  target_link_options(${target} PRIVATE -T ${QUORVA8_DOS_LINKER_SCRIPT}
                      -Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .COM
                        LINK_DEPENDS ${QUORVA8_DOS_LINKER_SCRIPT})
endfunction()

add_library(quorva8 STATIC
  ${SHARED_SOURCES}
  src/systems/dos/console_dos.cc
  src/systems/dos/files_dos.cc
  src/systems/dos/process_dos.cc)
target_include_directories(quorva8 PUBLIC ${SHARED_INCLUDES})
target_link_libraries(quorva8 PUBLIC quorva8_dos_runtime)
quorva8_dos_program(qfix8 QFIX8 src/fixer/main.cc)
target_link_libraries(qfix8 PRIVATE quorva8)
if(QUORVA8_TESTS)
  add_subdirectory(tests/e2e/dos/runner)
endif()
