// The title banner: the framed title centred in white on row 1, a blue rule
// across row 2.
#pragma once

#include "core/text.h"

// Afterwards the attribute is light grey on black and the cursor stands at
// column 1 of the row below the rule.
void ShowTitle(Text title);

// Writes the line centred on the cursor's row, then a line end.
void WriteCentered(Text line);
