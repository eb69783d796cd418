// Write statements: the text a statement writes reaches the screen when it
// ends, and a break noted before then ends the run there, with "^C", a line
// end and exit code 255.
#pragma once

#include "core/text.h"

constexpr Text kLineEnd = "\r\n";

void WriteText(Text text);
// The same, with a line end in the same statement.
void WriteLine(Text text);
