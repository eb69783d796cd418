// Compares the PC screen a run should leave with what the emulated terminal
// shows: glyph, colours, blink and cursor.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "pty_session.h"

// "" when they agree; otherwise the first differences and both screens.
std::string CompareScreens(const PcScreen& want, const TermScreen& got);

// The palette index a terminal shows for a PC colour (the PC counts blue as
// 1, the terminal red).
int PcToAnsi(int pcColour);


// For EXPECT_TRUE: fails with the differences.
testing::AssertionResult ScreenMatches(const PcScreen& want, const TermScreen& got);
