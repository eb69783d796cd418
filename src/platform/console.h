// The text console the program writes to: the PC's text screen, shown on the
// terminal. Console operations never fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"

constexpr uint8_t kStartAttr = 0x07;  // light grey on black
constexpr std::string_view kLineEnd = "\r\n";

// Sets up the screen on the controlling terminal (or plain lines on standard
// error without one) and notes Ctrl-C from here on.
void ConsoleStart();
// Shows what is left, puts the terminal's settings back and removes the
// Ctrl-C handler. Safe to call more than once.
void ConsoleEnd();

void ClearScreen();
void GotoXY(int col, int row);
int WhereY();
void TextColor(uint8_t colour);
void TextBackground(uint8_t colour);

// One write statement: the bytes reach the screen together when it ends. A
// Ctrl-C noted before then ends the run here, with "^C" and exit code 255.
void WriteText(std::string_view text);
// The same, with a line end in the same statement.
void WriteLine(std::string_view text);

// The screen as the program has drawn it.
const TextScreen& ConsoleScreen();
