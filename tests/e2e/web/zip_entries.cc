/*
 * Reads a .zip's records straight from its bytes and reports, in lines of text, how a rewritten
 * archive departs from the one it was made from. CompareArchives drives it: it has ReadZipRecords
 * parse both files, compares what belongs to the archive as a whole, then pairs the entries by
 * position and passes each pair to EntryFaults. Parsing goes from the end record to the central
 * directory and from there to the local headers. The parsed side inflates nothing; the contents
 * are checked by running unzip and 7z on the files themselves.
 */
#include "zip_entries.h"

#include <algorithm>
#include <cstdio>

#include "magazine_fixture.h"
#include "shell.h"

namespace {

constexpr uint32_t kCentral = 0x02014b50;
constexpr uint32_t kLocal = 0x04034b50;
constexpr uint32_t kEnd = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kZip64Field = 0x0001;
constexpr uint16_t kDescriptorFlag = 1 << 3;

// Little-endian, up to four bytes: 50 4b 01 02 reads as 0x02014b50. The cast keeps a byte of 0x80
// or more from being sign-extended over the bytes already gathered. There is no bounds check here,
// so the caller must know that the bytes exist.
uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// An extra field without its 64-bit sizes' record.
std::string WithoutZip64(const std::string& extra) {
  std::string kept;
  // Each record is a two-byte id, a two-byte size and that many bytes of data, so a size of 16
  // moves on by 20. Fewer than four bytes left at the end hold no record and are dropped.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const size_t size = Get(extra, at + 2, 2);
    if (Get(extra, at, 2) != kZip64Field) kept += extra.substr(at, 4 + size);
    at += 4 + size;
  }
  return kept;
}

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%x", v);
  return s;
}

}  // namespace

ZipRecords ReadZipRecords(const std::string& b, std::string& error) {
  ZipRecords zip;
  error.clear();
  size_t end = std::string::npos;
  // Searched backwards, because a comment of any length may follow the end record. The decrement
  // in the condition makes the first place tried size - 22; a file of exactly 22 bytes starts with
  // 1 and tries 0, a shorter one tries nothing.
  for (size_t at = b.size() >= kEndSize ? b.size() - kEndSize + 1 : 0; at-- > 0;) {
    if (Get(b, at, 4) == kEnd) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) {
    error = "no end record";
    return zip;
  }
  const uint32_t count = Get(b, end + 10, 2);
  uint32_t start = Get(b, end + 16, 4);
  const uint32_t size = Get(b, end + 12, 4);
  const auto central = [&](size_t at) { return at + 4 <= b.size() && Get(b, at, 4) == kCentral; };
  // With the end record at 600, a directory of 50 bytes and a recorded start of 450, the directory
  // is found at 550 and the shift is 100. An empty directory has no signature to look for, hence
  // the count; size <= end keeps the subtraction from wrapping.
  if (count > 0 && size <= end && !central(start) && central(end - size)) {
    zip.shift = end - size - start;
    start += zip.shift;
  }
  const uint32_t commentLength = Get(b, end + 20, 2);
  zip.comment = b.substr(end + kEndSize, commentLength);
  // The comment's length may claim more than the file holds; the min then gives 0 instead of a
  // wrapped difference.
  zip.trailing = b.size() - std::min(b.size(), end + kEndSize + commentLength);
  // Kept in the directory's order, so that offsets[i] belongs to entries[i]; the sorted copy made
  // later serves only to find where a record ends.
  std::vector<uint32_t> offsets;
  size_t at = start;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kCentralSize > b.size() || Get(b, at, 4) != kCentral) {
      error = "a damaged directory";
      return zip;
    }
    ZipEntry e;
    e.versionMade = Get(b, at + 4, 2);
    e.central.versionNeeded = Get(b, at + 6, 2);
    e.central.flags = Get(b, at + 8, 2);
    e.central.method = Get(b, at + 10, 2);
    e.central.time = Get(b, at + 12, 2);
    e.central.date = Get(b, at + 14, 2);
    e.central.crc = Get(b, at + 16, 4);
    e.central.compressedSize = Get(b, at + 20, 4);
    e.central.size = Get(b, at + 24, 4);
    const uint32_t nameLength = Get(b, at + 28, 2);
    const uint32_t extraLength = Get(b, at + 30, 2);
    const uint32_t entryCommentLength = Get(b, at + 32, 2);
    e.internal = Get(b, at + 36, 2);
    e.external = Get(b, at + 38, 4);
    offsets.push_back(Get(b, at + 42, 4) + zip.shift);
    e.central.name = b.substr(at + kCentralSize, nameLength);
    e.central.extra = WithoutZip64(b.substr(at + kCentralSize + nameLength, extraLength));
    e.comment = b.substr(at + kCentralSize + nameLength + extraLength, entryCommentLength);
    zip.entries.push_back(e);
    at += kCentralSize + nameLength + extraLength + entryCommentLength;
  }
  // The directory's start is added as the end of the last record. It also makes the list non-empty
  // for an archive without entries, whose leading bytes then run up to the directory.
  std::vector<uint32_t> starts = offsets;
  starts.push_back(start);
  std::sort(starts.begin(), starts.end());
  zip.leading = b.substr(0, starts.front());
  for (size_t i = 0; i < zip.entries.size(); ++i) {
    ZipEntry& e = zip.entries[i];
    const size_t o = offsets[i];
    if (o + kLocalSize > b.size() || Get(b, o, 4) != kLocal) {
      error = "no local header for " + e.central.name;
      return zip;
    }
    e.local.versionNeeded = Get(b, o + 4, 2);
    e.local.flags = Get(b, o + 6, 2);
    e.local.method = Get(b, o + 8, 2);
    e.local.time = Get(b, o + 10, 2);
    e.local.date = Get(b, o + 12, 2);
    e.local.crc = Get(b, o + 14, 4);
    e.local.compressedSize = Get(b, o + 18, 4);
    e.local.size = Get(b, o + 22, 4);
    const uint32_t nameLength = Get(b, o + 26, 2);
    const uint32_t extraLength = Get(b, o + 28, 2);
    e.local.name = b.substr(o + kLocalSize, nameLength);
    e.local.extra = WithoutZip64(b.substr(o + kLocalSize + nameLength, extraLength));
    // The nearest start beyond this one, whatever the directory's order: with records at 0 and 300
    // and the directory at 700, they end at 300 and 700.
    const uint32_t next = *std::upper_bound(starts.begin(), starts.end(), offsets[i]);
    // The size comes from the directory, since a local header may hold 0 there when a data
    // descriptor follows. A record at 0 with an 8-byte name, no extra field and 100 bytes of data
    // ends its data at 138; if the next starts at 154, afterData is 16.
    const size_t dataEnd = o + kLocalSize + nameLength + extraLength + e.central.compressedSize;
    // Must come before afterData is computed, which would wrap otherwise.
    if (dataEnd > next) {
      error = e.central.name + ": its data runs past its record";
      return zip;
    }
    e.record = b.substr(o, next - o);
    e.afterData = next - dataEnd;
  }
  return zip;
}

