// The 16 colours of the PC's text modes as the VGA shows them, by PC colour
// number (1 is blue, 4 red, 6 brown, 8-15 the bright ones), as 0xRRGGBB: what
// a terminal that takes 24-bit colour is given, whatever its theme.
#pragma once

#include <cstdint>

constexpr uint32_t kPcPalette[16] = {
    0x000000,  // 0 black
    0x0000AA,  // 1 blue
    0x00AA00,  // 2 green
    0x00AAAA,  // 3 cyan
    0xAA0000,  // 4 red
    0xAA00AA,  // 5 magenta
    0xAA5500,  // 6 brown
    0xAAAAAA,  // 7 light grey
    0x555555,  // 8 dark grey
    0x5555FF,  // 9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};

constexpr int kPcColours = 16;

constexpr int RedOf(uint32_t rgb) { return static_cast<int>(rgb >> 16) & 0xFF; }
constexpr int GreenOf(uint32_t rgb) { return static_cast<int>(rgb >> 8) & 0xFF; }
constexpr int BlueOf(uint32_t rgb) { return static_cast<int>(rgb) & 0xFF; }
