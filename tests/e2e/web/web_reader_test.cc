// The web page as a reader meets it, in headless Chromium: the magazine's
// three files chosen or dropped (patched copies to save, only once all
// three are there and only after "All Done !"), its .zip in the shapes
// readers meet (a fixed .zip to save, entry by entry the same), the sample,
// the page opened from the disk, every device size, offline and
// installable, the accessibility audit; what a run changed, counted, on a
// folder, copies and a .zip; the sample, the copies and the .zip
// in Firefox and WebKit; the released page from a static server. No request
// leaves the page's origin. The runs themselves: web_run_test.cc.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "page_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "shell.h"
#include "zip_entries.h"

namespace {

// --- the page without a folder picker ---------------------------------------

// The JSON list of a test's paths.
std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) out += (out.size() > 1 ? ", " : "") + Json(item);
  return out + "]";
}

// The files of each step chosen in the page's file input ("input") or
// dropped on it ("drop"), each taken in before the next; what it offers to
// save then goes into `downloads`.
RunResult Choose(BrowserDriver& browser, const std::vector<std::vector<std::string>>& steps, const std::string& via,
              const std::string& downloads) {
  std::string list = "[";
  for (const auto& step : steps) list += (list.size() > 1 ? ", " : "") + JsonList(step);
  return browser.Send("{\"op\": \"choose\", \"via\": " + Json(via) + ", \"steps\": " + list +
                      "], \"downloads\": " + Json(downloads) + "}");
}

std::map<std::string, std::string> Saved(const RunResult& run) {
  return std::map<std::string, std::string>(run.web.downloads.begin(), run.web.downloads.end());
}

const char* const kVias[] = {"input", "drop"};

// The three files chosen in the page, or dropped on it: the run works on
// copies, the reader's files stay as they were, and the page offers the two
// patched ones, which hold exactly the patched bytes. Names in lower case are
// found as DOS finds them, and the downloads keep the reader's names.
TEST(Web, ChosenOrDroppedFilesArePatchedAsCopiesToSave) {
  for (const char* via : kVias) {
    for (const bool lowerCase : {false, true}) {
      SCOPED_TRACE(std::string(via) + (lowerCase ? ", lower case" : ""));
      TempDir dir;
      Magazine before;
      before.WriteTo(dir);
      std::string info = kInfo, program = kProgram, patch = kPatch;
      if (lowerCase) {
        info = "dir8.dat", program = "quorva8.exe", patch = "fixing.dat";
        rename(dir.Path(kInfo).c_str(), dir.Path(info).c_str());
        rename(dir.Path(kProgram).c_str(), dir.Path(program).c_str());
        rename(dir.Path(kPatch).c_str(), dir.Path(patch).c_str());
      }
      TempDir downloads;
      const RunResult run = Choose(Chromium(), {{dir.Path(info), dir.Path(program), dir.Path(patch)}}, via, downloads.path);
      ASSERT_TRUE(Clean(run, Chromium().Origin()));
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
      EXPECT_NE(run.web.status.find("Your own files were not changed"), std::string::npos) << run.web.status;
      EXPECT_NE(run.web.status.find("put them in the magazine’s folder in place of the old ones"), std::string::npos)
          << run.web.status;
      ASSERT_EQ(run.web.downloads.size(), 2u) << run.log;
      const auto saved = Saved(run);
      ASSERT_EQ(saved.count(info), 1u) << run.log;
      ASSERT_EQ(saved.count(program), 1u) << run.log;
      EXPECT_TRUE(ReadFileBytes(saved.at(info)) == Patched(before.info, kInfo, before.patch));
      EXPECT_TRUE(ReadFileBytes(saved.at(program)) == Patched(before.program, kProgram, before.patch));
      EXPECT_TRUE(ReadFileBytes(dir.Path(info)) == before.info);
      EXPECT_TRUE(ReadFileBytes(dir.Path(program)) == before.program);
      EXPECT_TRUE(ReadFileBytes(dir.Path(patch)) == before.patch);
    }
  }
}

// Two of the three files chosen: nothing runs, the page names the one
// missing, and runs once it comes; a run that does not end with "All Done !"
// offers no copy, half a fix being none.
TEST(Web, CopiesWaitForAllThreeAndComeOnlyAfterAllDone) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  TempDir downloads;
  const RunResult run = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kPatch)}, {dir.Path(kProgram)}}, "input",
                            downloads.path);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  ASSERT_EQ(run.web.steps.size(), 2u) << run.log;
  EXPECT_NE(run.web.steps[0].find("QUORVA8.EXE is missing"), std::string::npos) << run.web.steps[0];
  EXPECT_NE(run.web.steps[0].find("Nothing was run yet"), std::string::npos) << run.web.steps[0];
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.web.statements, kRunStatements);
  EXPECT_EQ(run.web.downloads.size(), 2u) << run.log;

  WriteFileBytes(dir.Path(kPatch), before.patch.substr(0, 1000));
  TempDir none;
  const RunResult failed = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", none.path);
  ASSERT_TRUE(Clean(failed, Chromium().Origin()));
  EXPECT_EQ(failed.web.report, ReportLine(100, Place::kPatchSize));
  EXPECT_TRUE(failed.web.downloads.empty()) << failed.log;
  EXPECT_NE(failed.web.status.find("No patched copy is offered"), std::string::npos) << failed.web.status;
}

// --- a folder where the browser gives no handle -------------------------------

// The magazine in a folder as readers keep one: its three files at the top,
// or in a folder of it beside other files, names in any case; perhaps
// without FIXING.DAT.
struct FolderShape {
  const char* name;
  const char* inside;  // the magazine's folder in the one given: "" or "NAME/"
  bool lowerCase;
  bool withPatch;
};

const FolderShape kFolders[] = {
    {"AtTheTop", "", false, true},
    {"InAFolderInLowerCase", "Issue8/", true, true},
    {"WithoutThePatch", "Issue8/", false, false},
};

