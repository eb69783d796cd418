// The outcomes a run must have, one row a directory: the names missing,
// read-only, not regular files, links, empty, and the lengths at the edges of
// the table's rows. Shared by the POSIX suite and the one under wine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "magazine_fixture.h"

enum class Files { kUnchanged, kInfoPatched, kBothPatched };

struct Outcome {
  std::string name;
  std::function<void(const TempDir&, Magazine&)> setup;  // after the files are written
  const char* readOnly;  // the name made read-only, or nullptr: needs a user who is not root
  int exitCode;
  std::string lastLine;  // row 9
  int bells;
  Files files;
};

std::vector<Outcome> AllOutcomes();

// The run's files against the outcome's; "" when they agree.
std::string CheckFiles(const Outcome& outcome, const TempDir& dir, const Magazine& before);

void PrintTo(const Outcome& c, std::ostream* os);
