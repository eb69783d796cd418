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

// A disk with room for the three files and a little more, and DIR8.DAT ending
// where the first block starts, so that writing the block fills the disk.
// Prepares `disk`; `before` then holds the files as written.
void PrepareFullDisk(SmallDisk& disk, Magazine& before);
// After the run: the report is 101 at the write, and DIR8.DAT holds no byte
// that is not the first block's, FIXING.DAT and QUORVA8.EXE unchanged.
std::string CheckFullDisk(const SmallDisk& disk, const Magazine& before);
inline const std::string kDiskFullLine = "Runtime error 101 at 0000:0110.";
