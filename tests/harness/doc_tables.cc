/*
 * Two written forms of a table of codes, Markdown rows and a roff sentence, become the same list
 * of NamedCode. MarkdownSection cuts out text that can be handed to TableCodes, which takes its
 * rows from CodeRows and runs QuotedNames over each whole line. ManPageCodes splits its sentence
 * into words and walks them once, holding names until their code comes. Both read a trailing "on a
 * read" or "on a write" through Transfer.
 */
#include "doc_tables.h"

#include <algorithm>
#include <cctype>
#include <sstream>

std::string MarkdownSection(const std::string& text, const std::string& heading) {
  const std::string start = "\n" + heading + "\n";
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  // Searching from `at` itself would match the heading's own "\n#" and end the section at once. A
  // deeper heading ends it too.
  const size_t end = text.find("\n#", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool IsNumber(const std::string& word) {
  // isdigit is undefined for a negative char, hence the cast for bytes above 127.
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "read" or "write" when the words at `at` are "on a read" or "on a write".
std::string Transfer(const std::vector<std::string>& words, size_t at) {
  if (at + 2 >= words.size() || words[at] != "on" || words[at + 1] != "a") return "";
  return words[at + 2] == "read" || words[at + 2] == "write" ? words[at + 2] : "";
}

}  // namespace

std::vector<CodeRow> CodeRows(const std::string& section) {
  std::vector<CodeRow> rows;
  std::istringstream in(section);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("|")) continue;
    std::vector<std::string> cells;
    // Without its leading bar, "| 5 | x |" splits into "5" and "x"; with it, the first cell would
    // be empty and no row would count as a code's.
    std::istringstream fields(line.substr(1));
    for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(Trimmed(cell));
    // This drops a table's header and its dashed line as well.
    if (cells.empty() || !IsNumber(cells[0])) continue;
    rows.push_back({std::stoi(cells[0]), {cells.begin() + 1, cells.end()}, line});
  }
  return rows;
}

std::vector<std::pair<std::string, std::string>> QuotedNames(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> names;
  for (size_t at = text.find('`'); at != std::string::npos;) {
    const size_t close = text.find('`', at + 1);
    if (close == std::string::npos) break;
    const size_t next = text.find('`', close + 1);
    const size_t stop = text.find_first_of(",;", close + 1);
    // npos is the largest size_t, so min picks whichever end exists, and stays npos when neither
    // does.
    const size_t end = std::min(next, stop);
    names.push_back({text.substr(at + 1, close - at - 1),
                     text.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1)});
    at = next;
  }
  return names;
}

std::vector<NamedCode> TableCodes(const std::string& section) {
  std::vector<NamedCode> codes;
  for (const CodeRow& row : CodeRows(section)) {
    // Names in backticks on such a row are still listed below, with the same code.
    if (row.line.find(kAnyOtherName) != std::string::npos) codes.push_back({kAnyOtherName, row.code, ""});
    for (const auto& [name, after] : QuotedNames(row.line)) {
      std::istringstream in(after);
      std::vector<std::string> words;
      for (std::string word; in >> word;) words.push_back(word);
      codes.push_back({name, row.code, Transfer(words, 0)});
    }
  }
  return codes;
}

std::vector<NamedCode> ManPageCodes(const std::string& page, const std::string& lead) {
  const size_t start = page.find(lead);
  if (start == std::string::npos) return {};
  // The sentence as words, its punctuation apart, each name in bold marked:
  // the first word after .B or .BR (.BR's roman half is what follows it).
  std::vector<std::string> words;
  // Runs parallel to `words`, one flag for each word.
  std::vector<bool> bold;
  std::istringstream lines(page.substr(start + lead.size()));
  for (std::string line; std::getline(lines, line);) {
    const bool named = line.starts_with(".B ") || line.starts_with(".BR ");
    if (named) line = line.substr(line.find(' ') + 1);
    std::string spaced;
    for (const char c : line) {
      spaced += c == ',' || c == ';' || c == '.' ? std::string(" ") + c + " " : std::string(1, c);
    }
    std::istringstream in(spaced);
    bool first = true;
    for (std::string word; in >> word; first = false) {
      bold.push_back(named && first);
      words.push_back(word);
    }
  }
  std::vector<NamedCode> codes;
  std::vector<std::string> pending;
  for (size_t i = 0; i < words.size(); ++i) {
    // A macro line such as .PP also yields a lone "." here, so stops are passed over until a code
    // has been read.
    if (words[i] == "." && !codes.empty()) break;
    if (bold[i]) {
      pending.push_back(words[i]);
      continue;
    }
    if (!IsNumber(words[i])) continue;
    const int code = std::stoi(words[i]);
    // Accepts "any other 5" and "any other error 5".
    const bool anyOther = i >= 2 && (words[i - 1] == "other" || words[i - 2] == "other");
    // With EIO pending, "30 on a read, 5" gives EIO 30 for "read", then EIO 5 for "".
    const std::string on = Transfer(words, i + 1);
    if (anyOther) {
      codes.push_back({kAnyOtherName, code, ""});
      continue;
    }
    for (const std::string& name : pending) codes.push_back({name, code, on});
    // A code for one transfer leaves its names waiting for the next.
    if (on.empty()) pending.clear();
  }
  return codes;
}
