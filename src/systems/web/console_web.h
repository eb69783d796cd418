// What the web's process needs of its console: on the page, standard output
// is the screen itself, as it is on DOS without a redirection.
#pragma once

#include <stdint.h>

// Writes the bytes at the cursor by the console's rules (wrap, scroll, line
// ends) and shows them at once; also after the console has ended, which is
// when a failure report is written.
void WebConsoleWriteOutput(const char* text, uint16_t length);
