// What DOS says for the trouble an errno names. A device error depends on
// what the program was doing, as DOS's read and write faults do.
#pragma once

#include <cstdint>

enum class Transfer { kRead, kWrite, kOther };

uint16_t DosCodeFor(int error, Transfer transfer);
