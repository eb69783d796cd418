// The one way out of a run, whatever ends it: a normal end, a failure
// report or a break. Each puts the console back first.
#pragma once

#include <stdint.h>

#include "platform/io_status.h"

[[noreturn]] void EndRun(uint8_t exitCode);

// The console flushed and put back, the break handling removed, then one
// line on standard output, "Runtime error NNN at SSSS:OOOO." and CR LF, and
// the code's low byte as the exit code.
[[noreturn]] void ReportRunFailure(uint16_t code, CodeLocation where);