// The folder "Magazine" in `dir` in that shape; the names of the three in it.
std::vector<std::string> MakeFolder(const TempDir& dir, const FolderShape& shape, const Magazine& m) {
  const std::string top = dir.Path("Magazine");
  Shell("mkdir -p '" + top + "/EXTRAS' '" + top + "/" + shape.inside + "'");
  WriteFileBytes(top + "/README.TXT", "Issue 8\r\n");
  WriteFileBytes(top + "/EXTRAS/NOTES.TXT", std::string(5000, 'n'));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : {std::pair{kInfo, &m.info}, {kProgram, &m.program}, {kPatch, &m.patch}}) {
    if (name == kPatch && !shape.withPatch) continue;
    std::string as = name;
    if (shape.lowerCase) std::transform(as.begin(), as.end(), as.begin(), [](char c) { return std::tolower(c); });
    WriteFileBytes(top + "/" + shape.inside + as, *bytes);
    names.push_back(as);
  }
  return names;
}

// How a folder reaches the page without a handle to write through: dropped
// for real (Chromium's drag events, the page's getAsFileSystemHandle
// hidden, as Firefox and Safari have none), given to the page's drop as a
// made entry, or chosen in the folder input a browser without a folder
// picker shows.
const char* const kFolderVias[] = {"folder", "made-folder", "folder-input"};

// The magazine's folder dropped or chosen where the browser cannot write
// into it: its entries read for the three files, found as DOS finds names
// in the folder of it that holds DIR8.DAT, and the run on copies of them,
// the patched two offered after "All Done !" under the reader's names, the
// reader's files as they were. Without FIXING.DAT nothing runs, and the
// page names it.
TEST(Web, FolderWithoutAHandleIsPatchedAsCopies) {
  for (const char* via : kFolderVias) {
    for (const FolderShape& shape : kFolders) {
      SCOPED_TRACE(std::string(via) + ", " + shape.name);
      TempDir dir;
      Magazine before;
      const std::vector<std::string> names = MakeFolder(dir, shape, before);
      const std::string inside = dir.Path("Magazine/") + shape.inside;
      TempDir downloads;
      const RunResult run = Choose(Chromium(), {{dir.Path("Magazine")}}, via, downloads.path);
      ASSERT_TRUE(Clean(run, Chromium().Origin()));
      const std::string where = std::string("“Magazine") + (*shape.inside ? "/Issue8" : "") + "”";
      if (!shape.withPatch) {
        EXPECT_EQ(run.exitCode, -1) << "a run without FIXING.DAT";
        EXPECT_NE(run.web.status.find("Found in " + where + ": DIR8.DAT and QUORVA8.EXE. FIXING.DAT is missing"),
                  std::string::npos) << run.web.status;
        EXPECT_TRUE(run.web.downloads.empty()) << run.log;
        continue;
      }
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
      EXPECT_NE(run.web.status.find("copies of them from " + where), std::string::npos) << run.web.status;
      EXPECT_NE(run.web.status.find("put them in " + where + " in place of the old ones"), std::string::npos)
          << run.web.status;
      const auto saved = Saved(run);
      ASSERT_EQ(run.web.downloads.size(), 2u) << run.log;
      ASSERT_EQ(saved.count(names[0]), 1u) << run.log;
      ASSERT_EQ(saved.count(names[1]), 1u) << run.log;
      EXPECT_TRUE(ReadFileBytes(saved.at(names[0])) == Patched(before.info, kInfo, before.patch));
      EXPECT_TRUE(ReadFileBytes(saved.at(names[1])) == Patched(before.program, kProgram, before.patch));
      EXPECT_TRUE(ReadFileBytes(inside + names[0]) == before.info);
      EXPECT_TRUE(ReadFileBytes(inside + names[1]) == before.program);
    }
  }
}

// --- the magazine's .zip ------------------------------------------------------

// Archives in the shapes readers meet, made with zip(1): the magazine's
// files at the root or in a folder, in upper or lower case, stored or
// deflated, beside a text, a folder of notes and perhaps a large entry, with
// FIXING.DAT inside or chosen beside the .zip; one with a comment, written
// to a pipe as zip does when it cannot seek back (a data descriptor after
// each entry, which a patched entry must lose with its flag) and named as
// on DOS, whose fixed one keeps that name's form.
struct ArchiveShape {
  const char* name;
  const char* folder;    // the magazine's folder in it: "" or "NAME/"
  bool lowerCase;        // the magazine's names in lower case
  const char* zipFlags;  // "-0" every entry stored; "-n .SUFFIX" those stored
  bool patchInside;      // FIXING.DAT in the .zip, not chosen beside it
  bool large;            // a 48 MiB entry, stored, after the magazine
  const char* comment = "";  // the archive's (zip -z), "" for none
  bool piped = false;        // zip writes to a pipe: a descriptor after each entry
  const char* zipName = "Magazine.zip";
  const char* fixedName = "Magazine (fixed).zip";  // what the page offers for it
  // A self-extractor: a DOS program of these bytes before the archive, its
  // offsets as `cat` leaves them or, `adjusted`, counting it (zip -A).
  size_t stubBytes = 0;
  bool adjusted = false;
};

const ArchiveShape kShapes[] = {
    {"AtTheRootDeflated", "", false, "", true, false},
    {"InAFolderStored", "QUORVA8/", false, "-0", true, false},
    {"LowerCaseInAFolder", "issue8/", true, "-n .dat", true, false},
    {"PatchChosenBeside", "", false, "", false, false},
    {"BesideALargeEntry", "MAG/", false, "-n .BIN", true, true},
    {"CommentedPipedAndInCapitals", "MAG8/", false, "", true, false, "Issue 8, as the archive site holds it", true,
     "MAG8.ZIP", "MAG8 (fixed).ZIP"},
    {"SelfExtractingAsCatLeavesIt", "MAG8/", false, "", true, false, "", false, "MAG8.EXE", "MAG8 (fixed).EXE", 1234, false},
    {"SelfExtractingAdjusted", "", false, "-0", true, false, "Issue 8", false, "MAG8.EXE", "MAG8 (fixed).EXE", 4100, true},
};

struct MadeArchive {
  std::string zip;                    // the archive
  std::vector<std::string> beside;    // chosen with it
  std::vector<std::string> targets;   // the names of the two targets in it
};

