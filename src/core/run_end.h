// The end of a run, whatever ends it, and the failure report's format. Each
// way out below puts the console back first. The ways a run can end without
// passing here, and why they cannot:
//  - DOS's start-up (systems/dos/start_dos.cc) when DOS cannot even give the
//    program its own memory: no C++ can run yet (no stack, .bss not
//    cleared), so the start-up prints its report itself, in the same format,
//    at kAtProgramMemory.
//  - A signal that kills the run on POSIX (SIGTERM, SIGHUP, SIGQUIT; see
//    posix/console_posix.cc): its handler may only make async-signal-safe
//    calls; it puts back the user's terminal settings and raises the signal
//    again, so that the parent sees the run was killed by it.
#pragma once

#include <stdint.h>

// Where a check stands in the program; printed in the failure report.
struct CodeLocation {
  uint16_t segment;
  uint16_t offset;
};

// A normal end (0), or a break (255, no report).
[[noreturn]] void EndRun(uint8_t exitCode);

// The console flushed and put back, the break handling removed, then one
// line on standard output, "Runtime error NNN at SSSS:OOOO." and CR LF, and
// the code's low byte as the exit code.
[[noreturn]] void ReportRunFailure(uint16_t code, CodeLocation where);

// "Runtime error NNN at SSSS:OOOO." and CR LF: always this many characters.
constexpr uint16_t kRunFailureLineLength = 33;
void FormatRunFailure(uint16_t code, CodeLocation where, char (&line)[kRunFailureLineLength]);
