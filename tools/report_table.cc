// Makes the report-location table of the README and of the man page from
// docs/report-locations.tsv, so the two never say different things.
//   report-table man TEMPLATE TSV OUT        fill @REPORT_TABLE@ of TEMPLATE
//   report-table readme README TSV [check]   rewrite (or only check) the
//                                            README's block between markers
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kBegin[] = "<!-- report-locations: made from docs/report-locations.tsv -->";
constexpr char kEnd[] = "<!-- /report-locations -->";
constexpr char kPlaceholder[] = "@REPORT_TABLE@";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The TSV's columns (docs/report-locations.tsv says what each holds).
enum Column { kLocation, kConstant, kOperation, kCodes, kFiles, kAdvice, kWebCodes, kWebFiles, kColumns };

// What a reader's table shows of a row: the location, the operation, the
// codes, the files and what to do about them, and where the web differs.
using Row = std::vector<std::string>;

std::string Joined(const std::string& first, const std::string& second, const std::string& between) {
  if (first == "-") return second;
  if (second == "-") return first;
  return first + between + second;
}

Row ReaderRow(const std::vector<std::string>& f) {
  // The web's codes are a list (a sentence once it has its full stop), or
  // already a sentence ("Never: ...").
  const std::string webCodes = f[kWebCodes] == "-" || f[kWebCodes].back() == '.' ? f[kWebCodes] : f[kWebCodes] + ".";
  return {f[kLocation], f[kOperation], f[kCodes], Joined(f[kFiles], f[kAdvice], " "),
          Joined(webCodes, f[kWebFiles], " ")};
}

std::vector<Row> ReadRows(const std::string& path) {
  std::vector<Row> rows;
  std::istringstream in(Slurp(path));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() != kColumns || fields[kWebCodes].empty()) {
      throw std::runtime_error("want " + std::to_string(kColumns) + " fields: " + line);
    }
    const Row row = ReaderRow(fields);
    // Places that mean the same to a reader (the screen writes) share a row.
    if (!rows.empty() && std::equal(row.begin() + 1, row.end(), rows.back().begin() + 1)) {
      rows.back()[0] += ", " + row[0];
    } else {
      rows.push_back(row);
    }
  }
  return rows;
}

std::string Markdown(const std::vector<Row>& rows) {
  std::string out =
      "| Location | Operation | Codes | The magazine's files | On the web |\n|---|---|---|---|---|\n";
  for (const Row& r : rows) {
    out += "| " + r[0] + " | " + r[1] + " | " + r[2] + " | " + r[3] + " | " + r[4] + " |\n";
  }
  return out;
}

// roff: a leading dot or quote would be a request; backslashes are escapes.
std::string RoffText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// A terminal is too narrow for five columns of prose: one entry a location.
std::string Roff(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& r : rows) {
    out += ".TP\n.B " + RoffText(r[0]) + "\n" + RoffText(r[1]) + ".\n.br\nCodes: " + RoffText(r[2]) +
           ".\n";
    if (r[3] != "-") out += ".br\nFiles: " + RoffText(r[3]) + "\n";
    if (r[4] != "-") out += ".br\nOn the web: " + RoffText(r[4]) + "\n";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "report-table: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "man" && argc == 5) {
      std::string page = Slurp(argv[2]);
      const size_t at = page.find(kPlaceholder);
      if (at == std::string::npos) return Fail("no placeholder in the template");
      page.replace(at, sizeof kPlaceholder - 1, Roff(ReadRows(argv[3])));
      std::ofstream(argv[4], std::ios::binary) << page;
      return 0;
    }
    if (mode == "readme" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "check"))) {
      const std::string readme = Slurp(argv[2]);
      const size_t begin = readme.find(kBegin);
      const size_t end = readme.find(kEnd);
      if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return Fail("no table markers in the README");
      }
      const size_t from = begin + sizeof kBegin - 1;
      // Built up rather than "\n" + ...: g++ 12 at -O3 warns falsely of an
      // overlapping copy in that operator+.
      std::string wanted = "\n";
      wanted += Markdown(ReadRows(argv[3]));
      if (readme.compare(from, end - from, wanted) == 0) return 0;
      if (argc == 5) return Fail("the README's table differs from the .tsv: run scripts/docs");
      std::string updated = readme;
      updated.replace(from, end - from, wanted);
      std::ofstream(argv[2], std::ios::binary) << updated;
      return 0;
    }
    return Fail("usage: report-table man TEMPLATE TSV OUT | readme README TSV [check]");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
