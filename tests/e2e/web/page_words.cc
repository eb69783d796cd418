/*
 * Checks the page's closing words against the report table, which is read and parsed once on first
 * use and then shared by later checks. A run's last line picks the path: a report line is cut into
 * a location and a code that look up a row, while the other endings are held to fixed phrases.
 * Mismatches are gathered into one failure message, except that a location without a row fails at
 * once.
 */
#include "page_words.h"

#include <cctype>
#include <map>
#include <sstream>
#include <vector>

#include "magazine_fixture.h"
#include "run_texts.h"

namespace {

// A report location's words on the web: the web's columns where they say,
// the others where they say "-".
struct TableWords {
  std::string operation;
  std::map<int, std::string> codes;          // code -> what it means there
  std::map<std::string, std::string> files;  // the target being patched ("" any) -> the files
  // Empty where the table says "-", and then the page is not checked for any advice.
  std::string advice;
};

// Splits a list at its semicolons: "2 not there; 5 a folder" gives 2 -> "not there" and 5 -> "a
// folder". An item without a leading digit or without a space is dropped, and a repeated code
// keeps its last meaning.
std::map<int, std::string> CodeWords(const std::string& list) {
  std::map<int, std::string> words;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ';');) {
    if (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const size_t space = item.find(' ');
    if (space != std::string::npos && std::isdigit(static_cast<unsigned char>(item[0]))) {
      words[std::stoi(item.substr(0, space))] = item.substr(space + 1);
    }
  }
  return words;
}

// Text that does not start with "For " applies to any target and is kept whole under "".
std::map<std::string, std::string> FileWords(const std::string& text) {
  if (text.rfind("For ", 0) != 0) return {{"", text}};
  std::map<std::string, std::string> words;
  // With "For A: x. For B: y." the first pass stores A -> "x." and moves to the second "For", the
  // second stores B -> "y." and ends. `next` is the space before "For", so one is added to land on
  // the word that `at + 4` skips.
  for (size_t at = 0; at != std::string::npos;) {
    const size_t colon = text.find(": ", at);
    const size_t next = text.find(" For ", colon);
    words[text.substr(at + 4, colon - at - 4)] =
        text.substr(colon + 2, next == std::string::npos ? next : next - colon - 2);
    at = next == std::string::npos ? next : next + 1;
  }
  return words;
}

const std::map<std::string, TableWords>& Table() {
  static const std::map<std::string, TableWords> table = [] {
    std::map<std::string, TableWords> rows;
    std::istringstream lines(ReadFileBytes(QUORVA8_REPORT_TABLE));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      // getline yields no field after a final tab, so a row whose last column is empty counts
      // seven and is skipped; "-" keeps the column present.
      if (f.size() != 8) continue;
      rows[f[0]] = TableWords{f[2], CodeWords(f[6] == "-" ? f[3] : f[6]),
                              FileWords(f[7] == "-" ? f[4] : f[7]), f[5] == "-" ? "" : f[5]};
    }
    return rows;
  }();
  return table;
}

// `text` in the words, as a sentence starts it or as the middle of one.
bool Says(const std::string& words, std::string text) {
  // Empty text is found at once, so `text[0]` below is never reached without a character.
  if (words.find(text) != std::string::npos) return true;
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return words.find(text) != std::string::npos;
}

}  // namespace

std::string FilesWords(Files files) {
  // The table's words are compared with these for equality, so wording and full stops must match
  // exactly.
  return files == Files::kUnchanged     ? "Both unchanged."
         : files == Files::kInfoPatched ? "DIR8.DAT patched, QUORVA8.EXE unchanged."
                                        : "Both patched.";
}

testing::AssertionResult SaysWhatHappened(const std::string& words, const std::string& lastLine,
                                          Files files) {
  std::string wrong;
  if (IsReportLine(lastLine)) {
    // "Runtime error CCC at SSSS:OOOO."
    const std::string location = lastLine.substr(lastLine.size() - 10, 9);
    // "Runtime error " is 14 characters, so the three digits start at index 14; the location is
    // the nine characters before the final full stop.
    const int code = std::stoi(lastLine.substr(14, 3));
    const auto row = Table().find(location);
    if (row == Table().end()) return testing::AssertionFailure() << "the table has no row " << location;
    const TableWords& w = row->second;
    const auto meaning = w.codes.find(code);
    if (meaning == w.codes.end()) {
      wrong += "the table's row " + location + " gives no meaning of " + std::to_string(code) + "\n";
    } else if (!Says(words, meaning->second)) {
      wrong += "not said: " + meaning->second + "\n";
    }
    // Unchanged files mean the run stopped before DIR8.DAT was patched, so that target's words
    // apply; otherwise QUORVA8.EXE's do. A row that does not tell targets apart answers through
    // its "" entry.
    const std::string target = files == Files::kUnchanged ? kInfo : kProgram;
    const std::string said = w.files.count(target) ? w.files.at(target)
                             : w.files.count("")   ? w.files.at("")
                                                   : "";
    // Checks the table against the files' real state, apart from whether the page repeats the
    // table's words.
    if (said != FilesWords(files)) {
      wrong += "the table says the files are \"" + said + "\", not \"" + FilesWords(files) + "\"\n";
    }
    if (!Says(words, said)) wrong += "not said: " + said + "\n";
    if (!w.advice.empty() && !Says(words, w.advice)) wrong += "not said: " + w.advice + "\n";
    if (!Says(words, lastLine)) wrong += "the report line is not in the words\n";
  } else if (lastLine == kAllDoneLine) {
    if (!Says(words, "All Done: DIR8.DAT and QUORVA8.EXE are patched.")) wrong += "no All Done\n";
  } else if (!Says(words, "changed nothing")) {
    wrong += "the wrong folder's words do not say nothing was changed\n";
  }
  // What a run changed is said after "All Done !" alone (the counts
  // themselves: WebChanges).
  const bool saysChanges = Says(words, "bytes changed") || Says(words, "byte changed") || Says(words, "Already fixed");
  if (lastLine == kAllDoneLine && !saysChanges) wrong += "All Done, and nothing said of what the run changed\n";
  if (lastLine != kAllDoneLine && saysChanges) wrong += "what the run changed said after \"" + lastLine + "\"\n";
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the page said: " << words;
}

std::string WordsForOutcome(const std::string& outcome) {
  const std::pair<const char*, const char*> kWhy[] = {
      {"MissingInfo", "there is no DIR8.DAT"},
      {"DanglingLinkInfo", "there is no DIR8.DAT"},
      {"ReadOnlyInfo", "the browser will not let the page write it"},
      {"DirectoryInfo", "is a folder"},
  };
  for (const auto& [name, why] : kWhy) {
    if (outcome == name) return why;
  }
  // An empty string is found in any words, so a caller can search for the result without a special
  // case.
  return "";
}
