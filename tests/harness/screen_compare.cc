#include "screen_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/hosted/cp437.h"
#include "platform/posix/pc_palette.h"

namespace {

constexpr char kCsi[] = "\x1b[";
constexpr int kSgrRgb = 2;
constexpr int kSgrIndexed = 5;
constexpr int kSgrExtendedForeground = 38;
constexpr int kSgrExtendedBackground = 48;
constexpr int kSgrDefaultForeground = 39;
constexpr int kSgrDefaultBackground = 49;

bool ColourShows(int index, int rgb, int pcColour, Colours colours) {
  switch (colours) {
    case Colours::kIndexed: return index == PcToAnsi(pcColour);
    case Colours::kPcRgb: return index == -1 && rgb == static_cast<int>(kPcPalette[pcColour]);
    case Colours::kNone: return index == -1 && rgb == -1;
  }
  return false;
}

// SGR parameters that select a colour: foreground, background, bright ones,
// the default ones, and the extended 38/48.
bool IsColourParameter(int p) { return (p >= 30 && p <= 49) || (p >= 90 && p <= 107); }

bool IsPcRgb(int r, int g, int b) {
  const uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
  return std::find(std::begin(kPcPalette), std::end(kPcPalette), rgb) != std::end(kPcPalette);
}

}  // namespace

int PcToAnsi(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

bool CellShows(const TermCell& cell, uint8_t ch, uint8_t attr, Colours colours) {
  const char32_t glyph = cell.ch == 0 ? U' ' : cell.ch;
  return glyph == Cp437ToUnicode(ch) && ColourShows(cell.fg, cell.fgRgb, attr & 0x0F, colours) &&
         ColourShows(cell.bg, cell.bgRgb, (attr >> 4) & 7, colours) &&
         cell.blink == ((attr & 0x80) != 0);
}

std::string SgrColourFaults(const std::string& bytes, Colours colours) {
  std::string faults;
  for (size_t at = bytes.find(kCsi); at != std::string::npos; at = bytes.find(kCsi, at + 1)) {
    size_t end = at + 2;
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                  bytes[end] == ';' || bytes[end] == ':')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    const std::string text = bytes.substr(at + 2, end - at - 2);
    std::vector<int> p;
    for (size_t from = 0;;) {
      const size_t semi = text.find(';', from);
      p.push_back(std::atoi(text.substr(from, semi - from).c_str()));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    std::string fault;
    if (text.find(':') != std::string::npos) fault = "colon parameters";
    for (size_t i = 0; i < p.size() && fault.empty(); ++i) {
      if (!IsColourParameter(p[i])) continue;
      const bool extended = p[i] == kSgrExtendedForeground || p[i] == kSgrExtendedBackground;
      if (colours == Colours::kNone) {
        fault = "colour parameter " + std::to_string(p[i]);
      } else if (p[i] == kSgrDefaultForeground || p[i] == kSgrDefaultBackground) {
        fault = "the terminal's default colour";
      } else if (colours == Colours::kIndexed) {
        if (extended) fault = "extended colour " + std::to_string(p[i]);
      } else if (!extended) {
        fault = "not 24-bit: " + std::to_string(p[i]);
      } else if (i + 1 < p.size() && p[i + 1] == kSgrIndexed) {
        fault = "palette index " + std::to_string(p[i]) + ";5";
      } else if (i + 4 >= p.size() || p[i + 1] != kSgrRgb ||
                 !IsPcRgb(p[i + 2], p[i + 3], p[i + 4])) {
        fault = "not a PC colour";
      } else {
        i += 4;  // r;g;b
      }
    }
    if (!fault.empty() && faults.size() < 400) faults += "ESC[" + text + "m: " + fault + "\n";
  }
  return faults;
}

std::string CompareScreens(const PcScreen& want, const TermScreen& got, Colours colours) {
  std::string diff;
  int shown = 0;
  if (want.cols != got.cols || want.rows != got.rows) return "screen sizes differ\n";
  for (int row = 1; row <= want.rows; ++row) {
    for (int col = 1; col <= want.cols; ++col) {
      const size_t i = static_cast<size_t>((row - 1) * want.cols + (col - 1));
      const uint8_t attr = want.attrs[i];
      const TermCell& cell = got.At(col, row);
      if (CellShows(cell, want.chars[i], attr, colours)) continue;
      if (shown++ < 8) {
        diff += "column " + std::to_string(col) + ", row " + std::to_string(row) + ": want U+" +
                std::to_string(Cp437ToUnicode(want.chars[i])) + " attr " + std::to_string(attr) +
                ", got U+" + std::to_string(cell.ch ? cell.ch : U' ') + " fg " + std::to_string(cell.fg) + "/" +
                std::to_string(cell.fgRgb) + " bg " + std::to_string(cell.bg) + "/" +
                std::to_string(cell.bgRgb) + " blink " + std::to_string(cell.blink) + "\n";
      }
    }
  }
  if (want.cursorCol != got.cursorCol || want.cursorRow != got.cursorRow) {
    diff += "cursor: want column " + std::to_string(want.cursorCol) + ", row " +
            std::to_string(want.cursorRow) + "\n";
  }
  if (!diff.empty()) diff += std::to_string(shown) + " cells differ; the terminal shows:\n" + got.Dump();
  return diff;
}

testing::AssertionResult ScreenMatches(const PcScreen& want, const TermScreen& got, Colours colours) {
  const std::string diff = CompareScreens(want, got, colours);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << diff;
}
