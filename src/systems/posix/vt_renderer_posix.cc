#include "systems/posix/vt_renderer_posix.h"

#include <algorithm>
#include <cstring>

#include "systems/hosted/cp437_hosted.h"
#include "systems/posix/pc_palette_posix.h"

namespace {

constexpr char kEsc[] = "\x1b[";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kEraseLine[] = "\x1b[2K";

// PC colour order (blue is 1) to ANSI order (red is 1).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr char kSgrReset[] = "0";
constexpr char kSgrBlink[] = "5";
constexpr char kSgrSteady[] = "25";
constexpr char kSgrRgbForeground[] = "38;2;";
constexpr char kSgrRgbBackground[] = "48;2;";
constexpr char kDumbTerminal[] = "dumb";
constexpr const char* kTrueColourNames[] = {"truecolor", "24bit"};
constexpr int kBrightBit = 8;
// The longest run of unchanged cells rewritten rather than moved over; a
// cursor move costs 6 to 8 bytes.
constexpr int kMaxRewrite = 6;

uint32_t Pack(const Cell& cell) { return cell.ch | uint32_t{cell.attr} << 8; }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendRgb(std::string& out, uint32_t rgb) {
  AppendNumber(out, RedOf(rgb));
  out += ';';
  AppendNumber(out, GreenOf(rgb));
  out += ';';
  AppendNumber(out, BlueOf(rgb));
}

}  // namespace

TerminalMode TerminalModeFor(const char* term, const char* colorterm, const char* noColor) {
  if (term && std::strcmp(term, kDumbTerminal) == 0) return TerminalMode::kPlainLines;
  if (noColor && noColor[0] != '\0') return TerminalMode::kNoColour;
  for (const char* name : kTrueColourNames) {
    if (colorterm && std::strcmp(colorterm, name) == 0) return TerminalMode::kTrueColour;
  }
  return TerminalMode::kColours16;
}

void VtRenderer::SetMode(TerminalMode mode) {
  mode_ = mode;
  pen_ = -1;
}

void VtRenderer::Reset(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  shown_.assign(static_cast<size_t>(cols) * rows, kUnknown);
  termCol_ = 0;
  termRow_ = 0;
  pen_ = -1;
  allUnknown_ = true;
}

void VtRenderer::MoveTo(int col, int row, std::string& out) {
  if (col == termCol_ && row == termRow_) return;
  out += kEsc;
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
  termCol_ = col;
  termRow_ = row;
}

// 16 colours: the whole pen every time, both colours explicit, never the
// terminal's default; bright foregrounds are 90-97 rather than bold, which
// many terminals do not brighten.
void VtRenderer::SetPen(uint8_t attr, std::string& out) {
  if (pen_ == attr) return;
  if (mode_ != TerminalMode::kColours16) return ChangePen(attr, out);
  const int fg = attr & kForegroundBits;
  const int bg = (attr & kBackgroundBits) >> 4;
  out += kEsc;
  out += "0;";
  if (attr & kBlinkBit) out += "5;";
  AppendNumber(out, ((fg & kBrightBit) ? kSgrBrightForeground : kSgrForeground) +
                        kAnsiColour[fg & 7]);
  out += ';';
  AppendNumber(out, kSgrBackground + kAnsiColour[bg]);
  out += 'm';
  pen_ = attr;
}

// Only what differs from the pen the terminal holds: a new foreground costs
// one 38;2, blink 5 or 25. The first pen resets everything else the terminal
// may have had and gives both colours, so no default colour is ever shown.
void VtRenderer::ChangePen(uint8_t attr, std::string& out) {
  const bool known = pen_ >= 0;
  const int changed = known ? (pen_ ^ attr) : 0xFF;
  const size_t start = out.size();
  auto next = [&] { out += out.size() == start ? kEsc : ";"; };
  if (!known) {
    next();
    out += kSgrReset;
  }
  if ((changed & kBlinkBit) && (known || (attr & kBlinkBit))) {
    next();
    out += (attr & kBlinkBit) ? kSgrBlink : kSgrSteady;
  }
  if (mode_ == TerminalMode::kTrueColour) {
    if (changed & kForegroundBits) {
      next();
      out += kSgrRgbForeground;
      AppendRgb(out, kPcPalette[attr & kForegroundBits]);
    }
    if (changed & kBackgroundBits) {
      next();
      out += kSgrRgbBackground;
      AppendRgb(out, kPcPalette[(attr & kBackgroundBits) >> 4]);
    }
  }
  if (out.size() != start) out += 'm';
  pen_ = attr;
}

// A line feed on the bottom row scrolls the terminal as it scrolled the model;
// the new row is then erased in its own attribute, whatever the terminal's
// idea of background colour erase.
void VtRenderer::ScrollUp(uint8_t blankAttr, std::string& out) {
  MoveTo(1, rows_, out);
  out += '\n';
  termCol_ = 0;  // column 1 with ONLCR, unchanged without: let the next move say
  std::move(shown_.begin() + cols_, shown_.end(), shown_.begin());
  SetPen(blankAttr, out);
  out += kEraseLine;
  std::fill(shown_.end() - cols_, shown_.end(), Pack(Cell{kBlank, blankAttr}));
}

void VtRenderer::Put(const Cell& cell, int col, int row, std::string& out) {
  MoveTo(col, row, out);
  SetPen(cell.attr, out);
  AppendCp437Utf8(out, cell.ch);
  shown_[(row - 1) * cols_ + (col - 1)] = Pack(cell);
  // After the last column a terminal holds its cursor there, waiting to
  // wrap, or wraps at once: neither is column+1, so move explicitly.
  termCol_ = col < cols_ ? col + 1 : 0;
}

void VtRenderer::Render(TextScreen& screen, std::string& out) {
  const ScreenEvents events = screen.TakeEvents();
  out.append(events.bells, static_cast<char>(kBell));
  if (events.cleared) {
    SetPen(events.clearAttr, out);
    out += kEraseScreen;
    std::fill(shown_.begin(), shown_.end(), Pack(Cell{kBlank, events.clearAttr}));
  }
  for (int i = 0; i < events.scrollAttrCount; ++i) ScrollUp(events.scrollAttrs[i], out);

  // Only the rows the statement may have changed can differ, unless the
  // terminal's contents are unknown.
  const int top = allUnknown_ ? 1 : events.changedTop;
  const int bottom = allUnknown_ ? rows_ : events.changedBottom;
  allUnknown_ = false;
  for (int row = top; row >= 1 && row <= bottom; ++row) {
    for (int col = 1; col <= cols_; ++col) {
      const Cell& cell = screen.At(col, row);
      if (shown_[(row - 1) * cols_ + (col - 1)] == Pack(cell)) continue;
      // A short run of unchanged cells is cheaper to write again than to
      // move over: "Happy Reading" costs one space, not a cursor move.
      if (row == termRow_ && termCol_ > 0 && termCol_ < col && col - termCol_ <= kMaxRewrite) {
        for (int c = termCol_; c < col; ++c) Put(screen.At(c, row), c, row, out);
      }
      Put(cell, col, row, out);
    }
  }
  MoveTo(screen.cursorCol, screen.cursorRow, out);
}
