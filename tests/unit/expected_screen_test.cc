// The painter of expected screens against screens written out by hand from
// the run's layout: the rows, columns and attributes each text must take, so
// that every suite's expected screens rest on something other than the
// painter's own replay.
#include <gtest/gtest.h>

#include "expected_screen.h"
#include "locations.h"
#include "run_texts.h"

namespace {

// The lengths the layout is built on: the title's 62 framed characters
// centred at column 9, a first notice text that fills its row.
TEST(RunTexts, HaveTheLayoutsLengths) {
  EXPECT_EQ(kTitle.size(), 58u);
  EXPECT_EQ(kFramedTitle.size(), 62u);
  EXPECT_EQ(kNoticeFirst.size(), 80u);
  EXPECT_EQ(kNoticeSecond.size(), 77u);
  EXPECT_EQ(kGreeting.size(), 74u);
  EXPECT_EQ(kGreeting.find_first_not_of(' '), 39u);
  EXPECT_EQ(kAllDoneLine.size(), 10u);
  EXPECT_EQ(kWrongDirectoryLine.size(), 45u);
  EXPECT_EQ(ReportLine(2, "1234:ABCD"), "Runtime error 002 at 1234:ABCD.");
  EXPECT_EQ(ReportLine(162, "FEDC:0123"), "Runtime error 162 at FEDC:0123.");
}

PcScreen Blank(int cols, int rows, uint8_t attr) {
  PcScreen s;
  s.cols = cols;
  s.rows = rows;
  s.chars.assign(static_cast<size_t>(cols * rows), ' ');
  s.attrs.assign(s.chars.size(), attr);
  return s;
}

// The 80 x 25 screen after a run: row 1 columns 9-70 the framed title in
// white, row 2 the rule in blue, the notice on rows 4, 5 and 7, row 9 the
// closing line, all in light grey, the rest as the clear left it.
PcScreen Layout(const std::string& row9, uint8_t clearAttr = 0x07) {
  PcScreen s = Blank(80, 25, clearAttr);
  s.Put(9, 1, kFramedTitle, 0x0F);
  s.Put(1, 2, std::string(80, '\xC4'), 0x01);
  s.Put(1, 4, kNoticeFirst, 0x07);
  s.Put(1, 5, kNoticeSecond, 0x07);
  s.Put(1, 7, kGreeting, 0x07);
  s.Put(1, 9, row9, 0x07);
  s.cursorCol = 1;
  s.cursorRow = 11;
  return s;
}

struct Case {
  const char* name;
  PcScreen painted;
  PcScreen written;  // by hand
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"AllDone", RunScreen(), Layout(kAllDoneLine)},
      {"WrongDirectory", RunScreen({.closing = kWrongDirectoryLine}), Layout(kWrongDirectoryLine)},
      // The clear's attribute stays where nothing is written; the banner sets
      // its own colours whatever the start.
      {"StartAttribute", RunScreen({}, {.attr = 0x1E}), Layout(kAllDoneLine, 0x1E)},
  };

  // A report on the screen where the cursor stood after the notice, and its
  // line end; one that went elsewhere leaves the cursor on row 9.
  PcScreen report = Layout("");
  report.Put(1, 9, ReportLine(2, Place::kOpenPatch), 0x07);
  report.cursorRow = 10;
  cases.push_back({"ReportOnTheScreen", EndScreen(ReportLine(2, Place::kOpenPatch)), report});
  PcScreen elsewhere = Layout("");
  elsewhere.cursorRow = 9;
  cases.push_back(
      {"ReportElsewhere", EndScreen(ReportLine(2, Place::kOpenPatch), ReportTo::kElsewhere), elsewhere});
  // A report after "All Done !", where the last line end would have gone.
  PcScreen afterAllDone = Layout(kAllDoneLine);
  afterAllDone.Put(1, 10, ReportLine(162, Place::kClosePatch), 0x07);
  cases.push_back(
      {"ReportAfterAllDone",
       RunScreen({.statements = kClosingStatement, .report = ReportLine(162, Place::kClosePatch)}),
       afterAllDone});

  // Breaks: "^C" and a line end in the colours of the moment.
  PcScreen title = Blank(80, 25, 0x07);
  title.Put(9, 1, kFramedTitle, 0x0F);
  title.Put(1, 2, "^C", 0x0F);
  title.cursorRow = 3;
  cases.push_back({"BreakAfterTheTitle", BreakScreen(1), title});
  // After 79 rule characters the caret takes column 80 and the C wraps.
  PcScreen column80 = title;
  column80.Put(1, 2, std::string(79, '\xC4') + "^C", 0x01);
  column80.cursorRow = 4;
  cases.push_back({"BreakAtRuleColumn80", BreakScreen(80), column80});
  PcScreen rule = title;
  rule.Put(1, 2, std::string(80, '\xC4'), 0x01);
  rule.Put(1, 3, "^C", 0x01);
  rule.cursorRow = 4;
  cases.push_back({"BreakAfterTheRule", BreakScreen(81), rule});
  PcScreen allDone = Layout(kAllDoneLine);
  allDone.Put(1, 10, "^C", 0x07);
  cases.push_back({"BreakAfterAllDone", BreakScreen(88), allDone});
  PcScreen end = Layout(kAllDoneLine);
  end.Put(1, 11, "^C", 0x07);
  end.cursorRow = 12;
  cases.push_back({"BreakAfterTheLastLineEnd", BreakScreen(89), end});

  // 40 x 10, started in 0x1E: the title (62) and the rule take two rows
  // each, every notice text two; 16 rows in all, so the first six scrolled
  // off. The rows that came in at the bottom are blank in the attribute of
  // that moment, light grey; the rest keep the clear's.
  PcScreen small = Blank(40, 10, 0x1E);
  small.Put(1, 1, kNoticeFirst.substr(40), 0x07);
  small.Put(1, 2, kNoticeSecond, 0x07);  // on into row 3, columns 1-37
  for (int row = 5; row <= 10; ++row) small.Put(1, row, std::string(40, ' '), 0x07);
  small.Put(1, 5, kGreeting, 0x07);  // "H" in column 40, the rest on row 6
  small.Put(1, 8, kAllDoneLine, 0x07);
  small.cursorRow = 10;
  cases.push_back({"FortyByTenScrolled", RunScreen({}, {.cols = 40, .rows = 10, .attr = 0x1E}), small});
  return cases;
}

class Painter : public testing::TestWithParam<Case> {};

TEST_P(Painter, AgreesWithTheScreenWrittenByHand) {
  const Case& c = GetParam();
  ASSERT_EQ(c.painted.cols, c.written.cols);
  ASSERT_EQ(c.painted.rows, c.written.rows);
  EXPECT_EQ(c.painted.chars, c.written.chars) << "painted:\n"
                                              << c.painted.Text() << "written:\n"
                                              << c.written.Text();
  EXPECT_EQ(c.painted.attrs, c.written.attrs);
  EXPECT_EQ(c.painted.cursorCol, c.written.cursorCol);
  EXPECT_EQ(c.painted.cursorRow, c.written.cursorRow);
}

INSTANTIATE_TEST_SUITE_P(ExpectedScreen, Painter, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
