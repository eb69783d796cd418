// The entries of a .zip as the suite compares them: what the central
// directory says of each, and the bytes of its record as stored (its local
// header, data and descriptor), without inflating anything. Enough for the
// archives the suite makes and the page gives back: no 64-bit records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t external = 0;
  std::string comment;
  std::string record;  // from its local header to the next record
};

// The entries in the directory's order; "" in `error` unless the archive
// could not be read.
std::vector<ZipEntry> ReadZipEntries(const std::string& archive, std::string& error);

// The fixed archive against the one given: every entry in the same order with
// the same name, date, method, attributes and comment; each not in
// `patched` with its record byte for byte as it was; each in it (names as
// stored) holding `contents` of the same index, by `unzip -p`. "" when all
// holds, otherwise what does not.
std::string CompareArchives(const std::string& givenPath, const std::string& fixedPath,
                            const std::vector<std::string>& patched, const std::vector<std::string>& contents);
