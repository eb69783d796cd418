// Every place a run can end with a report, written out here by hand (not
// taken from the program or from docs/report-locations.tsv), so that a
// location that moves in the program is seen by every suite. A unit test
// holds this table to the TSV's first three columns: the location, the
// program's name for it and what the fixer was doing there.
#pragma once

#include <string>

#include "run_texts.h"

enum class Place {
  kProgramMemory,
  kStandardHandles,
  kCopyBuffer,
  kOpenPatch,
  kSeekPatch,
  kPatchSize,
  kSeekTarget,
  kReadSource,
  kWriteTarget,
  kCloseInfo,
  kOpenProgram,
  kCloseProgram,
  kClosePatch,
  kNoticeGap,
  kNoticeFirst,
  kNoticeSecond,
  kNoticeEnd,
  kGreeting,
  kGreetingEnd,
  kWrongDirectory,
  kAllDone,
  kLastLine,
  kCenteredLine,
  kRule,
};

struct PlaceRow {
  Place place;
  const char* location;
  const char* constant;  // the program's name for it
  const char* doing;     // what the fixer was doing there
};

inline constexpr char kScreenWrites[] =
    "screen writes (notice, wrong-directory line, \"All Done !\", line ends, title, rule)";

inline constexpr PlaceRow kPlaces[] = {
    {Place::kProgramMemory, "0000:0000", "kAtProgramMemory",
     "start on DOS: memory for the program itself"},
    {Place::kStandardHandles, "0000:0004", "kAtStandardHandles",
     "start: hold a standard handle the parent left closed on the null device"},
    {Place::kCopyBuffer, "0000:0008", "kAtCopyBuffer", "start on DOS: memory for the copy buffer"},
    {Place::kOpenPatch, "0000:0040", "kAtOpenPatch", "open FIXING.DAT"},
    {Place::kSeekPatch, "0000:0048", "kAtSeekPatch", "seek FIXING.DAT to byte 21"},
    {Place::kPatchSize, "0000:0058", "kAtPatchSize", "size of FIXING.DAT"},
    {Place::kSeekTarget, "0000:0100", "kAtSeekTarget",
     "seek in DIR8.DAT or QUORVA8.EXE before a block"},
    {Place::kReadSource, "0000:0108", "kAtReadSource", "read a block from FIXING.DAT"},
    {Place::kWriteTarget, "0000:0110", "kAtWriteTarget",
     "write a block into DIR8.DAT or QUORVA8.EXE"},
    {Place::kCloseInfo, "0000:0060", "kAtCloseInfo", "flush and close DIR8.DAT"},
    {Place::kOpenProgram, "0000:0068", "kAtOpenProgram", "open QUORVA8.EXE"},
    {Place::kCloseProgram, "0000:0070", "kAtCloseProgram", "flush and close QUORVA8.EXE"},
    {Place::kClosePatch, "0000:0080", "kAtClosePatch", "close FIXING.DAT"},
    {Place::kNoticeGap, "0000:0010", "kAtNoticeGap", kScreenWrites},
    {Place::kNoticeFirst, "0000:0018", "kAtNoticeFirst", kScreenWrites},
    {Place::kNoticeSecond, "0000:0020", "kAtNoticeSecond", kScreenWrites},
    {Place::kNoticeEnd, "0000:0028", "kAtNoticeEnd", kScreenWrites},
    {Place::kGreeting, "0000:0030", "kAtGreeting", kScreenWrites},
    {Place::kGreetingEnd, "0000:0038", "kAtGreetingEnd", kScreenWrites},
    {Place::kWrongDirectory, "0000:0050", "kAtWrongDirectory", kScreenWrites},
    {Place::kAllDone, "0000:0078", "kAtAllDone", kScreenWrites},
    {Place::kLastLine, "0000:0088", "kAtLastLine", kScreenWrites},
    {Place::kCenteredLine, "0001:0010", "kAtCenteredLine", kScreenWrites},
    {Place::kRule, "0001:0018", "kAtRule", kScreenWrites},
};

// "SSSS:OOOO".
inline std::string LocationOf(Place place) {
  for (const PlaceRow& row : kPlaces) {
    if (row.place == place) return row.location;
  }
  return "?";
}

// The report line of a failure with `code` at `place`.
inline std::string ReportLine(int code, Place place) { return ReportLine(code, LocationOf(place)); }
