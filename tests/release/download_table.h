// The README's Download table, row by row: the file, then what it holds.
// In the last column every name in backticks is one file of the download;
// a name ending in / is the folder the relative names after it are in. A
// name may hold one {a,b,c} group: the row stands for as many files, the
// i-th of each group going together.
#pragma once

#include <set>
#include <string>
#include <vector>

struct ReadmeDownload {
  std::string file;
  std::set<std::string> holds;
};

// The rows of the README's "## Download" section; a failure of the test
// for a row it cannot read.
std::vector<ReadmeDownload> ReadmeDownloads(const std::string& readme);
