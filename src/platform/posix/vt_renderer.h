// Brings a VT/xterm-style terminal to show a TextScreen. It keeps a copy of
// what the terminal shows and sends only the cells that differ, so one
// write statement costs a few bytes, not a repaint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_screen.h"

struct VtRenderer {
  // The terminal's contents, cursor and pen are unknown until shown.
  void Reset(int cols, int rows);
  // Appends what makes the terminal equal `screen` (cells, colours, cursor,
  // bells) and takes the screen's events.
  void Render(TextScreen& screen, std::string& out);

 private:
  static constexpr uint32_t kUnknown = UINT32_MAX;
  void MoveTo(int col, int row, std::string& out);
  void SetPen(uint8_t attr, std::string& out);
  void ScrollUp(uint8_t blankAttr, std::string& out);
  void Put(const Cell& cell, int col, int row, std::string& out);

  int cols_ = 0;
  int rows_ = 0;
  std::vector<uint32_t> shown_;  // character | attribute << 8, or kUnknown
  int termCol_ = 0;              // 0: unknown
  int termRow_ = 0;
  int pen_ = -1;  // -1: unknown
};