MadeArchive MakeArchive(const TempDir& dir, const ArchiveShape& shape, const Magazine& m) {
  const std::string src = dir.Path("src");
  const std::string folder = shape.folder;
  Shell("mkdir -p '" + src + "/EXTRAS' '" + src + "/" + folder + "'");
  const auto name = [&](const char* n) {
    std::string s = n;
    if (shape.lowerCase) std::transform(s.begin(), s.end(), s.begin(), [](char c) { return std::tolower(c); });
    return folder + s;
  };
  WriteFileBytes(src + "/README.TXT", std::string(2000, 'r') + "\r\nIssue 8\r\n");
  WriteFileBytes(src + "/EXTRAS/NOTES.TXT", std::string(5000, 'n'));
  WriteFileBytes(src + "/" + name(kInfo), m.info);
  WriteFileBytes(src + "/" + name(kProgram), m.program);
  MadeArchive made{dir.Path(shape.zipName), {}, {name(kInfo), name(kProgram)}};
  std::string list = "README.TXT " + (folder.empty() ? "" : folder + " ") + "'" + name(kInfo) + "' '" + name(kProgram) + "'";
  if (shape.patchInside) {
    WriteFileBytes(src + "/" + name(kPatch), m.patch);
    list += " '" + name(kPatch) + "'";
  } else {
    WriteFileBytes(dir.Path(kPatch), m.patch);
    made.beside.push_back(dir.Path(kPatch));
  }
  list += " EXTRAS/ EXTRAS/NOTES.TXT";
  if (shape.large) {
    Shell("head -c 50331648 /dev/urandom > '" + src + "/VIDEO.BIN'");
    list += " VIDEO.BIN";
  }
  // One date for every file, of a time apart from its date in DOS's fields
  // (they could be equal for two seconds of a day), so that a swap shows.
  Shell("cd '" + src + "' && find . -exec touch -d '1994-06-12 13:45:20' {} +");
  // zip -z reads the comment from its standard input.
  WriteFileBytes(dir.Path("comment.txt"), std::string(shape.comment) + "\n");
  const std::string zip = std::string("zip -q ") + (*shape.comment ? "-z " : "") + shape.zipFlags;
  const std::string out = shape.stubBytes > 0 ? dir.Path("plain.zip") : made.zip;
  Shell("cd '" + src + "' && " + zip + (shape.piped ? " - " + list + " < ../comment.txt | cat > '" + out + "'"
                                                    : " '" + out + "' " + list + " < ../comment.txt"));
  if (shape.stubBytes > 0) {
    // "MZ", then bytes that hold a local header's signature, which the page
    // must not take for the archive's start.
    std::string stub = "MZ" + std::string(shape.stubBytes - 2, 's');
    stub.replace(100, 4, "PK\x03\x04");
    WriteFileBytes(dir.Path("stub.exe"), stub);
    Shell("cat '" + dir.Path("stub.exe") + "' '" + out + "' > '" + made.zip + "'" +
          (shape.adjusted ? " && zip -q -A '" + made.zip + "'" : ""));
  }
  return made;
}

struct ArchiveCase {
  const ArchiveShape* shape;
  const char* via;
};

void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.shape->name << " " << c.via; }

std::vector<ArchiveCase> AllArchiveCases() {
  std::vector<ArchiveCase> all;
  for (const ArchiveShape& shape : kShapes) {
    for (const char* via : kVias) all.push_back({&shape, via});
  }
  return all;
}

class WebArchive : public testing::TestWithParam<ArchiveCase> {};

