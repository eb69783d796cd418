// The suite's check of a fixed .zip (tests/e2e/web/zip_entries), on archives
// made with zip(1) and entries changed by hand: each thing the page must
// keep, changed, is a fault the check names; an entry not patched but
// encoded anew is one, though unzip reads the same bytes from it.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "magazine_fixture.h"
#include "shell.h"
#include "zip_entries.h"

namespace {

// Bytes that deflate, as a program's do, and differently at each level.
std::string Compressible(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, 'A');
  for (char& c : bytes) c = static_cast<char>('A' + random() % 6);
  return bytes;
}

// The magazine's names with these bytes, zipped with `flags` into `zip`.
void MakeZip(const TempDir& dir, const std::string& zip, const std::string& flags) {
  WriteFileBytes(dir.Path("DIR8.DAT"), Compressible(20000, 1));
  WriteFileBytes(dir.Path("QUORVA8.EXE"), Compressible(9000, 2));
  WriteFileBytes(dir.Path("FIXING.DAT"), Compressible(20000, 3));
  // A time apart from its date in DOS's fields, so that a swap of the two shows.
  ASSERT_EQ(Shell("cd '" + dir.path + "' && touch -d '1994-06-12 13:45:20' DIR8.DAT QUORVA8.EXE FIXING.DAT && zip -q " +
                  flags + " '" + zip + "' DIR8.DAT QUORVA8.EXE FIXING.DAT"), 0);
}

ZipRecords Read(const std::string& path) {
  std::string error;
  ZipRecords zip = ReadZipRecords(ReadFileBytes(path), error);
  EXPECT_EQ(error, "") << path;
  return zip;
}

const std::vector<std::string> kTargets = {"DIR8.DAT", "QUORVA8.EXE"};

// A fixed archive that encodes FIXING.DAT anew (another level of deflate)
// though only the two targets were patched: caught, by its record.
TEST(ZipCheck, AnEntryEncodedAnewThatWasNotPatchedIsAFault) {
  TempDir dir;
  MakeZip(dir, dir.Path("given.zip"), "-1");
  MakeZip(dir, dir.Path("fixed.zip"), "-9");
  const ZipRecords given = Read(dir.Path("given.zip"));
  const ZipRecords fixed = Read(dir.Path("fixed.zip"));
  ASSERT_EQ(given.entries.size(), 3u);
  ASSERT_EQ(fixed.entries.size(), 3u);
  const std::string faults = EntryFaults(given.entries[2], fixed.entries[2], false);
  EXPECT_NE(faults.find("FIXING.DAT: its record is not the one given"), std::string::npos)
      << "the check lets FIXING.DAT encoded anew through by its record; it says only:\n" << faults;
  const std::string whole = CompareArchives(dir.Path("given.zip"), dir.Path("fixed.zip"), kTargets,
                                            {Compressible(20000, 1), Compressible(9000, 2)});
  EXPECT_NE(whole.find("FIXING.DAT: its record is not the one given"), std::string::npos)
      << "the archive's check lets FIXING.DAT encoded anew through by its record; it says only:\n" << whole;
  // The same archive against itself: no fault, the targets as they are.
  EXPECT_EQ(CompareArchives(dir.Path("given.zip"), dir.Path("given.zip"), kTargets,
                            {Compressible(20000, 1), Compressible(9000, 2)}), "");
}

