/*
 * Cuts the section out of the README's text, splits its table rows at each bar, and takes names
 * from the backticks of the first and last cells. A row is expanded once for each file its first
 * cell stands for. Failures are reported with ADD_FAILURE, which lets the reading go on, so one
 * bad row does not hide the next.
 */
#include "download_table.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Backticked(const std::string& cell) {
  std::vector<std::string> names;
  for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
    const size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    names.push_back(cell.substr(at + 1, end - at - 1));
    // Steps to the closing backtick, or the text between two names would be read as a name.
    at = end;
  }
  return names;
}

std::vector<std::string> Alternatives(const std::string& name) {
  const size_t open = name.find('{'), close = name.find('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return {name};
  std::vector<std::string> all;
  std::istringstream in(name.substr(open + 1, close - open - 1));
  for (std::string one; std::getline(in, one, ',');) {
    all.push_back(name.substr(0, open) + one + name.substr(close + 1));
  }
  return all;
}

}  // namespace

std::vector<ReadmeDownload> ReadmeDownloads(const std::string& readme) {
  std::vector<ReadmeDownload> rows;
  const size_t from = readme.find("\n## Download\n");
  if (from == std::string::npos) {
    ADD_FAILURE() << "the README has no Download section";
    return rows;
  }
  // The search starts past the section's own heading; with no later heading, substr stops at the
  // text's end.
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    // Skips the column titles and the dashes, which have no backtick there.
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
    const std::vector<std::string> file = Backticked(cells.front());
    if (file.size() != 1) {
      ADD_FAILURE() << "not one file in the row: " << line;
      continue;
    }
    const std::vector<std::string> files = Alternatives(file[0]);
    for (size_t i = 0; i < files.size(); ++i) {
      ReadmeDownload row{files[i], {}};
      // Reset for each file, so that p-b's names never get p-a's folder.
      std::string folder;
      for (const std::string& name : Backticked(cells.back())) {
        const std::vector<std::string> names = Alternatives(name);
        if (names.size() != 1 && names.size() != files.size()) {
          ADD_FAILURE() << name << " is not one name or one for each file of the row: " << line;
          continue;
        }
        // A name without a group serves every file; for i = 1, `p-{a,b}/` gives p-b/.
        const std::string one = names[names.size() == 1 ? 0 : i];
        if (one.back() == '/') {
          folder = one;
        } else {
          row.holds.insert(one.front() == '/' ? one : folder + one);
        }
      }
      rows.push_back(row);
    }
  }
  return rows;
}
