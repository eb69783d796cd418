/*
 * Compares a dumped screen with the one a run must leave and describes each difference in text, so
 * that an empty string means agreement. CompareScreens first rejects a dump whose mode, size or
 * cell count does not fit, then puts the cells through CellShows, which compares raw bytes or
 * turns the PC attribute into terminal colours by way of PcToAnsi or kPcPalette. ScreenMatches
 * wraps that text as a gtest result. SgrColourFaults needs no dump: it works on the raw escape
 * sequences.
 */
#include "screen_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "systems/hosted/cp437_hosted.h"
#include "systems/posix/pc_palette_posix.h"

namespace {

constexpr char kCsi[] = "\x1b[";
constexpr int kSgrRgb = 2;
constexpr int kSgrIndexed = 5;
constexpr int kSgrExtendedForeground = 38;
constexpr int kSgrExtendedBackground = 48;
constexpr int kSgrDefaultForeground = 39;
constexpr int kSgrDefaultBackground = 49;

// pcColour indexes kPcPalette unchecked, so it must be 0 to 15; CellShows masks it first. With
// kIndexed the RGB is not looked at, while the other two modes insist that no palette index was
// set.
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

const char* ColoursName(Colours colours) {
  switch (colours) {
    case Colours::kIndexed: return "16 palette indexes";
    case Colours::kPcRgb: return "24-bit PC palette";
    case Colours::kNone: return "none";
  }
  return "?";
}

// `digits` is a least width, not a limit: 7 gives "07", and 0x1F600 with 4 digits gives "1F600".
std::string Hex(unsigned value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string CodePoint(char32_t c) { return "U+" + Hex(static_cast<unsigned>(c), 4); }

// A colour as a terminal shows it: palette index and RGB, or its default.
std::string TerminalColour(int index, int rgb) {
  if (index < 0 && rgb < 0) return "default";
  // One half may be missing: index 4 without an RGB reads "4/-", and 0xAA0000 without an index
  // reads "-/#AA0000".
  return (index < 0 ? std::string("-") : std::to_string(index)) + "/" +
         (rgb < 0 ? std::string("-") : "#" + Hex(static_cast<unsigned>(rgb), 6));
}

std::string Describe(const DumpCell& cell, Shows shows) {
  switch (shows) {
    case Shows::kBytes: return Hex(cell.ch) + " in " + Hex(cell.attr);
    case Shows::kGlyphAndAttr: return CodePoint(cell.glyph) + " in " + Hex(cell.attr);
    case Shows::kTerminal:
      return CodePoint(cell.glyph) + " fg " + TerminalColour(cell.fg, cell.fgRgb) + " bg " +
             TerminalColour(cell.bg, cell.bgRgb) + (cell.blink ? " blink" : "");
  }
  return "?";
}

bool IsPcRgb(int r, int g, int b) {
  const uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
  return std::find(std::begin(kPcPalette), std::end(kPcPalette), rgb) != std::end(kPcPalette);
}

}  // namespace

int PcToAnsi(int pc) {
  // The table swaps bits 0 and 2, the blue and red bits, and the brightness bit is added back
  // unchanged: PC 1 becomes 4, and PC 9 becomes 4 + 8 = 12.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

bool CellShows(const DumpCell& cell, Shows shows, uint8_t ch, uint8_t attr, Colours colours) {
  switch (shows) {
    case Shows::kBytes: return cell.ch == ch && cell.attr == attr;
    case Shows::kGlyphAndAttr: return cell.glyph == Cp437ToUnicode(ch) && cell.attr == attr;
    case Shows::kTerminal:
      // The background has three bits because bit 7 is blink. Attribute 0x1E with kIndexed wants
      // foreground 14 as index 11, background 1 as index 4, and no blink.
      return cell.glyph == Cp437ToUnicode(ch) &&
             ColourShows(cell.fg, cell.fgRgb, attr & 0x0F, colours) &&
             ColourShows(cell.bg, cell.bgRgb, (attr >> 4) & 7, colours) &&
             cell.blink == ((attr & 0x80) != 0);
  }
  return false;
}

std::string SgrColourFaults(const std::string& bytes, Colours colours) {
  std::string faults;
  for (size_t at = bytes.find(kCsi); at != std::string::npos; at = bytes.find(kCsi, at + 1)) {
    size_t end = at + 2;
    // A private marker such as the "?" in ESC[?25l stops this scan at once, so the test for 'm'
    // below drops the sequence. One cut off by the end of the bytes is dropped too.
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                  bytes[end] == ';' || bytes[end] == ':')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    const std::string text = bytes.substr(at + 2, end - at - 2);
    std::vector<int> p;
    for (size_t from = 0;;) {
      const size_t semi = text.find(';', from);
      // When no semicolon is left, semi - from is a huge count, which substr clamps to the end of
      // the text. An empty parameter reads as 0, so ESC[m becomes a single 0, which selects no
      // colour.
      p.push_back(std::atoi(text.substr(from, semi - from).c_str()));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    std::string fault;
    // The split above knows only semicolons, and atoi would read 38:5:1 as a plain 38, so the
    // colon form is reported before the parameters are looked at.
    if (text.find(':') != std::string::npos) fault = "colon parameters";
    for (size_t i = 0; i < p.size() && fault.empty(); ++i) {
      if (!IsColourParameter(p[i])) continue;
      const bool extended = p[i] == kSgrExtendedForeground || p[i] == kSgrExtendedBackground;
      // The order of these branches matters: kNone refuses every colour parameter, 39 and 49
      // included, before the other modes get to refuse those two by name.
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
        // Steps over the mode and the three components just checked, and the loop's own ++i goes
        // on to the next parameter: with 38 at index 0, i becomes 4 and then 5.
        i += 4;  // r;g;b
      }
    }
    // The length is tested before the line is added, so the text may pass 400 bytes by one line;
    // later faults are dropped.
    if (!fault.empty() && faults.size() < 400) faults += "ESC[" + text + "m: " + fault + "\n";
  }
  return faults;
}

std::string CompareScreens(const PcScreen& want, const ScreenDump& got, Colours colours) {
  if (got.shows != Shows::kTerminal && colours != Colours::kIndexed) {
    return "a dump of attribute bytes has no terminal colours to hold to " +
           std::string(ColoursName(colours)) + "\n";
  }
  if (got.cols != want.cols || got.rows != want.rows) {
    return "screen is " + std::to_string(got.cols) + "x" + std::to_string(got.rows) + ", not " +
           std::to_string(want.cols) + "x" + std::to_string(want.rows) + "\n";
  }
  // At() indexes the vector without a bounds check, so the count has to be right before the loop
  // below. A dump with no cells to read also ends here.
  if (got.cells.size() != static_cast<size_t>(got.cols * got.rows)) {
    return "the dump holds " + std::to_string(got.cells.size()) + " cells, not " +
           std::to_string(got.cols * got.rows) + "\n";
  }
  std::string diff;
  int shown = 0;
  for (int row = 1; row <= want.rows; ++row) {
    for (int col = 1; col <= want.cols; ++col) {
      const uint8_t ch = want.At(col, row).ch;
      const uint8_t attr = want.At(col, row).attr;
      const DumpCell& cell = got.At(col, row);
      if (CellShows(cell, got.shows, ch, attr, colours)) continue;
      // Counts every differing cell but describes only the first eight, so the total in the
      // summary stays true.
      if (shown++ < 8) {
        diff += "column " + std::to_string(col) + ", row " + std::to_string(row) + ": want " +
                Hex(ch) + " (" + CodePoint(Cp437ToUnicode(ch)) + ") in " + Hex(attr) + ", got " +
                Describe(cell, got.shows) + "\n";
      }
    }
  }
  if (want.cursorCol != got.cursorCol || want.cursorRow != got.cursorRow) {
    diff += "cursor at column " + std::to_string(got.cursorCol) + ", row " +
            std::to_string(got.cursorRow) + ", not column " + std::to_string(want.cursorCol) +
            ", row " + std::to_string(want.cursorRow) + "\n";
  }
  // Empty only if the cells and the cursor both agree. A wrong cursor alone still gets the full
  // report, with "0 cells differ".
  if (diff.empty()) return diff;
  std::string colourNote;
  if (got.shows == Shows::kTerminal) {
    colourNote = " (terminal colours: " + std::string(ColoursName(colours)) + ")";
  }
  return diff + std::to_string(shown) + " cells differ" + colourNote +
         ".\nThe screen the run must leave:\n" + want.Text() + "What it shows:\n" + got.Text();
}

testing::AssertionResult ScreenMatches(const PcScreen& want, const ScreenDump& got, Colours colours) {
  const std::string diff = CompareScreens(want, got, colours);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << diff;
}
