// The outcomes a run must have, one row a directory: the names missing,
// read-only, not regular files, links, empty, and the lengths at the edges of
// the table's rows. Shared by every system's suite.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_faults.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "run_texts.h"
#include "shell.h"
#include "system_rules.h"

enum class Files {
  kUnchanged,
  kInfoPatched,
  kBothPatched,
  // The name the row is about reads as empty and takes every write (a
  // device): the other target patched, the name still what the row made it.
  kThroughTheDevice,
};

// What a row makes of a name that not every system's suite can make: the
// system's row (system_rules.h) says whether it can, and why not.
enum class Needs { kNothing, kLinkOut, kFifo, kDevice };

struct Outcome {
  std::string name;
  std::function<void(const TempDir&, Magazine&)> setup;  // after the files are written
  const char* readOnly;  // the name made read-only, or nullptr: needs a user who is not root
  int exitCode;
  std::string lastLine;  // row 9: a closing line or a report (IsReportLine)
  int bells;
  Files files;
  const char* subject = nullptr;  // the name the row makes something else
  Needs needs = Needs::kNothing;

  // Why the system of `rules` cannot hold the row, or nullptr.
  const char* NotHeldOn(const SystemRules& rules) const;
  // The row as that system gives it: where a device under a name is a file
  // that reads as empty and takes every write, the run goes on through it.
  Outcome On(const SystemRules& rules) const;
};

std::vector<Outcome> AllOutcomes();
// The row of that name; throws when there is none.
Outcome OutcomeNamed(const std::string& name);

// The run's files against the outcome's; "" when they agree.
std::string CheckFiles(const Outcome& outcome, const TempDir& dir, const Magazine& before);

void PrintTo(const Outcome& c, std::ostream* os);

// How a name an outcome makes read-only stays so for a program run by root,
// which opens a read-only file for writing all the same.
enum class ReadOnlyBy {
  kUnprivilegedRun,  // the run drops to an unprivileged user (RunOptions::asNobody)
  kImmutable,        // the name is made immutable too, for a run that stays root (wine, DOSBox)
};

// A magazine directory made for one outcome: the three files written, then
// the outcome's setup applied, and its read-only name seen to.
struct PreparedRun {
  explicit PreparedRun(const Outcome& outcome, ReadOnlyBy by = ReadOnlyBy::kUnprivilegedRun);
  TempDir dir;
  Magazine before;        // the files as the run finds them
  bool asNobody = false;  // kUnprivilegedRun: the run must drop to an unprivileged user
  // "" unless the read-only name could not be made so for root.
  std::string readOnlyFault;

 private:
  std::unique_ptr<Immutable> immutable_;  // goes before the directory
};

// A disk with room for the three files and a little more, and DIR8.DAT ending
// where the first block starts, so that writing the block fills the disk.
// Prepares `disk`; `before` then holds the files as written.
void PrepareFullDisk(SmallDisk& disk, Magazine& before);
// After the run: the report is 101 at the write, and DIR8.DAT holds no byte
// that is not the first block's, FIXING.DAT and QUORVA8.EXE unchanged.
std::string CheckFullDisk(const TempDir& disk, const Magazine& before);
inline const std::string kDiskFullLine = ReportLine(101, Place::kWriteTarget);

// True when the tests may drop to an unprivileged user (they run as root).
bool CanDropPrivileges();
