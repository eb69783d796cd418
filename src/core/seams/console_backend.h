// What a system provides to show the console's screen. One implementation
// per system; console.cc holds everything they share.
#pragma once

#include <stdint.h>

#include "core/text_screen.h"

// Where the system's screen cannot be read, the run starts in light grey on
// black, the PC's own start.
constexpr uint8_t kDefaultStartAttr = 0x07;

// Sizes the screen from the system's, takes the start attribute
// (screen.Reset), and sets up the screen and the break handling.
void BackendStart(TextScreen& screen);
// Makes what the user sees equal the screen.
void BackendPresent(TextScreen& screen);
// True once per Ctrl-C or Ctrl-Break noted since the last call.
bool BackendTakeBreak();
// Drops the keys typed ahead.
void BackendDiscardTypeAhead();
// Last present, then the screen and the break handling as they were.
void BackendEnd(TextScreen& screen);