// The .zip chosen or dropped: the same run on its entries, and a fixed .zip
// to save in which every other entry is the same record, byte for byte, in
// the same order, the two targets patched, FIXING.DAT as it was; the
// reader's .zip unchanged.
TEST_P(WebArchive, FixedArchiveKeepsEveryOtherEntry) {
  const ArchiveCase& c = GetParam();
  TempDir dir;
  Magazine before;
  const MadeArchive made = MakeArchive(dir, *c.shape, before);
  const std::string given = ReadFileBytes(made.zip);
  // What the shape holds for the page to keep: its comment, its descriptors.
  std::string error;
  const ZipRecords records = ReadZipRecords(given, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(records.comment, c.shape->comment);
  for (const ZipEntry& e : records.entries) {
    if (c.shape->piped && e.central.name.back() != '/') {
      ASSERT_NE(e.afterData, 0u) << e.central.name << ": no descriptor";
    }
  }
  ASSERT_EQ(records.leading.size(), c.shape->stubBytes);
  ASSERT_EQ(records.shift, c.shape->adjusted ? 0 : c.shape->stubBytes) << "the offsets are not as the shape says";
  std::vector<std::string> chosen = {made.zip};
  chosen.insert(chosen.end(), made.beside.begin(), made.beside.end());
  TempDir downloads;
  const RunResult run = Choose(Chromium(), {chosen}, c.via, downloads.path);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  const std::string fixedName = c.shape->fixedName;
  EXPECT_NE(run.web.status.find("Save “" + fixedName + "”"), std::string::npos) << run.web.status;
  const auto saved = Saved(run);
  ASSERT_EQ(saved.size(), 1u) << run.log;
  ASSERT_EQ(saved.count(fixedName), 1u) << run.log;
  EXPECT_EQ(CompareArchives(made.zip, saved.at(fixedName), made.targets,
                            {Patched(before.info, kInfo, before.patch), Patched(before.program, kProgram, before.patch)}),
            "");
  EXPECT_TRUE(ReadFileBytes(made.zip) == given);
}

INSTANTIATE_TEST_SUITE_P(Web, WebArchive, testing::ValuesIn(AllArchiveCases()), [](const auto& info) {
  return std::string(info.param.shape->name) + (std::string(info.param.via) == "drop" ? "Dropped" : "Chosen");
});

// A .zip that is not the magazine, a damaged one, a run that fails inside
// one, and one whose files are links (never followed: where a link leads is
// its maker's choice): the wrong folder's screen, plain words, the run's own
// report; no fixed .zip from any.
TEST(WebArchive, NoArchiveWithoutAllDone) {
  struct Bad {
    const char* name;
    std::function<std::string(const TempDir&, const Magazine&)> make;  // the .zip's path
    std::string lastLine;  // "" for no run at all
    const char* words;
  };
  const auto good = [](const TempDir& d, const Magazine& m) {
    return MakeArchive(d, kShapes[1], m).zip;  // stored: its bytes can be damaged at will
  };
  // The magazine with `name` stored as a link out of its folder (zip -y),
  // as a crafted archive holds it.
  const auto linked = [](const char* name) {
    return [name](const TempDir& d, const Magazine& m) {
      m.WriteTo(d);
      unlink(d.Path(name).c_str());
      Shell("ln -s ../../home/reader/.profile '" + d.Path(name) + "'");
      Shell("cd '" + d.path + "' && zip -q -y Link.zip DIR8.DAT QUORVA8.EXE FIXING.DAT");
      return d.Path("Link.zip");
    };
  };
  const Bad kBad[] = {
      {"the fix's own .zip, not the magazine",
       [](const TempDir& d, const Magazine& m) {
         WriteFileBytes(d.Path(kPatch), m.patch);
         WriteFileBytes(d.Path("QFIX8.COM"), std::string(11000, 'c'));
         Shell("cd '" + d.path + "' && zip -q Fix.zip FIXING.DAT QFIX8.COM");
         return d.Path("Fix.zip");
       },
       kWrongDirectoryLine, "there is no DIR8.DAT in “Fix.zip”"},
      // The run opens FIXING.DAT first: a .zip without one, and none chosen
      // with it, ends there, before DIR8.DAT is looked for.
      {"no FIXING.DAT in it, none chosen with it",
       [](const TempDir& d, const Magazine& m) {
         WriteFileBytes(d.Path(kInfo), m.info);
         WriteFileBytes(d.Path(kProgram), m.program);
         Shell("cd '" + d.path + "' && zip -q NoPatch.zip DIR8.DAT QUORVA8.EXE");
         return d.Path("NoPatch.zip");
       },
       ReportLine(2, Place::kOpenPatch), "(open FIXING.DAT), FIXING.DAT is not there. The magazine’s files: both unchanged."},
      {"none of the magazine's files in it",
       [](const TempDir& d, const Magazine&) {
         WriteFileBytes(d.Path("README.TXT"), "Issue 9\r\n");
         Shell("cd '" + d.path + "' && zip -q Other.zip README.TXT");
         return d.Path("Other.zip");
       },
       ReportLine(2, Place::kOpenPatch), "(open FIXING.DAT), FIXING.DAT is not there."},
      {"no QUORVA8.EXE in it",
       [](const TempDir& d, const Magazine& m) {
         WriteFileBytes(d.Path(kInfo), m.info);
         WriteFileBytes(d.Path(kPatch), m.patch);
         Shell("cd '" + d.path + "' && zip -q NoProgram.zip DIR8.DAT FIXING.DAT");
         return d.Path("NoProgram.zip");
       },
       ReportLine(2, Place::kOpenProgram), "QUORVA8.EXE is not there. The magazine’s files: DIR8.DAT patched, QUORVA8.EXE unchanged."},
      {"cut short",
       [&](const TempDir& d, const Magazine& m) {
         const std::string zip = good(d, m);
         const std::string bytes = ReadFileBytes(zip);
         WriteFileBytes(zip, bytes.substr(0, bytes.size() - 100));
         return zip;
       },
       "", "it has no end record"},
      {"a damaged DIR8.DAT",
       [&](const TempDir& d, const Magazine& m) {
         const std::string zip = good(d, m);
         std::string bytes = ReadFileBytes(zip);
         const size_t at = bytes.find(m.info.substr(500000, 64));
         if (at != std::string::npos) bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
         WriteFileBytes(zip, bytes);
         return zip;
       },
       "", "its bytes do not match its checksum"},
      {"QUORVA8.EXE a folder",
       [](const TempDir& d, const Magazine& m) {
         Shell("mkdir -p '" + d.path + "/QUORVA8.EXE'");
         WriteFileBytes(d.Path(kInfo), m.info);
         WriteFileBytes(d.Path(kPatch), m.patch);
         WriteFileBytes(d.Path("QUORVA8.EXE/OLD.TXT"), "old");
         Shell("cd '" + d.path + "' && zip -q Odd.zip DIR8.DAT FIXING.DAT QUORVA8.EXE/ QUORVA8.EXE/OLD.TXT");
         return d.Path("Odd.zip");
       },
       ReportLine(5, Place::kOpenProgram), "DIR8.DAT patched, QUORVA8.EXE unchanged."},
      {"DIR8.DAT a link", linked(kInfo), kWrongDirectoryLine, "DIR8.DAT in “Link.zip” is a link"},
      {"QUORVA8.EXE a link", linked(kProgram), ReportLine(5, Place::kOpenProgram),
       "“QUORVA8.EXE” is a link in “Link.zip”, not a file."},
      {"FIXING.DAT a link", linked(kPatch), ReportLine(5, Place::kOpenPatch),
       "“FIXING.DAT” is a link in “Link.zip”, not a file."},
  };
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    Magazine before;
    const std::string zip = bad.make(dir, before);
    TempDir downloads;
    const RunResult run = Choose(Chromium(), {{zip}}, "input", downloads.path);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    if (bad.lastLine.empty()) {
      EXPECT_EQ(run.exitCode, -1) << "a damaged .zip was run";
      EXPECT_NE(run.web.status.find("Nothing was run, and no .zip is offered"), std::string::npos) << run.web.status;
    } else {
      EXPECT_TRUE(ScreenMatches(EndScreen(bad.lastLine), run.screen, Colours::kPcRgb));
      EXPECT_NE(run.web.status.find("No fixed .zip is offered"), std::string::npos) << run.web.status;
    }
    EXPECT_NE(run.web.status.find(bad.words), std::string::npos) << run.web.status;
    EXPECT_TRUE(run.web.downloads.empty()) << run.log;
  }
}

// --- each choice on its own files ---------------------------------------------

// A magazine of other bytes than Magazine()'s, to tell one choice's files
// from another's.
Magazine OtherMagazine() {
  Magazine m;
  m.info = RandomBytes(m.info.size(), 11);
  m.program = RandomBytes(m.program.size(), 12);
  m.patch = RandomBytes(m.patch.size(), 13);
  return m;
}

