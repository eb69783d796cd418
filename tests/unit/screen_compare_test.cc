// The one comparison of every suite, on dumps made to differ from the
// expected screen in one thing each: what each kind of dump holds must be
// held exactly, and nothing else.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "screen_dump.h"
#include "systems/hosted/cp437_hosted.h"
#include "systems/posix/pc_palette_posix.h"

namespace {

// The dump a faultless system would give of `want`, as each kind holds it.
ScreenDump DumpOf(const PcScreen& want, Shows shows, Colours colours = Colours::kIndexed) {
  ScreenDump d;
  d.shows = shows;
  d.cols = want.cols;
  d.rows = want.rows;
  d.cursorCol = want.cursorCol;
  d.cursorRow = want.cursorRow;
  for (int row = 1; row <= want.rows; ++row) {
    for (int col = 1; col <= want.cols; ++col) {
      const PcCell pc = want.At(col, row);
      DumpCell cell;
      cell.glyph = Cp437ToUnicode(pc.ch);
      cell.ch = pc.ch;
      cell.attr = pc.attr;
      const int fg = pc.attr & 0x0F, bg = (pc.attr >> 4) & 7;
      if (colours == Colours::kIndexed) {
        cell.fg = PcToAnsi(fg);
        cell.bg = PcToAnsi(bg);
      } else if (colours == Colours::kPcRgb) {
        cell.fgRgb = static_cast<int>(kPcPalette[fg]);
        cell.bgRgb = static_cast<int>(kPcPalette[bg]);
      }
      cell.blink = (pc.attr & 0x80) != 0;
      d.cells.push_back(cell);
    }
  }
  return d;
}

// The title row in white, one blinking cell, a blank at (1, 3).
PcScreen Want() {
  PcScreen s;
  s.Put(9, 1, kFramedTitle, 0x0F);
  s.Put(2, 3, "x", 0x9E);
  s.cursorRow = 4;
  return s;
}

constexpr int kTitleCol = 9;  // the framed title's first cell: 254, the small square

struct Case {
  const char* name;
  Shows shows;
  Colours colours;
  std::function<void(ScreenDump&)> change;  // nullptr: the faultless dump
  bool matches;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

DumpCell& Square(ScreenDump& d) { return d.cells[kTitleCol - 1]; }
DumpCell& Blinking(ScreenDump& d) { return d.cells[2 * 80 + 1]; }
DumpCell& BlankAt13(ScreenDump& d) { return d.cells[2 * 80]; }

const Case kCases[] = {
    // DOS video memory: the bytes themselves.
    {"BytesAsWanted", Shows::kBytes, Colours::kIndexed, nullptr, true},
    // 0 and the blank show the same glyph; the byte is what DOS keeps.
    {"BytesZeroForBlank", Shows::kBytes, Colours::kIndexed, [](auto& d) { BlankAt13(d).ch = 0; },
     false},
    {"BytesWrongCharacter", Shows::kBytes, Colours::kIndexed, [](auto& d) { Square(d).ch = 'x'; },
     false},
    {"BytesWrongAttribute", Shows::kBytes, Colours::kIndexed,
     [](auto& d) { Square(d).attr = 0x07; }, false},
    {"BytesBlinkLost", Shows::kBytes, Colours::kIndexed, [](auto& d) { Blinking(d).attr = 0x1E; },
     false},
    {"BytesCursorColumn", Shows::kBytes, Colours::kIndexed, [](auto& d) { d.cursorCol = 2; },
     false},
    {"BytesCursorRow", Shows::kBytes, Colours::kIndexed, [](auto& d) { d.cursorRow = 5; }, false},
    {"BytesSize", Shows::kBytes, Colours::kIndexed,
     [](auto& d) {
       d.rows = 50;
       d.cells.resize(80 * 50);
     },
     false},
    // A graphics mode: no cells to read.
    {"BytesNoCells", Shows::kBytes, Colours::kIndexed, [](auto& d) { d.cells.clear(); }, false},
    // Bytes have no terminal colours to hold to another mode.
    {"BytesUnderPcRgb", Shows::kBytes, Colours::kPcRgb, nullptr, false},
    // The Windows console: the glyph and the attribute byte.
    {"ConsoleAsWanted", Shows::kGlyphAndAttr, Colours::kIndexed, nullptr, true},
    {"ConsoleRawByteForGlyph", Shows::kGlyphAndAttr, Colours::kIndexed,
     [](auto& d) { Square(d).glyph = 0xFE; }, false},
    {"ConsoleWrongAttribute", Shows::kGlyphAndAttr, Colours::kIndexed,
     [](auto& d) { Blinking(d).attr = 0x1E; }, false},
    {"ConsoleCursor", Shows::kGlyphAndAttr, Colours::kIndexed, [](auto& d) { d.cursorRow = 3; },
     false},
    // A terminal in 16 colours: the palette index is the PC colour's ANSI
    // one (the PC's blue 1 is the terminal's 4).
    {"IndexedAsWanted", Shows::kTerminal, Colours::kIndexed, nullptr, true},
    {"IndexedPcNumberForAnsi", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) { Blinking(d).bg = 1; }, false},
    {"IndexedDefaultColour", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) { BlankAt13(d).fg = -1; }, false},
    {"IndexedNotBright", Shows::kTerminal, Colours::kIndexed, [](auto& d) { Square(d).fg = 7; },
     false},
    {"IndexedBlinkLost", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) { Blinking(d).blink = false; }, false},
    {"IndexedBlinkWhereNone", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) { Square(d).blink = true; }, false},
    {"IndexedWrongGlyph", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) { Square(d).glyph = U'#'; }, false},
    // libvterm's erased cell is a blank with the colours.
    {"IndexedErasedCellIsABlank", Shows::kTerminal, Colours::kIndexed,
     [](auto& d) {
       const DumpCell& c = BlankAt13(d);
       BlankAt13(d) = ToDumpCell(TermCell{0, c.fg, c.bg, c.blink, c.fgRgb, c.bgRgb});
     },
     true},
    // 24-bit: no palette index, and exactly the PC palette's value.
    {"PcRgbAsWanted", Shows::kTerminal, Colours::kPcRgb, nullptr, true},
    {"PcRgbWithAnIndex", Shows::kTerminal, Colours::kPcRgb, [](auto& d) { Square(d).fg = 15; },
     false},
    {"PcRgbNearlyThePcValue", Shows::kTerminal, Colours::kPcRgb,
     [](auto& d) { Square(d).fgRgb = 0xFFFFFE; }, false},
    {"PcRgbDefaultBackground", Shows::kTerminal, Colours::kPcRgb,
     [](auto& d) { Square(d).bgRgb = -1; }, false},
    // No colour: both the terminal's default, blink still shown.
    {"NoneAsWanted", Shows::kTerminal, Colours::kNone, nullptr, true},
    {"NoneButAColour", Shows::kTerminal, Colours::kNone, [](auto& d) { Square(d).fg = 15; },
     false},
    {"NoneBlinkLost", Shows::kTerminal, Colours::kNone, [](auto& d) { Blinking(d).blink = false; },
     false},
};

