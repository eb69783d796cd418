// Compares the PC screen a run should leave with what the emulated terminal
// shows: glyph, colours, blink and cursor.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "pty_session.h"

// How the terminal is meant to show a PC colour.
enum class Colours {
  kIndexed,  // the 16 palette indexes (SGR 30-37, 90-97, 40-47)
  kPcRgb,    // 24-bit, the PC's own value
  kNone,     // the terminal's default colours only
};

// "" when they agree; otherwise the first differences and both screens.
std::string CompareScreens(const PcScreen& want, const TermScreen& got,
                           Colours colours = Colours::kIndexed);

// The palette index a terminal shows for a PC colour (the PC counts blue as
// 1, the terminal red).
int PcToAnsi(int pcColour);

// Whether a terminal cell shows the PC character and attribute. An erased
// cell and a written blank look the same; both must carry the colours.
bool CellShows(const TermCell& cell, uint8_t ch, uint8_t attr, Colours colours);

// Every SGR sequence in the bytes checked against the colours: "" when each
// colour parameter is one `colours` allows (kIndexed: 30-37, 90-97, 40-47;
// kPcRgb: 38;2 or 48;2 with one of the 16 PC values; kNone: none), never the
// terminal's default colour (39, 49); otherwise the first faults.
std::string SgrColourFaults(const std::string& bytes, Colours colours);

// For EXPECT_TRUE: fails with the differences.
testing::AssertionResult ScreenMatches(const PcScreen& want, const TermScreen& got,
                                       Colours colours = Colours::kIndexed);
