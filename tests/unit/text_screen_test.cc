// The PC text screen's rules: what each byte does, wrap, scroll, cursor
// moves and the colour bits.
#include <gtest/gtest.h>

#include "core/text_screen.h"

namespace {

// One cell the test looks at after the bytes: column and row count from 1, and both the character
// and the attribute must match.
struct At {
  int col, row;
  Cell cell;
};

// A case lists in `cells` only the cells worth checking; an empty list leaves the cursor, bells
// and scrolls to decide it.
struct PutCase {
  const char* name;
  int cols, rows;
  uint8_t attr;
  std::string bytes;
  int col, row;  // cursor after
  uint64_t bells, scrolls;
  std::vector<At> cells;
};

// A full row wraps at once, before another byte arrives. In BottomRightWrapScrolls 3 + 27 = 30
// characters fill 10x3, so the last one already scrolls. In ManyScrollsInOneStatement 200 bytes
// fill 50 rows of 4: the first wrap only reaches row 2, the other 49 scroll, and "end" leaves the
// cursor in column 4. Strings that hold a zero byte need their length given, or they would end
// there.
const PutCase kPutCases[] = {
    {"GlyphAdvances", 80, 25, 0x07, "A", 2, 1, 0, 0, {{1, 1, {'A', 0x07}}}},
    {"BellRingsWithoutMoving", 80, 25, 0x07, "A\a", 2, 1, 1, 0, {{2, 1, {' ', 0x07}}}},
    {"CarriageReturnGoesToColumnOne", 80, 25, 0x07, "AB\r", 1, 1, 0, 0, {{2, 1, {'B', 0x07}}}},
    {"LineFeedKeepsTheColumn", 80, 25, 0x07, "AB\n", 3, 2, 0, 0, {}},
    {"LineEndWritesNoCell", 80, 25, 0x1E, "\r\n\r\n", 1, 3, 0, 0, {{1, 2, {' ', 0x1E}}}},
    {"OtherControlBytesAreGlyphs", 80, 25, 0x07, std::string("\x00\x08\x09\x0B\x0C\x1B\xFF", 7),
     8, 1, 0, 0, {{1, 1, {0x00, 0x07}}, {2, 1, {0x08, 0x07}}, {3, 1, {0x09, 0x07}},
                  {4, 1, {0x0B, 0x07}}, {5, 1, {0x0C, 0x07}}, {6, 1, {0x1B, 0x07}},
                  {7, 1, {0xFF, 0x07}}}},
    {"LastColumnWrapsAtOnce", 80, 25, 0x07, std::string(80, 'x'), 1, 2, 0, 0,
     {{80, 1, {'x', 0x07}}, {1, 2, {' ', 0x07}}}},
    {"WrapThenLineEndSkipsARow", 10, 5, 0x07, std::string(10, 'x') + "\r\n", 1, 3, 0, 0, {}},
    {"BottomRightWrapScrolls", 10, 3, 0x07, "top" + std::string(27, 'x'), 1, 3, 0, 1,
     {{1, 1, {'x', 0x07}}, {10, 2, {'x', 0x07}}, {1, 3, {' ', 0x07}}}},
    {"LineFeedOnBottomRowScrolls", 10, 3, 0x07, "a\r\nb\r\nc\r\nd", 2, 3, 0, 1,
     {{1, 1, {'b', 0x07}}, {1, 2, {'c', 0x07}}, {1, 3, {'d', 0x07}}}},
    {"ScrolledInRowTakesTheCurrentAttribute", 10, 2, 0x4F, "\n\n\n", 1, 2, 0, 2,
     {{1, 1, {' ', 0x4F}}, {10, 2, {' ', 0x4F}}}},
    {"ManyScrollsInOneStatement", 4, 2, 0x07, std::string(4 * 50, 'z') + "end", 4, 2, 0, 49,
     {{1, 2, {'e', 0x07}}, {1, 1, {'z', 0x07}}}},
};

// GoogleTest finds this by argument type and shows the case's name in place of its raw bytes.
void PrintTo(const PutCase& c, std::ostream* os) { *os << c.name; }

class Put : public testing::TestWithParam<PutCase> {};

TEST_P(Put, CursorCellsBellsAndScrolls) {
  const PutCase& c = GetParam();
  TextScreen screen;
  screen.Reset(c.cols, c.rows, c.attr);
  // The cast keeps bytes from 0x80 up positive where char is signed.
  for (char b : c.bytes) screen.Put(static_cast<uint8_t>(b));
  EXPECT_EQ(screen.cursorCol, c.col);
  EXPECT_EQ(screen.cursorRow, c.row);
  EXPECT_EQ(screen.events.bells, c.bells);
  EXPECT_EQ(screen.events.scrolls, c.scrolls);
  // Reset has just run, so the running total must equal the count in events.
  EXPECT_EQ(screen.scrolledTotal, c.scrolls);
  for (const At& at : c.cells) {
    EXPECT_EQ(screen.At(at.col, at.row), at.cell) << "column " << at.col << ", row " << at.row;
  }
}

INSTANTIATE_TEST_SUITE_P(TextScreen, Put, testing::ValuesIn(kPutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreen, MovesOutsideTheScreenAreIgnored) {
  struct Case {
    int col, row;
    bool moves;
  };
  for (const Case& c : {Case{1, 1, true}, Case{80, 25, true}, Case{0, 5, false},
                        Case{-31, 1, false}, Case{81, 5, false}, Case{5, 0, false},
                        Case{5, 26, false}}) {
    TextScreen screen;
    screen.Reset(80, 25, 0x07);
    // Starting from 7,9 tells an ignored move from one that is clamped or half done: after (0, 5)
    // the row must still be 9, not 5.
    screen.MoveCursor(7, 9);
    screen.MoveCursor(c.col, c.row);
    EXPECT_EQ(screen.cursorCol, c.moves ? c.col : 7) << c.col << "," << c.row;
    EXPECT_EQ(screen.cursorRow, c.moves ? c.row : 9) << c.col << "," << c.row;
  }
}

TEST(TextScreen, ColourBits) {
  struct Case {
    uint8_t before;
    bool foreground;
    uint8_t colour;
    uint8_t after;
  };
  // Foreground 1 on 0x9F keeps the background's 0x10 and drops the 0x80: 0x11. Background 9 on
  // 0x07 keeps 9 & 7 = 1: 0x17.
  for (const Case& c : {
           Case{0x07, true, 15, 0x0F},   // foreground set
           Case{0x9F, true, 1, 0x11},    // background kept, blink cleared
           Case{0x07, true, 0x84, 0x84},  // +128 blinks
           Case{0x8F, false, 1, 0x9F},   // foreground and blink kept
           Case{0x77, false, 0, 0x07},
           Case{0x07, false, 9, 0x17},   // only three background bits
       }) {
    TextScreen screen;
    screen.Reset(80, 25, c.before);
    if (c.foreground) {
      screen.SetForeground(c.colour);
    } else {
      screen.SetBackground(c.colour);
    }
    // uint8_t would print as a character, hence the int casts.
    EXPECT_EQ(screen.attr, c.after) << int(c.before) << " " << c.foreground << " " << int(c.colour);
  }
}

TEST(TextScreen, ClearBlanksInTheCurrentAttributeAndHomes) {
  TextScreen screen;
  screen.Reset(10, 3, 0x07);
  // Leaves text in row 1 and the cursor on row 3 without scrolling, so both blanking and homing
  // have something to undo.
  for (char b : std::string("hello\r\n\n")) screen.Put(static_cast<uint8_t>(b));
  // Turns 0x07 into 0x17, so a clear that used the attribute given to Reset would fail.
  screen.SetBackground(1);
  screen.Clear();
  EXPECT_EQ(screen.cursorCol, 1);
  EXPECT_EQ(screen.cursorRow, 1);
  for (int i = 0; i < screen.CellCount(); ++i) EXPECT_EQ(screen.cells[i], (Cell{' ', 0x17}));
  EXPECT_TRUE(screen.events.cleared);
  EXPECT_EQ(screen.events.clearAttr, 0x17);
}

}  // namespace