const ArchiveShape& ShapeNamed(const std::string& name) {
  return *std::find_if(std::begin(kShapes), std::end(kShapes), [&](const ArchiveShape& s) { return s.name == name; });
}

// Files chosen before a .zip are not kept for a later run: a run on three
// files has used them, and a .zip chosen after some of them replaces them.
// A .zip without FIXING.DAT chosen after a run on three files finds none;
// after two files, a .zip, then FIXING.DAT alone, the last runs nothing.
TEST(Web, FilesChosenBeforeAZipAreNotKeptForALaterRun) {
  const Magazine first;
  const Magazine zipped = OtherMagazine();
  TempDir dir;
  first.WriteTo(dir);
  {
    SCOPED_TRACE("three files, then a .zip without FIXING.DAT");
    TempDir zipDir;
    const MadeArchive made = MakeArchive(zipDir, ShapeNamed("PatchChosenBeside"), zipped);  // not chosen
    TempDir downloads;
    const RunResult run = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}, {made.zip}},
                                 "input", downloads.path);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    ASSERT_EQ(run.web.steps.size(), 2u) << run.log;
    EXPECT_EQ(run.web.report, ReportLine(2, Place::kOpenPatch)) << "the .zip's run took an earlier run's FIXING.DAT";
    EXPECT_TRUE(run.web.downloads.empty()) << run.log;
  }
  {
    SCOPED_TRACE("two files, then a .zip, then FIXING.DAT");
    TempDir zipDir;
    const MadeArchive made = MakeArchive(zipDir, ShapeNamed("AtTheRootDeflated"), zipped);
    TempDir downloads;
    const RunResult run = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram)}, {made.zip}, {dir.Path(kPatch)}},
                                 "input", downloads.path);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    ASSERT_EQ(run.web.steps.size(), 3u) << run.log;
    EXPECT_NE(run.web.steps[2].find("Chosen so far: FIXING.DAT. DIR8.DAT and QUORVA8.EXE are missing"),
              std::string::npos)
        << "a run on the files chosen before the .zip: " << run.web.steps[2];
    const auto saved = Saved(run);
    ASSERT_EQ(saved.count("Magazine (fixed).zip"), 1u) << run.log;
    EXPECT_EQ(CompareArchives(made.zip, saved.at("Magazine (fixed).zip"), made.targets,
                              {Patched(zipped.info, kInfo, zipped.patch), Patched(zipped.program, kProgram, zipped.patch)}),
              "");
  }
}

// Two copies of the magazine in one .zip, ORIGINAL/ stored before COPY/:
// the page fixes the first by name (COPY/), says so, names the one it left,
// and the fixed .zip holds ORIGINAL/'s entries as they were stored.
TEST(Web, OfTwoCopiesInAZipTheFirstByNameIsFixed) {
  const Magazine original;
  const Magazine copy = OtherMagazine();
  TempDir dir;
  for (const auto& [folder, m] : {std::pair<std::string, const Magazine*>{"ORIGINAL", &original}, {"COPY", &copy}}) {
    Shell("mkdir -p '" + dir.Path("src/" + folder) + "'");
    WriteFileBytes(dir.Path("src/" + folder + "/" + kInfo), m->info);
    WriteFileBytes(dir.Path("src/" + folder + "/" + kProgram), m->program);
    WriteFileBytes(dir.Path("src/" + folder + "/" + kPatch), m->patch);
  }
  const std::string zip = dir.Path("Copies.zip");
  ASSERT_EQ(Shell("cd '" + dir.Path("src") + "' && zip -q '" + zip + "' ORIGINAL/DIR8.DAT ORIGINAL/QUORVA8.EXE " +
                  "ORIGINAL/FIXING.DAT COPY/DIR8.DAT COPY/QUORVA8.EXE COPY/FIXING.DAT"), 0);
  std::string error;
  const ZipRecords records = ReadZipRecords(ReadFileBytes(zip), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(records.entries.front().central.name, "ORIGINAL/DIR8.DAT") << "zip stored another order: the test shows nothing";
  TempDir downloads;
  const RunResult run = Choose(Chromium(), {{zip}}, "input", downloads.path);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.web.status.find("the fixer worked on its entries in “COPY/” in this page. The fixer left the other copy "
                                "of the magazine in it, in “ORIGINAL/”, as it was."),
            std::string::npos)
      << run.web.status;
  const auto saved = Saved(run);
  ASSERT_EQ(saved.count("Copies (fixed).zip"), 1u) << run.log;
  EXPECT_EQ(CompareArchives(zip, saved.at("Copies (fixed).zip"), {"COPY/DIR8.DAT", "COPY/QUORVA8.EXE"},
                            {Patched(copy.info, kInfo, copy.patch), Patched(copy.program, kProgram, copy.patch)}),
            "");
}

// A DIR8.DAT shorter than the rows it is patched at (the gap before them
// zeros): the patched copy offered is exactly as long as the run left it,
// not as long as the page's buffer for it grew.
TEST(Web, ACopyIsOfferedAtTheSizeTheRunLeft) {
  TempDir dir;
  Magazine before;
  before.info.resize(kTable[0].position - 1000);
  before.WriteTo(dir);
  TempDir downloads;
  const RunResult run = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input",
                               downloads.path);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  const auto saved = Saved(run);
  ASSERT_EQ(saved.count(kInfo), 1u) << run.log;
  const std::string patched = Patched(before.info, kInfo, before.patch);
  const std::string offered = ReadFileBytes(saved.at(kInfo));
  EXPECT_EQ(offered.size(), patched.size()) << "DIR8.DAT offered at another size than the run left";
  EXPECT_TRUE(offered == patched);
}

// "Try it on a sample": the page makes a magazine of the right sizes and
// fixes it, as it would the reader's; "Run again" on it changes nothing more.
TEST(Web, SampleIsFixedInPlace) {
  const RunResult run = Chromium().Send("{\"op\": \"sample\", \"again\": 1}");
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_NE(run.web.status.find("All Done: DIR8.DAT and QUORVA8.EXE are patched"), std::string::npos) << run.web.status;
  EXPECT_NE(run.web.status.find("in this browser’s own storage"), std::string::npos) << run.web.status;
  const std::map<std::string, size_t> files(run.web.sample.begin(), run.web.sample.end());
  EXPECT_EQ(files, (std::map<std::string, size_t>{{kInfo, 901500}, {kProgram, 30000}, {kPatch, 135759}}));
}

