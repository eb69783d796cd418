// The one small reader of the tables of codes the documents hold for
// readers: the README's (the report codes on POSIX and on the web: a
// Markdown section, the rows of its tables that start with a code, the
// `names` in a row) and the man page's list (roff, names in bold, each
// group followed by its code). Both give the same thing: each name with the
// code the document says it gives, and for which transfer.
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

// The name a document gives the code of every name it does not list.
inline constexpr char kAnyOtherName[] = "any other";

// A name and the code a document says it gives: on a read, on a write, or
// ("") wherever the document gives it no other code.
struct NamedCode {
  std::string name;
  int code;
  std::string on;  // "read", "write" or ""
};

// The names in backticks in a Markdown section's rows of codes, each with
// its row's code ("`EIO` on a read": on "read"); a row that says "any
// other" gives kAnyOtherName its code.
std::vector<NamedCode> TableCodes(const std::string& section);

// The man page's sentence that starts with `lead` ("Codes from the
// system:"), in roff: names in bold (.B, .BR), each group of them followed
// by its code, a code followed by "on a write" or "on a read" holding for
// that alone, "any other ... N" the code of any other; up to the sentence's
// full stop. None when there is no such sentence.
std::vector<NamedCode> ManPageCodes(const std::string& page, const std::string& lead);
