// Brings a VT/xterm-style terminal to show a TextScreen. It keeps a copy of
// what the terminal shows and sends only the cells that differ, so one
// write statement costs a few bytes, not a repaint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text_screen.h"

// What a terminal takes, as its environment says.
enum class TerminalMode {
  kColours16,   // SGR 30-37, 90-97, 40-47: the 16 colours in the terminal's theme
  kTrueColour,  // SGR 38;2 and 48;2 in the PC's own palette
  kNoColour,    // text, cursor, erase and blink, no colour at all
  kPlainLines,  // no escape sequences: the rows as plain lines (not drawn here)
};

// From the values of TERM, COLORTERM and NO_COLOR, null when unset. A dumb
// terminal wins over NO_COLOR, and NO_COLOR over COLORTERM.
TerminalMode TerminalModeFor(const char* term, const char* colorterm, const char* noColor);

struct VtRenderer {
  // How colours go out; 16 colours until set. It stays across resets.
  void SetMode(TerminalMode mode);
  // The terminal's contents, cursor and pen are unknown until shown.
  void Reset(int cols, int rows);
  // Appends what makes the terminal equal `screen` (cells, colours, cursor,
  // bells) and takes the screen's events.
  void Render(TextScreen& screen, std::string& out);

 private:
  static constexpr uint32_t kUnknown = UINT32_MAX;
  void MoveTo(int col, int row, std::string& out);
  void SetPen(uint8_t attr, std::string& out);
  void ChangePen(uint8_t attr, std::string& out);
  void ScrollUp(uint8_t blankAttr, std::string& out);
  void Put(const Cell& cell, int col, int row, std::string& out);

  int cols_ = 0;
  int rows_ = 0;
  std::vector<uint32_t> shown_;  // character | attribute << 8, or kUnknown
  int termCol_ = 0;              // 0: unknown
  int termRow_ = 0;
  int pen_ = -1;  // -1: unknown
  bool allUnknown_ = true;  // nothing shown is known: every row is compared
  TerminalMode mode_ = TerminalMode::kColours16;
};