// Opened straight from the disk (a file:// URL), where Chromium allows it:
// the page loads nothing but its own files beside it, and fixes the sample,
// in its memory, as it says (a page from the disk has no storage of its own).
TEST(Web, PageOpenedFromTheDiskFixesTheSample) {
  const RunResult run = Chromium().Send("{\"op\": \"sample\", \"fromDisk\": true}");
  ASSERT_TRUE(Clean(run, "file://" + std::filesystem::canonical(QUORVA8_WEB_DIR).string()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_NE(run.web.status.find("All Done: DIR8.DAT and QUORVA8.EXE are patched"), std::string::npos) << run.web.status;
  EXPECT_NE(run.web.status.find("in this page’s memory"), std::string::npos) << run.web.status;
}

// --- the page at every size, offline, and to every reader -------------------

// A phone, a tablet, laptops and a desktop: no sideways scroll, every column
// inside the device's width, the words in view at the end with the focus on
// them, and nothing moving as the page loads or a run starts.
TEST(WebPage, EveryDeviceShowsEveryColumnAndTheWords) {
  const RunResult run = Chromium().Send(
      "{\"op\": \"layout\", \"sizes\": ["
      "{\"name\": \"phone-360\", \"width\": 360, \"height\": 740, \"mobile\": true}, "
      "{\"name\": \"phone-390\", \"width\": 390, \"height\": 844, \"mobile\": true}, "
      "{\"name\": \"tablet-768\", \"width\": 768, \"height\": 1024, \"mobile\": true}, "
      "{\"name\": \"laptop-1280\", \"width\": 1280, \"height\": 800}, "
      "{\"name\": \"laptop-1366\", \"width\": 1366, \"height\": 768}, "
      "{\"name\": \"desktop-1920\", \"width\": 1920, \"height\": 1080}]}");
  ASSERT_TRUE(run.web.answered && run.web.error.empty()) << run.web.error << run.log;
  ASSERT_EQ(run.web.layout.size(), 6u) << run.log;
  for (const std::string& line : run.web.layout) {
    std::istringstream in(line);
    std::string name, focus, focused, shift;
    double shifted = 1;
    in >> name >> focus >> focused >> shift >> shifted;
    EXPECT_EQ(focus, "focus") << line;
    EXPECT_EQ(focused, "status") << line;
    EXPECT_LE(shifted, 0.001) << line;
  }
}

// Served, loaded once, then the network cut: loaded again from its worker,
// it fixes the sample; and Chromium finds nothing missing to install it.
TEST(WebPage, WorksOfflineOnceLoadedAndInstalls) {
  const RunResult run = Chromium().Send("{\"op\": \"offline\"}");
  ASSERT_TRUE(run.web.answered && run.web.error.empty()) << run.web.error << run.log;
  EXPECT_TRUE(run.web.installability.empty()) << run.log;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
}

// What the page must have said of its screen's font, and what it means
// where it did not.
struct FontFact {
  const char* line;
  const char* missing;
};
constexpr FontFact kFontFacts[] = {
    {"status loaded", "the page's FontFace for the VGA's glyphs is not loaded"},
    {"served", "no font file, vga9x16.woff2, is served beside the page"},
    {"glyph 2550 own", "code page 437's double line (0xCD, U+2550) is not drawn in the VGA's glyphs"},
    {"glyph 2591 own", "code page 437's light shade (0xB0, U+2591) is not drawn in the VGA's glyphs"},
    {"glyph 2588 own", "code page 437's full block (0xDB, U+2588) is not drawn in the VGA's glyphs"},
    {"glyph 00C7 own", "code page 437's C cedilla (0x80, U+00C7) is not drawn in the VGA's glyphs"},
    {"glyph 263A own", "code page 437's smiling face (0x01, U+263A) is not drawn in the VGA's glyphs"},
    {"policy font-src 'self'", "the page's Content-Security-Policy does not allow fonts from its own origin alone"},
};
constexpr FontFact kWorkerFontFact = {"kept vga9x16.woff2", "the offline worker does not keep the font file"};

// Two numbers after `key` in the lines, or none.
std::optional<std::pair<double, double>> FontPair(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    double a = 0, b = 0;
    if (in >> word >> a >> b && word == key) return std::make_pair(a, b);
  }
  return std::nullopt;
}

// The screen in the PC's own glyphs, in `browser`: the font file served
// and loaded, code page 437's glyphs drawn in it and not in a fallback, the
// policy allowing it from the page's origin alone, the worker keeping it
// (where the browser runs the worker), each cell and the whole screen in
// the proportions of the PC's text mode on its monitor.
void ExpectPcGlyphs(BrowserDriver& browser, bool worker) {
  const RunResult run = browser.Send("{\"op\": \"font\"}");
  ASSERT_TRUE(run.web.answered && run.web.error.empty()) << run.web.error << run.log;
  std::string said;
  for (const std::string& line : run.web.font) said += "\n  " + line;
  const auto has = [&](const char* line) {
    return std::find(run.web.font.begin(), run.web.font.end(), line) != run.web.font.end();
  };
  for (const FontFact& fact : kFontFacts) EXPECT_TRUE(has(fact.line)) << fact.missing << "; the page said:" << said;
  if (worker) {
    EXPECT_TRUE(has(kWorkerFontFact.line)) << kWorkerFontFact.missing << "; the page said:" << said;
  }
  // A cell is 9:16 pixels shown 1.35 times as tall (720 x 400 on a 4:3
  // screen): 2.4 times its width, to the nearest pixel; the screen then 4:3
  // but for that rounding of 25 rows.
  const auto cell = FontPair(run.web.font, "cell");
  ASSERT_TRUE(cell && cell->first > 0) << "no cell measured; the page said:" << said;
  EXPECT_NEAR(cell->second, cell->first * 2.4, 0.5) << "a cell is not 9x16 shown 4:3; the page said:" << said;
  const auto shown = FontPair(run.web.font, "shown");
  ASSERT_TRUE(shown && shown->second > 0) << "no screen measured; the page said:" << said;
  EXPECT_NEAR(shown->second, shown->first * 3 / 4, 25 * 0.5) << "the screen is not 4:3; the page said:" << said;
}

TEST(WebPage, ScreenIsDrawnInThePcGlyphs) { ExpectPcGlyphs(Chromium(), true); }

// axe-core finds nothing at the first view, during a run and after it.
TEST(WebPage, NoAccessibilityViolation) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const RunResult run = Chromium().Send("{\"op\": \"axe\", \"dir\": " + Json(dir.path) + "}");
  ASSERT_TRUE(run.web.answered && run.web.error.empty()) << run.web.error << run.log;
  EXPECT_EQ(run.web.axe, (std::vector<std::string>{"first-view ran", "during-a-run ran", "after-a-run ran"}));
}

