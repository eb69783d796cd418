#include "expected_screen.h"

#include "systems/hosted/cp437_hosted.h"

void PcScreen::Put(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = static_cast<size_t>((row - 1) * cols + (col - 1)) + i;
    chars[at] = static_cast<uint8_t>(text[i]);
    attrs[at] = attr;
  }
}

PcCell PcScreen::At(int col, int row) const {
  const size_t at = static_cast<size_t>((row - 1) * cols + (col - 1));
  return {chars[at], attrs[at]};
}

std::string PcScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    int end = cols;
    while (end > 0 && At(end, row).ch == ' ') --end;
    for (int col = 1; col <= end; ++col) AppendCp437Utf8(text, At(col, row).ch);
    text += '\n';
  }
  return text + "cursor at column " + std::to_string(cursorCol) + ", row " +
         std::to_string(cursorRow) + "\n";
}

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
const std::string kLineEnd = "\r\n";

constexpr uint8_t kBlack = 0;
constexpr uint8_t kBlue = 1;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kWhite = 15;
// The banner's title is centred on this column whatever the screen's width.
constexpr int kCentre = 40;

// The PC console as a run sees it, the run's statements counted: once the
// last one wanted has ended, nothing more reaches the screen.
class Replay {
 public:
  Replay(const ConsoleStart& start, int statements) : last_(statements) {
    s_.cols = start.cols;
    s_.rows = start.rows;
    s_.chars.assign(static_cast<size_t>(start.cols * start.rows), ' ');
    s_.attrs.assign(s_.chars.size(), start.attr);
    attr_ = start.attr;
  }

  bool Done() const { return made_ >= last_; }

  void Move(int col, int row) {
    if (Done()) return;
    if (col >= 1 && col <= s_.cols && row >= 1 && row <= s_.rows) col_ = col, row_ = row;
  }
  int Row() const { return row_; }
  // Foreground: the background bits stay, blink goes. Background: the
  // foreground and blink bits stay.
  void Foreground(uint8_t colour) {
    if (!Done()) attr_ = static_cast<uint8_t>((attr_ & 0x70) | colour);
  }
  void Background(uint8_t colour) {
    if (!Done()) attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4));
  }
  // One write statement.
  void Statement(const std::string& text) {
    if (Done()) return;
    Write(text);
    ++made_;
  }
  // After the statements: what the console or the terminal writes itself.
  void Write(const std::string& text) {
    for (const char c : text) Put(static_cast<uint8_t>(c));
  }

  PcScreen Screen() {
    s_.cursorCol = col_;
    s_.cursorRow = row_;
    return s_;
  }

 private:
  void Put(uint8_t c) {
    if (c == kBell) return;
    if (c == kCarriageReturn) {
      col_ = 1;
    } else if (c == kLineFeed) {
      Down();
    } else {
      const size_t at = static_cast<size_t>((row_ - 1) * s_.cols + col_ - 1);
      s_.chars[at] = c;
      s_.attrs[at] = attr_;
      if (++col_ > s_.cols) col_ = 1, Down();
    }
  }
  void Down() {
    if (row_ < s_.rows) {
      ++row_;
      return;
    }
    const size_t width = static_cast<size_t>(s_.cols);
    s_.chars.erase(s_.chars.begin(), s_.chars.begin() + static_cast<long>(width));
    s_.attrs.erase(s_.attrs.begin(), s_.attrs.begin() + static_cast<long>(width));
    s_.chars.insert(s_.chars.end(), width, ' ');
    s_.attrs.insert(s_.attrs.end(), width, attr_);
  }

  PcScreen s_;
  uint8_t attr_;
  int col_ = 1, row_ = 1;
  int made_ = 0;
  const int last_;
};

// The run's statements as the fixer makes them: the banner, the notice, the
// closing line, the last line end.
void RunStatements(Replay& r, const std::string& closing) {
  // The banner: white on black whatever the attribute was, the framed title
  // centred on row 1, the rule in blue one character a statement.
  r.Move(1, 1);
  r.Foreground(kLightGrey);
  r.Background(kBlack);
  r.Foreground(kWhite);
  r.Move(kCentre - static_cast<int>(kFramedTitle.size()) / 2, r.Row());
  r.Statement(kFramedTitle + kLineEnd);
  r.Foreground(kBlue);
  for (int i = 0; i < kRuleLength; ++i) r.Statement(std::string(1, kRuleCharacter));
  r.Foreground(kLightGrey);
  // The notice; its first text wraps on its own.
  r.Statement(kLineEnd);
  r.Statement(kNoticeFirst);
  r.Statement(kNoticeSecond + kLineEnd);
  r.Statement(kLineEnd);
  r.Statement(kGreeting + kLineEnd);
  r.Statement(kLineEnd);
  // The files are opened, patched and closed here.
  r.Statement((closing == kWrongDirectoryLine ? "\a" : "") + closing + kLineEnd);
  r.Statement(kLineEnd);
}

}  // namespace

PcScreen RunScreen(const RunEnd& end, const ConsoleStart& start) {
  Replay r(start, end.statements);
  RunStatements(r, end.closing);
  if (end.broken) r.Write("^C" + kLineEnd);
  if (!end.report.empty()) r.Write(end.report + kLineEnd);
  return r.Screen();
}

PcScreen EndScreen(const std::string& line, ReportTo to, const ConsoleStart& start) {
  if (!IsReportLine(line)) return RunScreen({.closing = line}, start);
  return RunScreen({.statements = kNoticeStatements, .report = to == ReportTo::kScreen ? line : ""},
                   start);
}

PcScreen BreakScreen(int n, const ConsoleStart& start) {
  return RunScreen({.statements = n, .broken = true}, start);
}
