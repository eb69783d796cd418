// What a platform provides to show the console's screen. One implementation
// per system; console.cc holds everything they share.
#pragma once

#include "platform/text_screen.h"

// Sizes the screen from the terminal and sets up the terminal and Ctrl-C.
void BackendStart(TextScreen& screen);
// Makes what the user sees equal the screen.
void BackendPresent(TextScreen& screen);
// True once per Ctrl-C or Ctrl-Break noted since the last call.
bool BackendTakeBreak();
// Drops the keys typed ahead.
void BackendDiscardTypeAhead();
// Last present, then the terminal and the Ctrl-C handling as they were.
void BackendEnd(TextScreen& screen);
