#include "platform/posix/vt_renderer.h"

#include <algorithm>

#include "platform/hosted/cp437.h"

namespace {

constexpr char kEsc[] = "\x1b[";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kEraseLine[] = "\x1b[2K";

// PC colour order (blue is 1) to ANSI order (red is 1).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kBrightBit = 8;
// The longest run of unchanged cells rewritten rather than moved over; a
// cursor move costs 6 to 8 bytes.
constexpr int kMaxRewrite = 6;

uint32_t Pack(const Cell& cell) { return cell.ch | uint32_t{cell.attr} << 8; }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

void VtRenderer::Reset(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  shown_.assign(static_cast<size_t>(cols) * rows, kUnknown);
  termCol_ = 0;
  termRow_ = 0;
  pen_ = -1;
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

// Every colour is explicit, so the screen looks the same on any theme; bright
// foregrounds are 90-97 rather than bold, which many terminals do not brighten.
void VtRenderer::SetPen(uint8_t attr, std::string& out) {
  if (pen_ == attr) return;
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

  for (int row = 1; row <= rows_; ++row) {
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
