// The DOS code each browser error gives, against a table written out here,
// and that table against the README's codes on the web: most of these errors
// cannot be made in a test browser at will, so the suite in Chromium cannot
// show a wrong one.
#include <cstdint>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "doc_tables.h"
#include "magazine_fixture.h"
#include "systems/web/error_codes_web.h"

namespace {

constexpr uint16_t kAnyOther = 162;

struct DomRow {
  const char* name;
  uint16_t code;
};

const DomRow kRows[] = {
    {"NotFoundError", 2},
    {"TypeMismatchError", 5},
    {"NotAllowedError", 5},
    {"SecurityError", 5},
    {"NoModificationAllowedError", 5},
    {"InvalidStateError", 5},
    {"QuotaExceededError", 101},
    // Any other: some the browser could give, and names that are not quite.
    {"NotReadableError", kAnyOther},
    {"AbortError", kAnyOther},
    {"TypeError", kAnyOther},
    {"DataError", kAnyOther},
    {"Error", kAnyOther},
    {"", kAnyOther},
    {"notfounderror", kAnyOther},
    {"NotFoundErrorX", kAnyOther},
    {"NotFound", kAnyOther},
};

TEST(DosCodeForDomError, GivesTheTablesCode) {
  for (const DomRow& row : kRows) {
    EXPECT_EQ(DosCodeForDomError(row.name), row.code) << "\"" << row.name << "\"";
  }
}

// The README's "Report codes on the web": each `Name` in a row with that
// row's code, and the code of "any other".
TEST(DosCodeForDomError, AgreesWithTheReadme) {
  const std::string section = MarkdownSection(ReadFileBytes(QUORVA8_README), "### Report codes on the web");
  ASSERT_FALSE(section.empty()) << "no \"Report codes on the web\" in the README";
  std::map<std::string, int> said;
  int anyOther = -1;
  for (const NamedCode& c : TableCodes(section)) {
    if (c.name == kAnyOtherName) anyOther = c.code;
    if (std::regex_match(c.name, std::regex("[A-Za-z]+Error"))) said[c.name] = c.code;
  }
  ASSERT_FALSE(said.empty()) << section;
  EXPECT_EQ(anyOther, kAnyOther);
  for (const auto& [name, code] : said) {
    EXPECT_EQ(DosCodeForDomError(name.c_str()), code) << "the README gives " << name << " " << code;
  }
  // And every name of the table is in the README.
  for (const DomRow& row : kRows) {
    if (row.code == kAnyOther) continue;
    EXPECT_EQ(said.count(row.name), 1u) << row.name << " is not in the README";
  }
}

}  // namespace
