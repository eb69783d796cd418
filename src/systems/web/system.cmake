# The web page: the program compiled to WebAssembly with the web backend
# (cmake/web-emscripten.cmake names this system), and the page's own files
# beside it in QUORVA8_WEB_PAGE_DIR; of hosted/ it takes what is no
# system's own (the command line, the copy buffer, code page 437).
set(QUORVA8_HOSTED OFF)
add_subdirectory(src/systems/web)
