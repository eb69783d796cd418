// With no terminal to draw on, the screen goes out as plain UTF-8 lines: each
// row once the cursor has left it, without trailing blanks.
#pragma once

#include <cstdint>
#include <string>

#include "core/text_screen.h"

struct PlainLines {
  // Appends the rows finished since the last call; `final` adds the cursor's
  // own row when it holds anything.
  void Render(TextScreen& screen, std::string& out, bool final);

 private:
  uint64_t printed_ = 0;  // rows out so far, counted from the first row ever
};