// Each field of an entry changed by hand in the fixed one: the check names it.
TEST(ZipCheck, EachFieldAFixedArchiveMustKeep) {
  TempDir dir;
  MakeZip(dir, dir.Path("given.zip"), "");
  const ZipEntry given = Read(dir.Path("given.zip")).entries[0];
  ASSERT_EQ(given.central.name, "DIR8.DAT");
  ASSERT_NE(given.central.extra, "") << "zip wrote no extra field: the check of one would show nothing";
  struct Change {
    const char* what;
    bool patched;
    std::function<void(ZipEntry&)> change;
    const char* fault;
  };
  const Change kChanges[] = {
      {"one byte of the data", false, [](ZipEntry& e) { e.record[e.record.size() - 10] ^= 1; },
       "its record is not the one given"},
      {"the central CRC", false, [](ZipEntry& e) { e.central.crc ^= 1; }, "the central CRC"},
      {"the descriptor flag of one not patched", false, [](ZipEntry& e) { e.central.flags |= 8; }, "the central flags"},
      {"\"version made by\" as \"version needed\"", true, [](ZipEntry& e) { e.versionMade = e.central.versionNeeded; },
       "\"version made by\""},
      {"the central extra field", true, [](ZipEntry& e) { e.central.extra.clear(); }, "the central extra field changed"},
      {"the local extra field", true, [](ZipEntry& e) { e.local.extra.clear(); }, "the local extra field changed"},
      {"the local time and date swapped", true, [](ZipEntry& e) { std::swap(e.local.time, e.local.date); },
       "the local time"},
      {"the descriptor flag kept", true, [](ZipEntry& e) { e.central.flags |= 8, e.local.flags |= 8; },
       "the central flags"},
      {"a descriptor after the data", true, [](ZipEntry& e) { e.afterData = 16; }, "16 bytes after its data"},
      {"the local size not the directory's", true, [](ZipEntry& e) { e.local.size += 1; }, "the local size"},
      {"the external attributes", true, [](ZipEntry& e) { e.external ^= 1u << 16; }, "the external attributes"},
      {"the entry's comment", true, [](ZipEntry& e) { e.comment = "new"; }, "the entry's comment changed"},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    ZipEntry fixed = given;
    c.change(fixed);
    const std::string faults = EntryFaults(given, fixed, c.patched);
    EXPECT_NE(faults.find(std::string("DIR8.DAT: ") + c.fault), std::string::npos)
        << "the check lets " << c.what << " through; it says only:\n" << faults;
    EXPECT_EQ(EntryFaults(given, given, c.patched), "");
  }
}

// The archive's comment, dropped from the fixed one.
TEST(ZipCheck, TheArchiveCommentDroppedIsAFault) {
  TempDir dir;
  MakeZip(dir, dir.Path("plain.zip"), "");
  WriteFileBytes(dir.Path("comment.txt"), "Issue 8\n");
  ASSERT_EQ(Shell("cp '" + dir.Path("plain.zip") + "' '" + dir.Path("given.zip") + "' && zip -q -z '" +
                  dir.Path("given.zip") + "' < '" + dir.Path("comment.txt") + "'"), 0);
  EXPECT_EQ(Read(dir.Path("given.zip")).comment, "Issue 8");
  const std::string faults = CompareArchives(dir.Path("given.zip"), dir.Path("plain.zip"), {}, {});
  EXPECT_NE(faults.find("the archive's comment is \"\", not \"Issue 8\""), std::string::npos) << faults;
}

// A self-extractor's program before the archive: read in both forms (offsets
// counting it, as zip -A makes them, or not, as cat leaves them), and a
// fixed archive that drops it, or keeps it with offsets that leave it out,
// is a fault the check names.
TEST(ZipCheck, TheProgramBeforeTheArchiveDroppedOrLeftOutIsAFault) {
  TempDir dir;
  MakeZip(dir, dir.Path("plain.zip"), "");
  WriteFileBytes(dir.Path("stub.exe"), "MZ" + Compressible(1232, 4));
  ASSERT_EQ(Shell("cd '" + dir.path + "' && cat stub.exe plain.zip > cat.exe && cp cat.exe adjusted.exe && zip -q -A adjusted.exe"), 0);
  EXPECT_EQ(Read(dir.Path("cat.exe")).shift, 1234u);
  EXPECT_EQ(Read(dir.Path("adjusted.exe")).shift, 0u);
  EXPECT_EQ(Read(dir.Path("adjusted.exe")).leading.size(), 1234u);
  const std::vector<std::string> contents = {Compressible(20000, 1), Compressible(9000, 2)};
  EXPECT_EQ(CompareArchives(dir.Path("cat.exe"), dir.Path("adjusted.exe"), kTargets, contents), "");
  const std::string dropped = CompareArchives(dir.Path("adjusted.exe"), dir.Path("plain.zip"), kTargets, contents);
  EXPECT_NE(dropped.find("the 1234 bytes before the archive not kept as given (0 bytes before it)"), std::string::npos) << dropped;
  const std::string leftOut = CompareArchives(dir.Path("adjusted.exe"), dir.Path("cat.exe"), kTargets, contents);
  EXPECT_NE(leftOut.find("its offsets leave out 1234 bytes before the archive"), std::string::npos) << leftOut;
}

}  // namespace
