#include "systems/hosted/plain_lines_hosted.h"

#include "systems/hosted/cp437_hosted.h"

namespace {

std::string RowText(const TextScreen& screen, int row) {
  int end = screen.cols;
  while (end > 0 && screen.At(end, row).ch == kBlank) --end;
  std::string text;
  for (int col = 1; col <= end; ++col) AppendCp437Utf8(text, screen.At(col, row).ch);
  return text;
}

}  // namespace

void PlainLines::Render(TextScreen& screen, std::string& out, bool final) {
  const ScreenEvents events = screen.TakeEvents();
  const uint64_t top = screen.scrolledTotal;  // row 1, counted from the start
  if (events.cleared) printed_ = top - events.scrolls;  // a new page
  uint64_t end = top + screen.cursorRow - 1;
  if (final && !RowText(screen, screen.cursorRow).empty()) ++end;
  for (; printed_ < end; ++printed_) {
    // A row that scrolled away within one statement is gone; keep its line.
    if (printed_ >= top) out += RowText(screen, static_cast<int>(printed_ - top) + 1);
    out += '\n';
  }
}
