// The banner on the program's own screen, for titles the program itself
// never passes: the edges of centring and the 255-character cut.
#include <gtest/gtest.h>

#include "core/console.h"
#include "run_texts.h"
#include "screen/title_banner.h"

namespace {

std::string RowText(int row) {
  const TextScreen& s = ConsoleScreen();
  std::string text;
  for (int col = 1; col <= s.cols; ++col) text += static_cast<char>(s.At(col, row).ch);
  return text;
}

std::string Framed(const std::string& title) { return "\xFE " + title + " \xFE"; }
std::string Rule() { return std::string(80, '\xC4'); }
std::string Padded(const std::string& text, int col) {
  std::string row(80, ' ');
  row.replace(col - 1, text.size(), text);
  return row;
}

struct BannerCase {
  const char* name;
  std::string title;
  std::vector<std::string> rows;  // from row 1
  int cursorRow;
};

const std::string kTitle76(76, 't');
const std::string kTitle255 = std::string(200, 'a') + std::string(55, 'b');

const BannerCase kBannerCases[] = {
    {"Empty", "", {Padded(Framed(""), 38), Rule()}, 3},
    {"ProgramTitle", kTitle, {Padded(Framed(kTitle), 9), Rule()}, 3},
    {"Length75StartsAtColumnOne", std::string(75, 't'),
     {Padded(Framed(std::string(75, 't')), 1), Rule()}, 3},
    // 80 characters: the move is ignored, the row fills, the wrap and the
    // line end leave row 2 empty.
    {"Length76FillsTheRow", kTitle76, {Framed(kTitle76), std::string(80, ' '), Rule()}, 4},
    // Cut at 255: the closing space and mark are lost.
    {"CutAt255", kTitle255,
     {("\xFE " + kTitle255).substr(0, 80), ("\xFE " + kTitle255).substr(80, 80),
      ("\xFE " + kTitle255).substr(160, 80), Padded(("\xFE " + kTitle255).substr(240, 15), 1),
      Rule()},
     6},
};

void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

Text AsText(const std::string& s) { return Text(s.data(), static_cast<uint16_t>(s.size())); }

class Banner : public testing::TestWithParam<BannerCase> {
 protected:
  void SetUp() override { ConsoleModelOnly(80, 25); }
};

TEST_P(Banner, RowsCursorAndColours) {
  const BannerCase& c = GetParam();
  TextColor(0x8E);  // whatever came before must not matter
  TextBackground(4);
  ClearScreen();
  ShowTitle(AsText(c.title));
  for (size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(RowText(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  const TextScreen& s = ConsoleScreen();
  EXPECT_EQ(s.cursorCol, 1);
  EXPECT_EQ(s.cursorRow, c.cursorRow);
  EXPECT_EQ(s.attr, 0x07);
  const int ruleRow = c.cursorRow - 1;
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(s.At(col, ruleRow).attr, 0x01) << col;
  // The title's cells are white on black; the cleared ones keep the clear.
  EXPECT_EQ(s.At(1, 1).attr, c.rows[0][0] == ' ' ? 0xCE : 0x0F);
  for (int col = 1; col <= 80; ++col) {
    if (c.rows[0][col - 1] != ' ') {
      EXPECT_EQ(s.At(col, 1).attr, 0x0F) << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShowTitle, Banner, testing::ValuesIn(kBannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteCentered, StartColumnRoundsHalfDown) {
  ConsoleModelOnly(80, 25);
  struct Case {
    size_t length;
    int col;
  };
  for (const Case& c : {Case{62, 9}, Case{63, 9}, Case{64, 8}, Case{1, 40}, Case{0, 40},
                        Case{79, 1}}) {
    ClearScreen();
    GotoXY(5, 3);
    WriteCentered(AsText(std::string(c.length, 'x')));
    const TextScreen& s = ConsoleScreen();
    if (c.length > 0) {
      EXPECT_EQ(s.At(c.col, 3).ch, 'x') << c.length;
      if (c.col > 1) {
        EXPECT_EQ(s.At(c.col - 1, 3).ch, ' ') << c.length;
      }
    }
    EXPECT_EQ(s.cursorRow, 4);
    EXPECT_EQ(s.cursorCol, 1);
  }
}

}  // namespace
