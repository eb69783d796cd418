// The text console the program writes to: the PC's text screen, shown on the
// system's screen or terminal. Console operations never fail. The write
// statements built on it are in write_statement.h.
#pragma once

#include <stdint.h>

#include "core/text.h"
#include "core/text_screen.h"

// Sets up the screen and notes Ctrl-C and Ctrl-Break from here on.
void ConsoleStart();
// Shows what is left and puts back what ConsoleStart changed (the terminal's
// settings, the break handling). Safe to call more than once.
void ConsoleEnd();

// The screen in memory alone, of this size, never shown: for driving the
// console where there is nothing to show it on (the banner's own tests).
void ConsoleModelOnly(int cols, int rows);

void ClearScreen();
void GotoXY(int col, int row);
int WhereY();
void TextColor(uint8_t colour);
void TextBackground(uint8_t colour);

// Puts the bytes on the screen in memory; they are shown at the end of the
// statement.
void ConsolePut(Text text);
// The end of a write statement: what it put reaches the screen. True when a
// Ctrl-C or Ctrl-Break was noted since the last statement ended.
bool ConsoleEndStatement();
// A break acted on: the keys typed ahead dropped, "^C" and a line end put in
// the colours of the moment.
void ConsoleEchoBreak();

// The screen as the program has drawn it.
const TextScreen& ConsoleScreen();
