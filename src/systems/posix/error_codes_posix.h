// The DOS code each errno gives: the one table of POSIX failures. A device
// error depends on what the program was doing, as DOS's read and write
// faults do.
#pragma once

#include <cstdint>

enum class Transfer { kRead, kWrite, kOther };

uint16_t DosCodeFor(int error, Transfer transfer);
