// Runs the fixer on a pseudo-terminal in a made-up magazine directory,
// replays what the terminal received through libvterm, and draws the final
// screen as SVG: one text cell per character, the PC's 16 colours, the cursor.
//   screen-svg all-done|wrong-directory OUT.svg
#include <cstdio>
#include <fstream>
#include <string>

#include "magazine_fixture.h"
#include "pty_session.h"

namespace {

// Columns and rows count from 1, so a cell's left edge is (col - 1) * 10 and its top is (row - 1)
// * 20. The baseline sits 15 below the top, which leaves 5 for descenders.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 15;
constexpr int kFontSize = 16;

// By libvterm's palette index (ANSI order): the PC's own colours.
constexpr const char* kPalette[16] = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};

// A negative index takes the fallback, and the mask keeps any other within the table, so 17 gives
// entry 1. The result points into kPalette, which lets Svg compare colours by pointer.
const char* Colour(int index, int fallback) { return kPalette[index < 0 ? fallback : index & 15]; }

// Anything beyond ASCII becomes a decimal character reference, so U+2588 is written as &#9608; and
// the output needs no encoding declaration.
void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: break;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
  }
}

std::string Svg(const TermScreen& s) {
  const int width = s.cols * kCellWidth;
  const int height = s.rows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  // Backgrounds, a run of equal colour per rectangle.
  for (int row = 1; row <= s.rows; ++row) {
    for (int col = 1; col <= s.cols;) {
      const char* bg = Colour(s.At(col, row).bg, 0);
      // The first comparison is of the cell with itself, so end moves at least one past col and
      // the outer loop always advances. The bound is tested before At is called.
      int end = col;
      while (end <= s.cols && Colour(s.At(end, row).bg, 0) == bg) ++end;
      // Black runs need no rectangle, since the full-size one already painted them.
      if (std::string(bg) != kPalette[0]) {
        out += "<rect x=\"" + std::to_string((col - 1) * kCellWidth) + "\" y=\"" +
               std::to_string((row - 1) * kCellHeight) + "\" width=\"" +
               std::to_string((end - col) * kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + bg + "\"/>\n";
      }
      col = end;
    }
  }
  out += "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\" text-anchor=\"middle\">\n";
  for (int row = 1; row <= s.rows; ++row) {
    for (int col = 1; col <= s.cols; ++col) {
      const TermCell& cell = s.At(col, row);
      // Empty cells need no glyph: their background is already drawn, and the cursor comes later.
      if (cell.ch == 0 || cell.ch == U' ') continue;
      // x is the middle of the cell, to match text-anchor on the group: column 1, row 2 gives x 5,
      // y 35.
      out += "<text x=\"" + std::to_string((col - 1) * kCellWidth + kCellWidth / 2) + "\" y=\"" +
             std::to_string((row - 1) * kCellHeight + kBaseline) + "\" fill=\"" +
             Colour(cell.fg, 7) + "\">";
      AppendEscaped(out, cell.ch);
      out += "</text>\n";
    }
  }
  out += "</g>\n";
  // The PC's cursor: an underline at the foot of its cell.
  const TermCell& under = s.At(s.cursorCol, s.cursorRow);
  // With rows counted from 1, cursorRow * kCellHeight is the cell's bottom edge, so row 1 puts the
  // bar at y 17 to 19. It comes last to lie over the text.
  out += "<rect x=\"" + std::to_string((s.cursorCol - 1) * kCellWidth) + "\" y=\"" +
         std::to_string(s.cursorRow * kCellHeight - 3) + "\" width=\"" +
         std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" + Colour(under.fg, 7) + "\"/>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count leaves this empty, which fails the next test, so argv[2] exists further
  // down.
  const std::string which = argc == 3 ? argv[1] : "";
  if (which != "all-done" && which != "wrong-directory") {
    std::fprintf(stderr, "usage: screen-svg all-done|wrong-directory OUT.svg\n");
    return 2;
  }
  TempDir dir;
  Magazine().WriteTo(dir);
  // The file has to go before the run starts, as the program must meet the directory without it.
  if (which == "wrong-directory") std::remove(dir.Path(kInfo).c_str());
  RunOptions options;
  options.dir = dir.path;
  const RunResult run = RunProgram(options);
  // Both scenes must end with exit code 0. Otherwise OUT.svg is not opened, and an earlier picture
  // stays as it was.
  if (run.timedOut || run.exitCode != 0) {
    std::fprintf(stderr, "the run failed (exit code %d)\n", run.exitCode);
    return 1;
  }
  std::ofstream(argv[2]) << Svg(run.screen);
  return 0;
}
