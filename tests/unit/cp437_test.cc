/*
 * Checks the mapping from PC character bytes to Unicode, first against chosen glyphs, then over
 * bytes 1 to 255 for distinct, printable results whose UTF-8 form decodes back to the same code
 * point.
 */
#include <set>

#include <gtest/gtest.h>

#include "systems/hosted/cp437_hosted.h"

TEST(Cp437, GlyphsThatTheScreenRelies) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c : {Case{0x00, U' '}, Case{0x01, U'\u263A'}, Case{0x07, U'\u2022'},
                        Case{0x09, U'\u25CB'}, Case{0x0A, U'\u25D9'}, Case{0x0D, U'\u266A'},
                        Case{0x1B, U'\u2190'}, Case{'A', U'A'}, Case{0x7F, U'\u2302'},
                        Case{0x80, U'\u00C7'}, Case{0xB0, U'\u2591'}, Case{0xC4, U'\u2500'},
                        Case{0xDB, U'\u2588'}, Case{0xE1, U'\u00DF'}, Case{0xFE, U'\u25A0'},
                        Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

// Each byte has a glyph of its own (0 blank like the space), so no cell can
// be mistaken for another; and the UTF-8 form decodes back to it.
TEST(Cp437, EveryByteDistinctAndEncodedOnce) {
  std::set<char32_t> seen;
  // Byte 0 is left out: it gives the space that 0x20 also gives, so the insert would fail.
  for (int b = 1; b < 256; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(c).second) << "byte " << b;
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << "control code for " << b;
    std::string utf8;
    AppendCp437Utf8(utf8, static_cast<uint8_t>(b));
    // Stays 0 for a length other than 1 to 3, which then fails, since a glyph here is at least
    // 0x20.
    char32_t back = 0;
    const auto u = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 1) back = u(0);
    // For byte 0x80, C3 87 gives 3 << 6 | 7, which is U+00C7.
    if (utf8.size() == 2) back = (u(0) & 0x1F) << 6 | (u(1) & 0x3F);
    if (utf8.size() == 3) back = (u(0) & 0x0F) << 12 | (u(1) & 0x3F) << 6 | (u(2) & 0x3F);
    EXPECT_EQ(back, c) << "byte " << b;
  }
}
