#include "screen/title_banner.h"

#include <stdint.h>

#include "core/console.h"
#include "core/io_status.h"
#include "core/write_statement.h"
#include "report_locations.h"

namespace {

constexpr uint8_t kTitleMark = 254;  // small filled square
constexpr uint8_t kRuleChar = 196;   // horizontal line
constexpr int kRuleLength = 80;
constexpr int kCentreColumn = 40;  // of an 80-column screen, whatever the width

constexpr uint8_t kBlack = 0;
constexpr uint8_t kBlue = 1;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kWhite = 15;

}  // namespace

void WriteCentered(Text line) {
  // A line of 80 or more gives column 0 or less, which the console ignores.
  GotoXY(kCentreColumn - line.length / 2, WhereY());
  WriteLine(line);
  CheckIoStatus(kAtCenteredLine);
}

void ShowTitle(Text title) {
  GotoXY(1, 1);
  TextColor(kLightGrey);
  TextBackground(kBlack);
  TextColor(kWhite);

  ShortString framed;  // cut at 255 characters, as every joined string is
  framed.Append(static_cast<char>(kTitleMark));
  framed.Append(' ');
  framed.Append(title);
  framed.Append(' ');
  framed.Append(static_cast<char>(kTitleMark));
  WriteCentered(framed.AsText());

  TextColor(kBlue);
  const char rule = static_cast<char>(kRuleChar);
  for (int i = 0; i < kRuleLength; ++i) {
    WriteText(Text(&rule, 1));
    CheckIoStatus(kAtRule);
  }
  TextColor(kLightGrey);
}
