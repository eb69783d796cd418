// The text console the program writes to: the PC's text screen, shown on the
// system's screen or terminal. Console operations never fail.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "platform/text_screen.h"

constexpr Text kLineEnd = "\r\n";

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

// One write statement: the bytes reach the screen together when it ends. A
// break noted before then ends the run here, with "^C" and exit code 255.
void WriteText(Text text);
// The same, with a line end in the same statement.
void WriteLine(Text text);

// The screen as the program has drawn it.
const TextScreen& ConsoleScreen();