// --- what a run changed ----------------------------------------------------------

// The words the page gives a copy whose targets the run left as they were.
const std::string kAlreadyFixed = "Already fixed: the run wrote the same bytes again.";

// The bytes that differ between `before` and `after`, a byte one has and the
// other has not counted as one.
size_t Differing(const std::string& before, const std::string& after) {
  size_t count = std::max(before.size(), after.size()) - std::min(before.size(), after.size());
  for (size_t at = 0; at < std::min(before.size(), after.size()); ++at) count += before[at] != after[at];
  return count;
}

// 1234567 as "1,234,567", as the page writes a count.
std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// The page's words say that the run changed `info` bytes of DIR8.DAT and
// `program` of QUORVA8.EXE: both none as an already fixed copy, otherwise
// each target's count, and no copy said to be already fixed.
testing::AssertionResult SaysWhatChanged(const std::string& words, size_t info, size_t program) {
  std::string wrong;
  if (info == 0 && program == 0) {
    if (words.find(kAlreadyFixed) == std::string::npos) wrong += "not said: " + kAlreadyFixed + "\n";
    if (words.find("bytes changed") != std::string::npos) wrong += "an already fixed copy given counts of changes\n";
  } else {
    for (const auto& [name, count] : {std::pair<std::string, size_t>{kInfo, info}, {kProgram, program}}) {
      const std::string said = name + ": " + Grouped(count) + (count == 1 ? " byte changed" : " bytes changed");
      if (words.find(said) == std::string::npos) wrong += "not said: " + said + "\n";
    }
    if (words.find(kAlreadyFixed) != std::string::npos) {
      wrong += "said to be already fixed, though the run changed " + std::to_string(info + program) + " bytes\n";
    }
  }
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the page said: " << words;
}

// The targets as the reader gives them: as the magazine has them, or with
// one or both already fixed.
struct GivenState {
  const char* name;
  bool infoFixed;
  bool programFixed;
};
const GivenState kGivenStates[] = {
    {"fresh", false, false},
    {"both already fixed", true, true},
    {"only DIR8.DAT fixed", true, false},
    {"only QUORVA8.EXE fixed", false, true},
};

// The ways the page runs: on a folder in place, on copies of the three files
// chosen, on the .zip's entries (in lower case, in a folder of it).
enum class Way { kFolder, kCopies, kArchive };
const std::pair<Way, const char*> kWays[] = {{Way::kFolder, "folder"}, {Way::kCopies, "copies"}, {Way::kArchive, ".zip"}};

// The run of `m` the way given; `dir` holds what it needs.
RunResult RunTheWay(Way way, const TempDir& dir, const Magazine& m, const TempDir& downloads) {
  if (way == Way::kFolder) {
    m.WriteTo(dir);
    return RunPage(Chromium(), {.request = {.dir = dir.path}});
  }
  if (way == Way::kCopies) {
    m.WriteTo(dir);
    return Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", downloads.path);
  }
  return Choose(Chromium(), {{MakeArchive(dir, kShapes[2], m).zip}}, "input", downloads.path);
}

// After "All Done !" the page says how many bytes of each target the run
// changed, counted from the fixture's own bytes before and after the fix;
// a copy already fixed is told so, and one fixed in part has each target
// said: on a folder, on copies and on a .zip.
TEST(WebChanges, AllDoneSaysHowManyBytesOfEachTargetChanged) {
  for (const auto& [way, wayName] : kWays) {
    for (const GivenState& state : kGivenStates) {
      SCOPED_TRACE(std::string(wayName) + ", " + state.name);
      Magazine given;
      const std::string fixedInfo = Patched(given.info, kInfo, given.patch);
      const std::string fixedProgram = Patched(given.program, kProgram, given.patch);
      if (state.infoFixed) given.info = fixedInfo;
      if (state.programFixed) given.program = fixedProgram;
      TempDir dir;
      TempDir downloads;
      const RunResult run = RunTheWay(way, dir, given, downloads);
      ASSERT_TRUE(Clean(run, Chromium().Origin()));
      ASSERT_EQ(run.exitCode, 0) << run.log;
      EXPECT_TRUE(SaysWhatChanged(run.web.status, Differing(given.info, fixedInfo),
                                  Differing(given.program, fixedProgram)));
    }
  }
}

