// What console-probe.exe (tools/console_probe_win32.cc) writes of the
// Windows console after the run: its size, the cursor, and every cell's
// UTF-16 character and attribute byte, in hex.
#pragma once

#include <string>

#include "screen_dump.h"

// The probe's output as a screen dump (Shows::kGlyphAndAttr); false when it
// holds no complete dump.
bool ParseConsoleDump(const std::string& probeOutput, ScreenDump& dump);
