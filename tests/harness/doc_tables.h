// The one small reader of the tables the README holds for readers (the
// report codes, on POSIX and on the web): a section under its heading, the
// rows of its tables that start with a code, and the `names` in a row.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The text from the line `heading` ("### Report codes") to the next
// heading; "" if there is no such line.
std::string MarkdownSection(const std::string& text, const std::string& heading);

// A row of a table whose first cell is a number.
struct CodeRow {
  int code;
  std::vector<std::string> cells;  // after the code's, trimmed
  std::string line;
};
std::vector<CodeRow> CodeRows(const std::string& section);

// Each name in backticks in the text, with what follows it up to the next
// comma, semicolon or name: "`EIO` on a read" gives {"EIO", " on a read"}.
std::vector<std::pair<std::string, std::string>> QuotedNames(const std::string& text);