class Comparison : public testing::TestWithParam<Case> {};

TEST_P(Comparison, HoldsWhatTheDumpShows) {
  const Case& c = GetParam();
  const PcScreen want = Want();
  ScreenDump got = DumpOf(want, c.shows, c.colours);
  if (c.change) c.change(got);
  const std::string diff = CompareScreens(want, got, c.colours);
  EXPECT_EQ(diff.empty(), c.matches) << diff;
  EXPECT_EQ(static_cast<bool>(ScreenMatches(want, got, c.colours)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(ScreenCompare, Comparison, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure shows where the screens differ and both screens.
TEST(ScreenCompare, FailureShowsBothScreens) {
  const PcScreen want = Want();
  ScreenDump got = DumpOf(want, Shows::kBytes);
  Square(got).attr = 0x07;
  got.cursorRow = 9;
  const std::string diff = CompareScreens(want, got);
  EXPECT_NE(diff.find("column 9, row 1: want FE (U+25A0) in 0F, got FE in 07"), std::string::npos)
      << diff;
  EXPECT_NE(diff.find("cursor at column 1, row 9, not column 1, row 4"), std::string::npos) << diff;
  EXPECT_NE(diff.find("The screen the run must leave:\n" + want.Text()), std::string::npos) << diff;
  EXPECT_NE(diff.find("What it shows:\n" + got.Text()), std::string::npos) << diff;
}

}  // namespace
