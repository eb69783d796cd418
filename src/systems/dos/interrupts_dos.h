// The interrupt handlers a DOS program of this project installs, and the
// note of every vector it changed, so that each way out puts them back.
#pragma once

#include <stdint.h>

namespace dos {

// Points `number` at `handler` (in this program's segment) and remembers the
// vector as it was. Hooking the same number twice keeps the first original.
void HookVector(uint8_t number, void (*handler)());
// Puts back every vector changed since the start, the last first. Safe to
// call more than once.
void RestoreVectors();

// int 1Bh, the BIOS's Ctrl-Break: only noted, nothing else happens.
void HookBreak();
// True once per Ctrl-Break noted since the last call.
bool TakeBreak();


// int 24h, a critical (device) error: DOS is told to fail the call (or to
// ignore the error where it does not allow that), and the device error
// number is noted for the call's caller.
void HookCriticalError();
// Forgets a critical error noted earlier: call before the DOS call it is for.
void ClearCriticalError();
// True when a critical error came since the last clear; its device error
// number (0-31) goes to *deviceError.
bool TakeCriticalError(uint8_t* deviceError);

}  // namespace dos
