// The screen model against a real terminal emulator: random write
// statements drive the model and the renderer, the renderer's bytes go into
// libvterm, and after every statement each cell and the cursor must agree.
#include <vterm.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/hosted/cp437.h"
#include "platform/text_screen.h"
#include "platform/posix/vt_renderer.h"
#include "pty_session.h"
#include "screen_compare.h"

namespace {

// The terminal's size in cells. Replay caps the console's width at 80 columns but takes the height
// as it is.
struct Size {
  int cols, rows;
};

// One random step: what the program could do to its console between two
// looks at the screen.
std::string Step(std::mt19937& gen, TextScreen& screen) {
  std::ostringstream what;
  // Gives 0 to n - 1, so n must be positive. Each choice draws from gen, so adding, removing or
  // reordering a pick changes what a stream number replays.
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  const int ops = pick(3);
  for (int i = 0; i < ops; ++i) {
    switch (pick(5)) {
      case 0: {
        // Reaches past the screen on both sides: with 80 columns, pick(90) - 5 runs from -5 to 84.
        const int col = pick(screen.cols + 10) - 5;
        const int row = pick(screen.rows + 10) - 5;
        screen.MoveCursor(col, row);
        what << "move " << col << "," << row << "; ";
        break;
      }
      case 1: {
        // One time in four the colour carries 128, the bit that Differences looks for as blink in
        // a cell's attribute.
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
        // Clears are kept rare, one in a hundred of these operations, so that text and colours
        // build up between them.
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
  // One statement in ten has 200 to 3199 bytes, which can exceed the 2000 cells of an 80x25
  // screen; the others have 0 to 89.
  what << "write " << length << " bytes";
  for (int i = 0; i < length; ++i) {
    uint8_t b;
    // Of twelve equal chances, three are control bytes the screen acts on, two are any byte at
    // all, and seven are printable ASCII from 0x20 to 0x7E.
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

// Returns an empty string when the emulator shows what the model holds. The model counts columns
// and rows from 1 and libvterm from 0, hence the offsets by one.
std::string Differences(VTerm* vt, const TextScreen& screen, int termCols) {
  VTermScreen* vs = vterm_obtain_screen(vt);
  std::ostringstream diff;
  int n = 0;
  for (int row = 1; row <= screen.rows; ++row) {
    for (int col = 1; col <= termCols; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vs, VTermPos{row - 1, col - 1}, &cell);
      // libvterm gives 0 for a cell that holds no character, which looks the same as a space.
      const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      bool same;
      if (col > screen.cols) {
        same = glyph == U' ';  // beyond the screen: never written
      } else {
        const Cell& want = screen.At(col, row);
        // A default or RGB colour becomes -1, which PcToAnsi never returns, so a cell passes only
        // if its colours were set by palette index, even when it is blank.
        const auto idx = [](const VTermColor& c, bool isDefault) {
          return isDefault || !VTERM_COLOR_IS_INDEXED(&c) ? -1 : c.indexed.idx;
        };
        same = glyph == Cp437ToUnicode(want.ch) &&
               idx(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) == PcToAnsi(want.attr & 0x0F) &&
               idx(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) == PcToAnsi((want.attr >> 4) & 7) &&
               (cell.attrs.blink != 0) == ((want.attr & 0x80) != 0);
      }
      // Only the first five differing cells are described, since one misplaced scroll can change
      // the whole screen.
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

// Replays one stream of statements on a terminal of the given size; the
// console is 80 columns or the terminal's width if that is less.
void Replay(Size size, uint32_t stream, int statements, long& compared) {
  std::mt19937 gen(stream);
  // On the 132-column terminal the console is 80 wide, and Differences expects columns 81 to 132
  // to stay blank.
  const int cols = std::min(80, size.cols);
  TextScreen screen;
  screen.Reset(cols, size.rows, 0x07);
  VtRenderer renderer;
  renderer.Reset(cols, size.rows);
  int bells = 0;
  VTerm* vt = NewEmulator(size.rows, size.cols, &bells);
  screen.Clear();  // as the fixer starts
  std::string out;
  uint64_t wantBells = 0;
  for (int i = 1; i <= statements; ++i) {
    const std::string what = Step(gen, screen);
    // bells is a running total over the stream, so the counts of the single statements are summed
    // to compare with it.
    wantBells += screen.events.bells;
    // The buffer is reused, and the emulator must get only the bytes of this statement.
    out.clear();
    renderer.Render(screen, out);
    vterm_input_write(vt, out.data(), out.size());
    const std::string diff = Differences(vt, screen, size.cols);
    ++compared;
    if (!diff.empty() || static_cast<uint64_t>(bells) != wantBells) {
      ADD_FAILURE() << size.cols << "x" << size.rows << ", stream " << stream << ", statement " << i
                    << " (" << what << "): " << diff << " bells " << bells << " want "
                    << wantBells << "\n  replay: QUORVA8_SCREEN_STREAM=" << stream;
      // After a first mismatch the later statements would mostly repeat it, so the stream ends
      // here; the emulator is still freed below.
      break;
    }
  }
  vterm_free(vt);
}

TEST(ScreenAgainstTerminal, RandomStatementsOnSeveralSizes) {
  const Size sizes[] = {{80, 25}, {80, 50}, {40, 25}, {132, 43}, {20, 5}};
  // Five sizes make 10,000 statements when none fails; a failure ends only its own size's run.
  constexpr int kStatementsPerSize = 2000;
  uint32_t stream = 1;
  if (const char* replay = std::getenv("QUORVA8_SCREEN_STREAM")) {
    stream = static_cast<uint32_t>(std::strtoul(replay, nullptr, 10));
  }
  long compared = 0;
  for (const Size& size : sizes) Replay(size, stream + (&size - sizes), kStatementsPerSize, compared);
  std::cout << "compared " << compared << " statements on 80x25, 80x50, 40x25, 132x43, 20x5\n";
}

}  // namespace
