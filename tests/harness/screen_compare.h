// Holds what a system shows (a ScreenDump) against the PC screen a run must
// leave: for every cell the glyph and what the system shows of the attribute,
// and the cursor.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "screen_dump.h"

// How a terminal is meant to show a PC colour.
enum class Colours {
  kIndexed,  // the 16 palette indexes (SGR 30-37, 90-97, 40-47)
  kPcRgb,    // 24-bit, the PC's own value
  kNone,     // the terminal's default colours only
};

// "" when they agree; otherwise the first differences and both screens. Per
// cell, by what the dump holds (Shows):
// - kBytes: the character byte and the attribute byte, exactly;
// - kGlyphAndAttr: the character's glyph and the attribute byte, exactly;
// - kTerminal: the glyph, each colour as `colours` says (kIndexed: the
//   palette index is the PC colour's ANSI index; kPcRgb: no index and exactly
//   the PC palette's RGB; kNone: both colours the terminal's default), and
//   blink as the attribute's bit 7.
// `colours` is a terminal's: a dump of attribute bytes is held to the bytes,
// and any other mode asked of it is a failure.
std::string CompareScreens(const PcScreen& want, const ScreenDump& got,
                           Colours colours = Colours::kIndexed);

// For EXPECT_TRUE: fails with the differences.
testing::AssertionResult ScreenMatches(const PcScreen& want, const ScreenDump& got,
                                       Colours colours = Colours::kIndexed);

// The palette index a terminal shows for a PC colour (the PC counts blue as
// 1, the terminal red).
int PcToAnsi(int pcColour);

// Whether a cell shows the PC character and attribute, as CompareScreens
// holds each cell.
bool CellShows(const DumpCell& cell, Shows shows, uint8_t ch, uint8_t attr, Colours colours);

// Every SGR sequence in the bytes checked against the colours: "" when each
// colour parameter is one `colours` allows (kIndexed: 30-37, 90-97, 40-47;
// kPcRgb: 38;2 or 48;2 with one of the 16 PC values; kNone: none), never the
// terminal's default colour (39, 49); otherwise the first faults.
std::string SgrColourFaults(const std::string& bytes, Colours colours);
