#include "doc_tables.h"

#include <cctype>
#include <sstream>

std::string MarkdownSection(const std::string& text, const std::string& heading) {
  const std::string start = "\n" + heading + "\n";
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  const size_t end = text.find("\n#", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<CodeRow> CodeRows(const std::string& section) {
  std::vector<CodeRow> rows;
  std::istringstream in(section);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("|")) continue;
    std::vector<std::string> cells;
    std::istringstream fields(line.substr(1));
    for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(Trimmed(cell));
    if (cells.empty() || cells[0].empty() ||
        cells[0].find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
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
    const size_t end = std::min(next, stop);
    names.push_back({text.substr(at + 1, close - at - 1),
                     text.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1)});
    at = next;
  }
  return names;
}
