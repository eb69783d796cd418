// The end of a failed run: the console is flushed and put back, the break
// handler removed, one report line goes to standard output, and the process
// exits with the code's low byte.
#pragma once

#include <cstdint>

#include "platform/io_status.h"

[[noreturn]] void ReportRunFailure(uint16_t code, CodeLocation where);
