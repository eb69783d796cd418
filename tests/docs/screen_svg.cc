// Runs the fixer on a pseudo-terminal that takes 24-bit colour, in a made-up
// magazine directory, replays what the terminal received through libvterm,
// and draws the final screen as SVG: one text cell per character in the RGB
// libvterm shows for it (the PC's palette), and the cursor, in the web
// page's font (the VGA's 9x16 glyphs stretched 4:3, built into build-web/),
// carried inside the picture so that it needs nothing beside it.
//   screen-svg all-done|wrong-directory OUT.svg FONT.woff2
#include <cstdio>
#include <fstream>
#include <string>

#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_dump.h"
#include "systems/posix/pc_palette_posix.h"

namespace {

// The PC's 720 x 400 text mode on a 4:3 screen, 720 x 540: a cell 9 pixels
// wide and 21.6 tall, the font at the size that makes its advance 9 (its
// ascent 1.0125 of that size, stretched 1.35 times as its glyphs are).
constexpr int kCellWidth = 9;
constexpr double kCellHeight = 21.6;
constexpr double kBaseline = 16.2;
constexpr int kFontSize = 16;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The font as a data: URL, its bytes in base64 by coreutils' base64.
std::string FontUrl(const std::string& font) {
  std::string out = "data:font/woff2;base64,";
  FILE* pipe = popen(("base64 -w0 '" + font + "'").c_str(), "r");
  if (pipe == nullptr) return "";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "";
}

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;

// A cell's colour as libvterm shows it; a default one (the run sends none)
// as the PC's.
std::string Colour(int rgb, int fallbackPcColour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X",
                rgb < 0 ? static_cast<unsigned>(kPcPalette[fallbackPcColour]) : static_cast<unsigned>(rgb));
  return text;
}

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

std::string Svg(const ScreenDump& s, const std::string& fontUrl) {
  const int width = s.cols * kCellWidth;
  const std::string height = Number(s.rows * kCellHeight);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + height + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + height + "\">\n";
  out += "<style>@font-face { font-family: \"PC VGA 9x16\"; src: url(\"" + fontUrl + "\") format(\"woff2\"); }</style>\n";
  const std::string black = Colour(-1, kBlack);
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + black + "\"/>\n";
  // Backgrounds, a run of equal colour per rectangle.
  for (int row = 1; row <= s.rows; ++row) {
    for (int col = 1; col <= s.cols;) {
      const std::string bg = Colour(s.At(col, row).bgRgb, kBlack);
      int end = col;
      while (end <= s.cols && Colour(s.At(end, row).bgRgb, kBlack) == bg) ++end;
      if (bg != black) {
        out += "<rect x=\"" + std::to_string((col - 1) * kCellWidth) + "\" y=\"" +
               Number((row - 1) * kCellHeight) + "\" width=\"" +
               std::to_string((end - col) * kCellWidth) + "\" height=\"" +
               Number(kCellHeight) + "\" fill=\"" + bg + "\"/>\n";
      }
      col = end;
    }
  }
  out += "<g font-family=\"'PC VGA 9x16', DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\" text-anchor=\"middle\">\n";
  for (int row = 1; row <= s.rows; ++row) {
    for (int col = 1; col <= s.cols; ++col) {
      const DumpCell& cell = s.At(col, row);
      if (cell.glyph == U' ') continue;
      out += "<text x=\"" + Number((col - 1) * kCellWidth + kCellWidth / 2.0) + "\" y=\"" +
             Number((row - 1) * kCellHeight + kBaseline) + "\" fill=\"" +
             Colour(cell.fgRgb, kLightGrey) + "\">";
      AppendEscaped(out, cell.glyph);
      out += "</text>\n";
    }
  }
  out += "</g>\n";
  // The PC's cursor: an underline at the foot of its cell.
  const DumpCell& under = s.At(s.cursorCol, s.cursorRow);
  out += "<rect x=\"" + std::to_string((s.cursorCol - 1) * kCellWidth) + "\" y=\"" +
         Number(s.cursorRow * kCellHeight - 3) + "\" width=\"" +
         std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" + Colour(under.fgRgb, kLightGrey) + "\"/>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 4 ? argv[1] : "";
  if (which != "all-done" && which != "wrong-directory") {
    std::fprintf(stderr, "usage: screen-svg all-done|wrong-directory OUT.svg FONT.woff2\n");
    return 2;
  }
  const std::string fontUrl = FontUrl(argv[3]);
  if (fontUrl.empty()) {
    std::fprintf(stderr, "cannot read the font %s\n", argv[3]);
    return 1;
  }
  TempDir dir;
  Magazine().WriteTo(dir);
  if (which == "wrong-directory") std::remove(dir.Path(kInfo).c_str());
  RunOptions options;
  options.dir = dir.path;
  options.env = {{"COLORTERM", "truecolor"}};
  const RunResult run = RunProgram(options);
  if (run.timedOut || run.exitCode != 0) {
    std::fprintf(stderr, "the run failed (exit code %d)\n", run.exitCode);
    return 1;
  }
  std::ofstream(argv[2]) << Svg(run.screen, fontUrl);
  return 0;
}
