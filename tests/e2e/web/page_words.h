// What the page says at the end of a run, against docs/report-locations.tsv
// as the page's build reads it: for a report, the table's row of its
// location (what the code means there, the state of the magazine's files,
// what to do); "All Done" and the wrong folder in their own words.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "outcomes.h"

// The table's words for the state of the magazine's files.
std::string FilesWords(Files files);

// The words say what a run that ended with `lastLine` did, the magazine's
// files left as `files`, which must be what the table says they are; what
// the run changed is said after "All Done !" and after nothing else.
testing::AssertionResult SaysWhatHappened(const std::string& words, const std::string& lastLine,
                                          Files files);

// What the words must say besides of the outcome of that name, where the
// page can tell why (a DIR8.DAT that is there but will not open is said as
// what it is); "" for nothing more.
std::string WordsForOutcome(const std::string& outcome);
