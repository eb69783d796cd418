#include "zip_entries.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "magazine_fixture.h"
#include "shell.h"

namespace {

constexpr uint32_t kCentral = 0x02014b50;
constexpr uint32_t kLocal = 0x04034b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;

uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

}  // namespace

std::vector<ZipEntry> ReadZipEntries(const std::string& b, std::string& error) {
  std::vector<ZipEntry> entries;
  error.clear();
  size_t end = std::string::npos;
  for (size_t at = b.size() >= kEndSize ? b.size() - kEndSize + 1 : 0; at-- > 0;) {
    if (Get(b, at, 4) == kEnd) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) {
    error = "no end record";
    return entries;
  }
  const uint32_t count = Get(b, end + 10, 2);
  const uint32_t start = Get(b, end + 16, 4);
  std::vector<uint32_t> offsets;
  size_t at = start;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kCentralSize > b.size() || Get(b, at, 4) != kCentral) {
      error = "a damaged directory";
      return entries;
    }
    ZipEntry e;
    e.flags = Get(b, at + 8, 2);
    e.method = Get(b, at + 10, 2);
    e.time = Get(b, at + 12, 2);
    e.date = Get(b, at + 14, 2);
    e.crc = Get(b, at + 16, 4);
    e.compressedSize = Get(b, at + 20, 4);
    e.size = Get(b, at + 24, 4);
    const uint32_t nameLength = Get(b, at + 28, 2);
    const uint32_t extraLength = Get(b, at + 30, 2);
    const uint32_t commentLength = Get(b, at + 32, 2);
    e.external = Get(b, at + 38, 4);
    offsets.push_back(Get(b, at + 42, 4));
    e.name = b.substr(at + kCentralSize, nameLength);
    e.comment = b.substr(at + kCentralSize + nameLength + extraLength, commentLength);
    entries.push_back(e);
    at += kCentralSize + nameLength + extraLength + commentLength;
  }
  std::vector<uint32_t> starts = offsets;
  starts.push_back(start);
  std::sort(starts.begin(), starts.end());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (offsets[i] + 4 > b.size() || Get(b, offsets[i], 4) != kLocal) {
      error = "no local header for " + entries[i].name;
      return entries;
    }
    const uint32_t next = *std::upper_bound(starts.begin(), starts.end(), offsets[i]);
    entries[i].record = b.substr(offsets[i], next - offsets[i]);
  }
  return entries;
}

std::string CompareArchives(const std::string& givenPath, const std::string& fixedPath,
                            const std::vector<std::string>& patched, const std::vector<std::string>& contents) {
  std::string error;
  const std::vector<ZipEntry> given = ReadZipEntries(ReadFileBytes(givenPath), error);
  if (!error.empty()) return "the given archive: " + error;
  const std::vector<ZipEntry> fixed = ReadZipEntries(ReadFileBytes(fixedPath), error);
  if (!error.empty()) return "the fixed archive: " + error;
  if (given.size() != fixed.size()) {
    return "the fixed archive holds " + std::to_string(fixed.size()) + " entries, not " + std::to_string(given.size());
  }
  std::string faults;
  for (size_t i = 0; i < given.size(); ++i) {
    const ZipEntry& g = given[i];
    const ZipEntry& f = fixed[i];
    if (g.name != f.name) {
      faults += "entry " + std::to_string(i + 1) + " is " + f.name + ", not " + g.name + "\n";
      continue;
    }
    if (g.time != f.time || g.date != f.date || g.method != f.method || g.external != f.external ||
        g.comment != f.comment) {
      faults += g.name + ": its date, method, attributes or comment changed\n";
    }
    const auto at = std::find(patched.begin(), patched.end(), g.name);
    if (at == patched.end()) {
      if (g.record != f.record) faults += g.name + ": its record is not the one given, byte for byte\n";
      continue;
    }
    const TempDir out;
    const std::string inflated = out.Path("entry");
    if (Shell("unzip -p '" + fixedPath + "' '" + g.name + "' > '" + inflated + "'") != 0) {
      faults += g.name + ": unzip cannot read it\n";
    } else if (ReadFileBytes(inflated) != contents[at - patched.begin()]) {
      faults += g.name + ": not the patched bytes\n";
    }
  }
  if (Shell("unzip -tq '" + fixedPath + "' > /dev/null") != 0) faults += "unzip -t finds the fixed archive damaged\n";
  return faults;
}