// A second run on what the first fixed: the folder by "Run again", the
// patched copies the page offered chosen again, the fixed .zip it offered
// chosen: each already fixed.
TEST(WebChanges, SecondRunOnTheFixedCopyIsAlreadyFixed) {
  Magazine given;
  const size_t info = Differing(given.info, Patched(given.info, kInfo, given.patch));
  const size_t program = Differing(given.program, Patched(given.program, kProgram, given.patch));
  {
    SCOPED_TRACE("folder, Run again");
    TempDir dir;
    given.WriteTo(dir);
    const RunResult run = RunPage(Chromium(), {.request = {.dir = dir.path}, .again = 1});
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(SaysWhatChanged(run.web.status, 0, 0));
  }
  {
    SCOPED_TRACE("copies, the patched ones chosen again");
    TempDir dir;
    given.WriteTo(dir);
    TempDir first;
    const RunResult run = Choose(Chromium(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", first.path);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_TRUE(SaysWhatChanged(run.web.status, info, program));
    const auto saved = Saved(run);
    ASSERT_EQ(saved.size(), 2u) << run.log;
    TempDir second;
    const RunResult again = Choose(Chromium(), {{saved.at(kInfo), saved.at(kProgram), dir.Path(kPatch)}}, "input",
                                   second.path);
    ASSERT_TRUE(Clean(again, Chromium().Origin()));
    ASSERT_EQ(again.exitCode, 0) << again.log;
    EXPECT_TRUE(SaysWhatChanged(again.web.status, 0, 0));
  }
  {
    SCOPED_TRACE(".zip, the fixed one chosen");
    TempDir dir;
    TempDir first;
    const RunResult run = Choose(Chromium(), {{MakeArchive(dir, kShapes[2], given).zip}}, "input", first.path);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_TRUE(SaysWhatChanged(run.web.status, info, program));
    const auto saved = Saved(run);
    ASSERT_EQ(saved.count("Magazine (fixed).zip"), 1u) << run.log;
    TempDir second;
    const RunResult again = Choose(Chromium(), {{saved.at("Magazine (fixed).zip")}}, "input", second.path);
    ASSERT_TRUE(Clean(again, Chromium().Origin()));
    ASSERT_EQ(again.exitCode, 0) << again.log;
    EXPECT_TRUE(SaysWhatChanged(again.web.status, 0, 0));
  }
}

// --- Firefox and WebKit --------------------------------------------------------

// A magazine's directory run on in `browser`'s page, as a picked folder is:
// patched in place.
void ExpectPatchedInPlace(BrowserDriver& browser) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunPage(browser, {.request = {.dir = dir.path}});
  ASSERT_TRUE(Clean(run, browser.Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// What a reader of Firefox or Safari does (neither has a folder picker): the
// sample, the three files as copies to save, the .zip for a fixed one, a
// folder dropped (its entries given to the page's drop: no driver of these
// engines can drop a folder), the screen read back and the files compared
// byte for byte; in Firefox also a directory of its origin-private file
// system, as a picked folder would be.
void ReadersWaysIn(BrowserDriver& browser, bool opfs) {
  ASSERT_EQ(browser.StartError(), "");
  const RunResult sample = browser.Send("{\"op\": \"sample\"}");
  ASSERT_TRUE(Clean(sample, browser.Origin()));
  EXPECT_EQ(sample.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), sample.screen, Colours::kPcRgb));

  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  TempDir copies;
  const RunResult chosen = Choose(browser, {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", copies.path);
  ASSERT_TRUE(Clean(chosen, browser.Origin()));
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), chosen.screen, Colours::kPcRgb));
  const auto saved = Saved(chosen);
  ASSERT_EQ(saved.size(), 2u) << chosen.log;
  EXPECT_TRUE(ReadFileBytes(saved.at(kInfo)) == Patched(before.info, kInfo, before.patch));
  EXPECT_TRUE(ReadFileBytes(saved.at(kProgram)) == Patched(before.program, kProgram, before.patch));

  TempDir zipDir;
  const MadeArchive made = MakeArchive(zipDir, kShapes[2], before);
  TempDir fixed;
  const RunResult zipped = Choose(browser, {{made.zip}}, "input", fixed.path);
  ASSERT_TRUE(Clean(zipped, browser.Origin()));
  EXPECT_EQ(zipped.exitCode, 0);
  const auto zipSaved = Saved(zipped);
  ASSERT_EQ(zipSaved.count("Magazine (fixed).zip"), 1u) << zipped.log;
  EXPECT_EQ(CompareArchives(made.zip, zipSaved.at("Magazine (fixed).zip"), made.targets,
                            {Patched(before.info, kInfo, before.patch), Patched(before.program, kProgram, before.patch)}),
            "");

  // A folder dropped: read from its entries, as these browsers give it.
  TempDir folderDir;
  Magazine inDrop;
  const std::vector<std::string> names = MakeFolder(folderDir, kFolders[1], inDrop);
  TempDir fromFolder;
  const RunResult dropped = Choose(browser, {{folderDir.Path("Magazine")}}, "made-folder", fromFolder.path);
  ASSERT_TRUE(Clean(dropped, browser.Origin()));
  EXPECT_EQ(dropped.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), dropped.screen, Colours::kPcRgb));
  const auto droppedSaved = Saved(dropped);
  ASSERT_EQ(droppedSaved.size(), 2u) << dropped.log;
  EXPECT_TRUE(ReadFileBytes(droppedSaved.at(names[0])) == Patched(inDrop.info, kInfo, inDrop.patch));
  EXPECT_TRUE(ReadFileBytes(droppedSaved.at(names[1])) == Patched(inDrop.program, kProgram, inDrop.patch));

  if (opfs) ExpectPatchedInPlace(browser);
  // Firefox runs the offline worker; WebKit here has none.
  ExpectPcGlyphs(browser, opfs);
}

TEST(WebFirefox, SampleCopiesZipDroppedFolderAndFolder) {
  BrowserDriver firefox(QUORVA8_WEB_DIR, "firefox");
  ReadersWaysIn(firefox, true);
}

// WebKitGTK has no origin-private file system: no folder at all there.
TEST(WebWebKit, SampleCopiesZipAndDroppedFolder) {
  BrowserDriver webkit(QUORVA8_WEB_DIR, "webkit");
  ReadersWaysIn(webkit, false);
}

// The page of the released zip, unpacked as it is and served by a static
// server, fixes a magazine as the built one does.
TEST(Web, ReleasedZipWorksFromAStaticServer) {
  const std::string zip = QUORVA8_WEB_ZIP;
  if (zip.empty()) GTEST_SKIP() << "no released zip given (QUORVA8_WEB_ZIP)";
  ASSERT_TRUE(std::filesystem::exists(zip)) << zip;
  TempDir unpacked;
  ASSERT_EQ(Shell("cd " + unpacked.path + " && unzip -q " + zip), 0);
  ASSERT_TRUE(std::filesystem::exists(unpacked.Path("index.html")));
  BrowserDriver released(unpacked.path);
  ASSERT_EQ(released.StartError(), "");
  ExpectPatchedInPlace(released);
}

}  // namespace
