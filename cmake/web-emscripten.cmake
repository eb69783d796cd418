# The web page's program: the same C++ compiled to WebAssembly by Debian's
# emscripten, its cache prebuilt and used as it is (EM_CACHE unset or empty).
# Its optimiser runs on node, which needs NODE_PATH=/usr/share/nodejs to find
# Debian's acorn; the web presets of CMakePresets.json set it.
find_program(QUORVA8_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${QUORVA8_EM_CONFIG} EMSCRIPTEN_ROOT
                OUTPUT_VARIABLE QUORVA8_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
include(${QUORVA8_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(QUORVA8_SYSTEM web CACHE STRING "The system of src/systems/ this build is for" FORCE)
