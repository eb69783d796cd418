// The one status word shared by every file operation and write statement,
// and the check that ends the run when it is not 0.
#pragma once

#include <stdint.h>

#include "core/run_end.h"

// A failing operation stores its code. The first failure since the status
// was last cleared is kept, so a later follow-up cannot mask the real cause.
void SetIoStatus(uint16_t code);

// Reads the status and clears it, in one step.
uint16_t TakeIoStatus();

// Returns when the status is 0; otherwise ends the run with the failure
// report for that code at `where`.
void CheckIoStatus(CodeLocation where);
