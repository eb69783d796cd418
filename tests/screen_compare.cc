/*
 * Compares a wanted PC screen with the emulated terminal's, cell by cell and then the cursor, and
 * describes what differs as text. CompareScreens brings the PC side into the terminal's terms,
 * characters as Unicode and colours through PcToAnsi. ScreenMatches turns the text into a gtest
 * result, where an empty string means success.
 */
#include "screen_compare.h"

#include "platform/hosted/cp437.h"

int PcToAnsi(int pc) {
  // Red and blue trade places while the intensity bit stays: 1 gives 4, and 9 gives 4 + 8 = 12.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

std::string CompareScreens(const PcScreen& want, const TermScreen& got) {
  std::string diff;
  int shown = 0;
  // The index below is worked out from want's width alone, so unequal sizes must return before any
  // cell is read.
  if (want.cols != got.cols || want.rows != got.rows) return "screen sizes differ\n";
  for (int row = 1; row <= want.rows; ++row) {
    for (int col = 1; col <= want.cols; ++col) {
      const size_t i = static_cast<size_t>((row - 1) * want.cols + (col - 1));
      const uint8_t attr = want.attrs[i];
      const TermCell& cell = got.At(col, row);
      // An erased cell and a written blank look the same; both must carry
      // explicit colours.
      const char32_t glyph = cell.ch == 0 ? U' ' : cell.ch;
      const char32_t wanted = Cp437ToUnicode(want.chars[i]);
      const bool same = glyph == wanted && cell.fg == PcToAnsi(attr & 0x0F) &&
                        cell.bg == PcToAnsi((attr >> 4) & 7) && cell.blink == ((attr & 0x80) != 0);
      if (same) continue;
      // Counts every differing cell but describes only the first eight, so the total at the end is
      // complete.
      if (shown++ < 8) {
        diff += "column " + std::to_string(col) + ", row " + std::to_string(row) + ": want U+" +
                std::to_string(wanted) + " attr " + std::to_string(attr) + ", got U+" +
                std::to_string(glyph) + " fg " + std::to_string(cell.fg) + " bg " +
                std::to_string(cell.bg) + " blink " + std::to_string(cell.blink) + "\n";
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

testing::AssertionResult ScreenMatches(const PcScreen& want, const TermScreen& got) {
  const std::string diff = CompareScreens(want, got);
  if (diff.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << diff;
}
