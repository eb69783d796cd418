// The process around the run. One implementation per system.
#pragma once

#include <stdint.h>

// The first thing the program does: makes sure the standard handles cannot
// be taken by the run's own files, and sets up what the run needs of the
// system before anything is drawn.
void ProcessStart();

// Standard output, for the failure report line.
void WriteStandardOutput(const char* text, uint16_t length);

// Ends the process with this exit code; nothing of the console is touched.
[[noreturn]] void ProcessExit(uint8_t code);
