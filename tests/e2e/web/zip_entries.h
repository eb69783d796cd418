// The entries of a .zip as the suite compares them: what the central
// directory says of each, what its local header says, and the bytes of its
// record as stored (its local header, data and descriptor), without
// inflating anything; the archive's comment. Enough for the archives the
// suite makes and the page gives back: no 64-bit records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A header's fields, the central record's or the local header's.
struct ZipHeader {
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  std::string name;
  std::string extra;  // its records but the 64-bit sizes', which a rewrite writes anew
};

struct ZipEntry {
  ZipHeader central;
  ZipHeader local;
  uint16_t versionMade = 0;
  uint16_t internal = 0;
  uint32_t external = 0;
  std::string comment;
  std::string record;  // from its local header to the next record
  size_t afterData = 0;  // the bytes between its data and the next record: a descriptor
};

struct ZipRecords {
  std::string comment;  // the archive's
  size_t trailing = 0;  // bytes after the end record and its comment
  std::string leading;  // the bytes before its first record: a self-extractor's program
  size_t shift = 0;     // how many of those its offsets leave out (`cat stub zip` leaves all)
  std::vector<ZipEntry> entries;  // in the directory's order
};

// "" in `error` unless the archive could not be read. Where the directory is
// not where the end record says but where its size puts it, bytes before the
// archive that its offsets leave out: every offset read that much further on,
// as unzip reads it.
ZipRecords ReadZipRecords(const std::string& archive, std::string& error);

// What `fixed` does not keep of the entry `given`, in lines: an entry not
// patched is its record byte for byte with the same central fields; a
// patched one keeps every field of both headers but its CRC and sizes,
// which its local header holds itself, and loses its data descriptor and
// the flag that says one follows.
std::string EntryFaults(const ZipEntry& given, const ZipEntry& fixed, bool patched);

// The fixed archive against the one given: its comment, the bytes before
// it kept as they are with offsets that count them, every entry in the
// same order as EntryFaults holds it, each in `patched` (names as stored)
// holding `contents` of the same index, by `unzip -p`, and the whole by
// `unzip -t`, and by `7z t` where 7-Zip takes the given one. "" when all holds, otherwise what does not.
std::string CompareArchives(const std::string& givenPath, const std::string& fixedPath,
                            const std::vector<std::string>& patched, const std::vector<std::string>& contents);
