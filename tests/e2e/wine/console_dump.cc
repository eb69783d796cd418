/*
 * Parses the probe's words in order, size, cursor, then cells, into a dump it resets first; a
 * failure can leave that dump partly filled.
 */
#include "console_dump.h"

#include <cstdio>
#include <sstream>

bool ParseConsoleDump(const std::string& text, ScreenDump& dump) {
  std::istringstream in(text);
  std::string word;
  dump = ScreenDump();
  dump.shows = Shows::kGlyphAndAttr;
  if (!(in >> word >> dump.cols >> dump.rows) || word != "size") return false;
  if (!(in >> word >> dump.cursorCol >> dump.cursorRow) || word != "cursor") return false;
  // Text after the last of cols * rows cells is left unread.
  for (int i = 0; i < dump.cols * dump.rows; ++i) {
    unsigned ch, attr;
    // "41:1F" gives glyph 0x41 and attribute 0x1F.
    if (!(in >> word) || std::sscanf(word.c_str(), "%X:%X", &ch, &attr) != 2) return false;
    DumpCell cell;
    cell.glyph = static_cast<char16_t>(ch);
    cell.attr = static_cast<uint8_t>(attr);
    dump.cells.push_back(cell);
  }
  return true;
}