std::string EntryFaults(const ZipEntry& given, const ZipEntry& fixed, bool patched) {
  const std::string& name = given.central.name;
  std::string faults;
  const auto field = [&](const char* what, uint32_t was, uint32_t is) {
    if (was != is) faults += name + ": " + what + " is " + Hex(is) + ", not " + Hex(was) + "\n";
  };
  const auto bytes = [&](const char* what, const std::string& was, const std::string& is) {
    if (was != is) faults += name + ": " + what + " changed (" + std::to_string(is.size()) + " bytes, not " +
                             std::to_string(was.size()) + ")\n";
  };
  bytes("the central name", given.central.name, fixed.central.name);
  field("\"version made by\"", given.versionMade, fixed.versionMade);
  field("the central \"version needed\"", given.central.versionNeeded, fixed.central.versionNeeded);
  field("the central method", given.central.method, fixed.central.method);
  field("the central time", given.central.time, fixed.central.time);
  field("the central date", given.central.date, fixed.central.date);
  field("the internal attributes", given.internal, fixed.internal);
  field("the external attributes", given.external, fixed.external);
  bytes("the central extra field", given.central.extra, fixed.central.extra);
  bytes("the entry's comment", given.comment, fixed.comment);
  // The record holds the local header, data and descriptor, so comparing it whole covers the local
  // fields too.
  if (!patched) {
    field("the central flags field", given.central.flags, fixed.central.flags);
    field("the central CRC", given.central.crc, fixed.central.crc);
    field("the central compressed size", given.central.compressedSize, fixed.central.compressedSize);
    field("the central size", given.central.size, fixed.central.size);
    if (given.record != fixed.record) faults += name + ": its record is not the one given, byte for byte\n";
    return faults;
  }
  // Only the given side is masked: 0x0808 given must become 0x0800, and a fixed entry that still
  // has the bit is reported.
  field("the central flags field", given.central.flags & ~kDescriptorFlag, fixed.central.flags);
  field("the local flags field", given.local.flags & ~kDescriptorFlag, fixed.local.flags);
  field("the local \"version needed\"", given.local.versionNeeded, fixed.local.versionNeeded);
  field("the local method", given.local.method, fixed.local.method);
  field("the local time", given.local.time, fixed.local.time);
  field("the local date", given.local.date, fixed.local.date);
  bytes("the local name", given.local.name, fixed.local.name);
  bytes("the local extra field", given.local.extra, fixed.local.extra);
  // New contents bring a new CRC and sizes, so the given ones are no measure; the fixed archive's
  // two headers must agree with each other instead.
  field("the local CRC, against the directory's,", fixed.central.crc, fixed.local.crc);
  field("the local compressed size, against the directory's,", fixed.central.compressedSize, fixed.local.compressedSize);
  field("the local size, against the directory's,", fixed.central.size, fixed.local.size);
  if (fixed.afterData != 0) {
    faults += name + ": " + std::to_string(fixed.afterData) + " bytes after its data, which its flags do not announce\n";
  }
  return faults;
}

