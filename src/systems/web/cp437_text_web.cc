// Prints the 256 glyphs of code page 437 as UTF-8, from the table the
// program draws its screen with: the list of characters the page's font is
// cut down to, so that the font holds every glyph the screen can show and
// nothing else.
#include <cstdint>
#include <cstdio>
#include <string>

#include "systems/hosted/cp437_hosted.h"

int main() {
  std::string text;
  for (int byte = 0; byte < 256; ++byte) AppendCp437Utf8(text, static_cast<uint8_t>(byte));
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
