// The screen model against a real terminal emulator: random write
// statements drive the model and the renderer, the renderer's bytes go into
// libvterm, and after every statement each cell and the cursor must agree.
#include <vterm.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text_screen.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "systems/hosted/cp437_hosted.h"
#include "systems/posix/pc_palette_posix.h"
#include "systems/posix/vt_renderer_posix.h"

namespace {

struct Size {
  int cols, rows;
};

// One random step: what the program could do to its console between two
// looks at the screen.
std::string Step(std::mt19937& gen, TextScreen& screen) {
  std::ostringstream what;
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  const int ops = pick(3);
  for (int i = 0; i < ops; ++i) {
    switch (pick(5)) {
      case 0: {
        const int col = pick(screen.cols + 10) - 5;
        const int row = pick(screen.rows + 10) - 5;
        screen.MoveCursor(col, row);
        what << "move " << col << "," << row << "; ";
        break;
      }
      case 1: {
        const uint8_t colour = static_cast<uint8_t>(pick(16) + (pick(4) == 0 ? 128 : 0));
        screen.SetForeground(colour);
        what << "fg " << int(colour) << "; ";
        break;
      }
      case 2: {
        const uint8_t colour = static_cast<uint8_t>(pick(16));
        screen.SetBackground(colour);
        what << "bg " << int(colour) << "; ";
        break;
      }
      case 3:
        if (pick(20) == 0) {
          screen.Clear();
          what << "clear; ";
        }
        break;
      default:
        break;
    }
  }
  // The statement itself: short, or long enough to wrap and scroll.
  const int length = pick(10) == 0 ? 200 + pick(3000) : pick(90);
  what << "write " << length << " bytes";
  for (int i = 0; i < length; ++i) {
    uint8_t b;
    switch (pick(12)) {
      case 0: b = kBell; break;
      case 1: b = kLineFeed; break;
      case 2: b = kCarriageReturn; break;
      case 3:
      case 4: b = static_cast<uint8_t>(pick(256)); break;
      default: b = static_cast<uint8_t>(' ' + pick(95)); break;
    }
    screen.Put(b);
  }
  return what.str();
}

std::string Differences(VTerm* vt, const TextScreen& screen, int termCols, Colours colours) {
  std::ostringstream diff;
  int n = 0;
  for (int row = 1; row <= screen.rows; ++row) {
    for (int col = 1; col <= termCols; ++col) {
      const TermCell cell = ReadCell(vt, col, row);
      bool same;
      if (col > screen.cols) {
        same = cell.ch == 0 || cell.ch == U' ';  // beyond the screen: never written
      } else {
        const Cell& want = screen.At(col, row);
        same = CellShows(cell, want.ch, want.attr, colours);
      }
      if (!same && n++ < 5) diff << "cell " << col << "," << row << " differs; ";
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  if (pos.col + 1 != screen.cursorCol || pos.row + 1 != screen.cursorRow) {
    diff << "cursor at " << pos.col + 1 << "," << pos.row + 1 << " not " << screen.cursorCol
         << "," << screen.cursorRow;
  }
  return diff.str();
}

struct Style {
  const char* name;
  TerminalMode mode;
  Colours colours;
};

constexpr Style kStyles[] = {
    {"Colours16", TerminalMode::kColours16, Colours::kIndexed},
    {"TrueColour", TerminalMode::kTrueColour, Colours::kPcRgb},
    {"NoColour", TerminalMode::kNoColour, Colours::kNone},
};

// Replays one stream of statements on a terminal of the given size; the
// console is 80 columns or the terminal's width if that is less. Every
// colour the renderer sends must also be one the style allows.
void Replay(Size size, const Style& style, uint32_t stream, int statements, long& compared) {
  std::mt19937 gen(stream);
  const int cols = std::min(80, size.cols);
  TextScreen screen;
  screen.Reset(cols, size.rows, 0x07);
  VtRenderer renderer;
  renderer.SetMode(style.mode);
  renderer.Reset(cols, size.rows);
  int bells = 0;
  VTerm* vt = NewEmulator(size.rows, size.cols, &bells);
  screen.Clear();  // as the fixer starts
  std::string out;
  uint64_t wantBells = 0;
  for (int i = 1; i <= statements; ++i) {
    const std::string what = Step(gen, screen);
    wantBells += screen.events.bells;
    out.clear();
    renderer.Render(screen, out);
    vterm_input_write(vt, out.data(), out.size());
    const std::string diff = Differences(vt, screen, size.cols, style.colours) +
                             SgrColourFaults(out, style.colours);
    ++compared;
    if (!diff.empty() || static_cast<uint64_t>(bells) != wantBells) {
      ADD_FAILURE() << style.name << ", " << size.cols << "x" << size.rows << ", stream " << stream
                    << ", statement " << i << " (" << what << "): " << diff << " bells " << bells
                    << " want " << wantBells << "\n  replay: QUORVA8_SCREEN_STREAM=" << stream;
      break;
    }
  }
  vterm_free(vt);
}

class ScreenAgainstTerminal : public testing::TestWithParam<Style> {};

TEST_P(ScreenAgainstTerminal, RandomStatementsOnSeveralSizes) {
  const Size sizes[] = {{80, 25}, {80, 50}, {40, 25}, {132, 43}, {20, 5}};
  constexpr int kStatementsPerSize = 2000;
  uint32_t stream = 1;
  if (const char* replay = std::getenv("QUORVA8_SCREEN_STREAM")) {
    stream = static_cast<uint32_t>(std::strtoul(replay, nullptr, 10));
  }
  long compared = 0;
  for (const Size& size : sizes) {
    Replay(size, GetParam(), stream + (&size - sizes), kStatementsPerSize, compared);
  }
  std::cout << GetParam().name << ": compared " << compared
            << " statements on 80x25, 80x50, 40x25, 132x43, 20x5\n";
}

INSTANTIATE_TEST_SUITE_P(Style, ScreenAgainstTerminal, testing::ValuesIn(kStyles),
                         [](const auto& info) { return std::string(info.param.name); });

// The SGR parameter lists in the bytes, in order.
std::vector<std::string> SgrLists(const std::string& bytes) {
  std::vector<std::string> lists;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') lists.push_back(bytes.substr(at + 2, end - at - 2));
  }
  return lists;
}

// A colour change costs what it must: after the first pen, which resets the
// terminal and gives both colours, only what changed goes out. The 16
// colours keep their full pen of today.
TEST(Pen, SendsWhatChanged) {
  struct Case {
    TerminalMode mode;
    uint8_t start;                          // the attribute of the clear
    int fg, bg;                             // then set, -1 for unchanged
    std::vector<std::string> first, change;  // SGRs of the clear, of one cell after
  };
  constexpr TerminalMode kRgb = TerminalMode::kTrueColour, kNone = TerminalMode::kNoColour;
  const std::vector<std::string> grey = {"0;38;2;170;170;170;48;2;0;0;0"};
  const Case cases[] = {
      {kRgb, 0x07, 15, -1, grey, {"38;2;255;255;255"}},
      {kRgb, 0x07, -1, 1, grey, {"48;2;0;0;170"}},
      {kRgb, 0x07, 14, 4, grey, {"38;2;255;255;85;48;2;170;0;0"}},
      {kRgb, 0x07, 0x80 | 6, -1, grey, {"5;38;2;170;85;0"}},
      {kRgb, 0x07, 0x80 | 7, -1, grey, {"5"}},
      {kRgb, 0x87, 7, -1, {"0;5;38;2;170;170;170;48;2;0;0;0"}, {"25"}},
      {kRgb, 0x07, 7, 0, grey, {}},
      {kRgb, 0x1F, 0x80 | 15, -1, {"0;38;2;255;255;255;48;2;0;0;170"}, {"5"}},
      {kNone, 0x07, 15, 1, {"0"}, {}},
      {kNone, 0x07, 0x80 | 15, -1, {"0"}, {"5"}},
      {TerminalMode::kColours16, 0x07, 15, -1, {"0;37;40"}, {"0;97;40"}},
      {TerminalMode::kColours16, 0x07, 0x80 | 7, -1, {"0;37;40"}, {"0;5;37;40"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", from "
                                    << int(c.start) << " fg " << c.fg << " bg " << c.bg);
    TextScreen screen;
    screen.Reset(10, 2, c.start);
    VtRenderer renderer;
    renderer.SetMode(c.mode);
    renderer.Reset(10, 2);
    screen.Clear();
    std::string out;
    renderer.Render(screen, out);
    EXPECT_EQ(SgrLists(out), c.first);
    if (c.fg >= 0) screen.SetForeground(static_cast<uint8_t>(c.fg));
    if (c.bg >= 0) screen.SetBackground(static_cast<uint8_t>(c.bg));
    screen.Put('x');
    out.clear();
    renderer.Render(screen, out);
    EXPECT_EQ(SgrLists(out), c.change);
  }
}

// The check of what is sent, on bytes made to fail it: a palette index, a
// colour not the PC's, the terminal's default, a colour where none may be.
TEST(SgrCheck, FindsColoursNotAllowed) {
  struct Case {
    const char* bytes;
    Colours colours;
    bool allowed;
  };
  const Case cases[] = {
      {"\x1b[0;38;2;170;85;0;48;2;0;0;170mx\x1b[5;38;2;85;255;255m", Colours::kPcRgb, true},
      {"\x1b[38;5;4m", Colours::kPcRgb, false},
      {"\x1b[0;37;40m", Colours::kPcRgb, false},
      {"\x1b[38;2;170;170;0m", Colours::kPcRgb, false},
      {"\x1b[48;2;0;0m", Colours::kPcRgb, false},
      {"\x1b[38;2;0;0;170;39m", Colours::kPcRgb, false},
      {"\x1b[0;5;97;44m\x1b[2J", Colours::kIndexed, true},
      {"\x1b[49m", Colours::kIndexed, false},
      {"\x1b[48;2;0;0;0m", Colours::kIndexed, false},
      {"\x1b[0m\x1b[5m\x1b[25m\x1b[1;1H", Colours::kNone, true},
      {"\x1b[0;90m", Colours::kNone, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SgrColourFaults(c.bytes, c.colours).empty(), c.allowed) << c.bytes + 1;
  }
}

// The VGA's text colours: each channel 0xAA for the colour's own bit and 0x55
// more for the bright bit, except brown, whose green is only 0x55.
TEST(PcPalette, IsTheVgaTextPalette) {
  constexpr int kBrown = 6;
  for (int colour = 0; colour < kPcColours; ++colour) {
    const int bright = (colour & 8) ? 0x55 : 0;
    const int red = ((colour & 4) ? 0xAA : 0) + bright;
    const int green = colour == kBrown ? 0x55 : ((colour & 2) ? 0xAA : 0) + bright;
    const int blue = ((colour & 1) ? 0xAA : 0) + bright;
    EXPECT_EQ(kPcPalette[colour], static_cast<uint32_t>(red << 16 | green << 8 | blue))
        << "colour " << colour;
  }
}

// What the terminal is sent follows what its environment says of it.
TEST(TerminalMode, FromTheEnvironment) {
  struct Case {
    const char *term, *colorterm, *noColor;
    TerminalMode mode;
  };
  constexpr TerminalMode k16 = TerminalMode::kColours16, kRgb = TerminalMode::kTrueColour,
                         kNone = TerminalMode::kNoColour, kPlain = TerminalMode::kPlainLines;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, k16},
      {"xterm-256color", nullptr, nullptr, k16},
      {"xterm-256color", "truecolor", nullptr, kRgb},
      {"xterm-256color", "24bit", nullptr, kRgb},
      {nullptr, "truecolor", nullptr, kRgb},
      {"xterm", "yes", nullptr, k16},
      {"xterm", "TRUECOLOR", nullptr, k16},
      {"xterm", "", nullptr, k16},
      {"xterm", "truecolor", "1", kNone},
      {"xterm", nullptr, "yes", kNone},
      {"xterm", "truecolor", "", kRgb},
      {"xterm", nullptr, "", k16},
      {"dumb", nullptr, nullptr, kPlain},
      {"dumb", "truecolor", "1", kPlain},
      {"dumber", nullptr, nullptr, k16},
      {"", nullptr, nullptr, k16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalModeFor(c.term, c.colorterm, c.noColor), c.mode)
        << "TERM=" << (c.term ? c.term : "(unset)") << " COLORTERM="
        << (c.colorterm ? c.colorterm : "(unset)") << " NO_COLOR=" << (c.noColor ? c.noColor : "(unset)");
  }
}

}  // namespace