std::string CompareArchives(const std::string& givenPath, const std::string& fixedPath,
                            const std::vector<std::string>& patched, const std::vector<std::string>& contents) {
  std::string error;
  // Each read clears the error first, so one string serves both. A failed read returns records
  // only partly filled, which must not be compared.
  const ZipRecords given = ReadZipRecords(ReadFileBytes(givenPath), error);
  if (!error.empty()) return "the given archive: " + error;
  const ZipRecords fixed = ReadZipRecords(ReadFileBytes(fixedPath), error);
  if (!error.empty()) return "the fixed archive: " + error;
  std::string faults;
  if (fixed.comment != given.comment) faults += "the archive's comment is \"" + fixed.comment + "\", not \"" + given.comment + "\"\n";
  if (fixed.trailing != 0) faults += std::to_string(fixed.trailing) + " bytes after the end record\n";
  if (fixed.leading != given.leading) {
    faults += "the " + std::to_string(given.leading.size()) + " bytes before the archive not kept as given (" +
              std::to_string(fixed.leading.size()) + " bytes before it)\n";
  }
  // Offsets from the file's start, the bytes before the archive counted.
  if (fixed.shift != 0) faults += "its offsets leave out " + std::to_string(fixed.shift) + " bytes before the archive\n";
  // Entries are paired by index below, so the counts must match before the loop.
  if (given.entries.size() != fixed.entries.size()) {
    return faults + "the fixed archive holds " + std::to_string(fixed.entries.size()) + " entries, not " +
           std::to_string(given.entries.size());
  }
  for (size_t i = 0; i < given.entries.size(); ++i) {
    const ZipEntry& g = given.entries[i];
    const ZipEntry& f = fixed.entries[i];
    // A different name means different entries, whose other fields would only add noise.
    if (g.central.name != f.central.name) {
      faults += "entry " + std::to_string(i + 1) + " is " + f.central.name + ", not " + g.central.name + "\n";
      continue;
    }
    // The position found also picks the expected bytes, so contents must run parallel to patched.
    const auto at = std::find(patched.begin(), patched.end(), g.central.name);
    faults += EntryFaults(g, f, at != patched.end());
    if (at == patched.end()) continue;
    const TempDir out;
    const std::string inflated = out.Path("entry");
    if (Shell("unzip -p '" + fixedPath + "' '" + g.central.name + "' > '" + inflated + "'") != 0) {
      faults += g.central.name + ": unzip cannot read it\n";
    } else if (ReadFileBytes(inflated) != contents[at - patched.begin()]) {
      faults += g.central.name + ": not the patched bytes\n";
    }
  }
  if (Shell("unzip -tq '" + fixedPath + "' > /dev/null") != 0) faults += "unzip -t finds the fixed archive damaged\n";
  // 7-Zip, stricter than unzip about offsets, where it takes the given one.
  if (Shell("command -v 7z > /dev/null") != 0) faults += "7z is not installed (the test command installs p7zip-full)\n";
  else if (Shell("7z t '" + givenPath + "' > /dev/null 2>&1") == 0 && Shell("7z t '" + fixedPath + "' > /dev/null 2>&1") != 0) {
    faults += "7z t finds the fixed archive damaged\n";
  }
  return faults;
}
