// The harness's table of report locations (locations.h), written out by
// hand, against docs/report-locations.tsv, from which the program's
// constants, the README's and the man page's tables are made: the same
// places, in the same order, with the same names and the same operations.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locations.h"
#include "magazine_fixture.h"

namespace {

struct TsvRow {
  std::string location, constant, doing;
};

std::vector<TsvRow> ReadTable(const std::string& text) {
  std::vector<TsvRow> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TsvRow row;
    std::getline(fields, row.location, '\t');
    std::getline(fields, row.constant, '\t');
    std::getline(fields, row.doing, '\t');
    rows.push_back(row);
  }
  return rows;
}

TEST(ReportLocations, TheHarnessTableIsTheTsvs) {
  const std::vector<TsvRow> tsv = ReadTable(ReadFileBytes(QUORVA8_REPORT_TABLE));
  ASSERT_FALSE(tsv.empty()) << "cannot read " << QUORVA8_REPORT_TABLE;
  ASSERT_EQ(tsv.size(), std::size(kPlaces));
  for (size_t i = 0; i < tsv.size(); ++i) {
    SCOPED_TRACE(tsv[i].constant);
    EXPECT_EQ(kPlaces[i].location, tsv[i].location);
    EXPECT_EQ(kPlaces[i].constant, tsv[i].constant);
    EXPECT_EQ(kPlaces[i].doing, tsv[i].doing);
    EXPECT_EQ(LocationOf(kPlaces[i].place), tsv[i].location) << "two rows for one place";
  }
}

}  // namespace
