// The process around the run. One implementation per system.
#pragma once

#include <stdint.h>

#include "core/text.h"

// The first thing the program does: makes sure the standard handles cannot
// be taken by the run's own files, and sets up what the run needs of the
// system before anything is drawn.
void ProcessStart();

// The words the program was started with, after its name: on DOS from its
// command tail, elsewhere the arguments main was given. All of them: a word
// that asks for help must be seen wherever it stands.
struct CommandLine {
  int count = 0;
  const char* const* words = nullptr;
};
CommandLine ProcessCommandLine(int argc, char** argv);

// Standard output, for the failure report line and the help.
void WriteStandardOutput(const char* text, uint16_t length);
// The line end of the system's text files (the report line ends in CR LF on
// every system, as on DOS).
extern const Text kStandardLineEnd;

// Ends the process with this exit code; nothing of the console is touched.
[[noreturn]] void ProcessExit(uint8_t code);
