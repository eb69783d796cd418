// The web page in headless Chromium, the magazine's directory in the
// origin-private file system and handed to the same code a folder the
// reader picks reaches: the same outcomes and expected screens as on POSIX,
// under wine and on DOS, each screen read back as the page shows it (every
// row's text from #screen, every cell's colours from a screenshot, the
// cursor), the bell, the exit code, the report line and the files byte for
// byte; then faults at the N-th call of each file operation, Ctrl-C at every
// write statement, the page without a folder picker, the sample, the
// released page from a static server, and no request leaving the page's
// origin.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "browser_driver.h"
#include "expected_screen.h"
#include "magazine_fixture.h"
#include "platform/hosted/cp437.h"
#include "outcomes.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "shell.h"

namespace {

// One browser for the suite (ctest runs each group in a process of its own,
// side by side). A machine where it does not start fails every test, loudly.
BrowserDriver& Browser() {
  static BrowserDriver driver(QUORVA8_WEB_DIR);
  return driver;
}

WebRun RunPage(const std::string& dir, const std::string& options = "") {
  return Browser().Send("{\"op\": \"run\", \"dir\": " + Json(dir) + options + "}");
}

// What every run must show besides its screen: an answer, nothing the page
// must not do, no request to another origin, no file made or taken away.
testing::AssertionResult Clean(const WebRun& run, const std::string& origin) {
  std::string wrong;
  if (!run.answered || !run.error.empty()) wrong += "driver: " + run.error;
  for (const std::string& fault : run.faults) wrong += "fault: " + fault + "\n";
  for (const std::string& url : run.requests) {
    if (url.rfind(origin + "/", 0) != 0) wrong += "a request to another origin: " + url + "\n";
  }
  if (run.requests.empty()) wrong += "no request seen at all (not even the page's own)\n";
  for (const std::string& name : run.created) wrong += "the run made or took away " + name + "\n";
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the driver said:\n" << run.said;
}

// The statements a run made before it ended: every one, or the notice's when
// a report followed the notice.
int StatementsBefore(const std::string& lastLine) {
  return IsReportLine(lastLine) ? kNoticeStatements : kRunStatements;
}

// The end of a run as the page says it: the exit code, data-report exactly
// when there was a report, the bell as often as the PC's would ring (a tone
// each time, the screen flashing), the statements made.
void ExpectEnd(const WebRun& run, int exitCode, const std::string& lastLine, int bells) {
  EXPECT_EQ(run.exitCode, exitCode);
  EXPECT_EQ(run.report, IsReportLine(lastLine) ? lastLine : "");
  EXPECT_EQ(run.tones, bells);
  EXPECT_EQ(run.flashes > 0, bells > 0);
  EXPECT_EQ(run.statements, StatementsBefore(lastLine));
}

// --- the shared outcomes ----------------------------------------------------

class WebOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(WebOutcome, ScreenFilesExitCodeAndReport) {
  const Outcome& c = GetParam();
  if (c.name.starts_with("Fifo") || c.name.starts_with("Device")) {
    GTEST_SKIP() << "not on the web: a browser's file system holds files and directories only, "
                    "and the origin-private one cannot be given a FIFO or a device";
  }
  // A read-only file is one the browser will not let the page write (the
  // driver refuses the permission for a name without write bits).
  const PreparedRun prepared(c);
  const WebRun run = RunPage(prepared.dir.path);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen, Colours::kPcRgb));
  ExpectEnd(run, c.exitCode, c.lastLine, c.bells);
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
}

INSTANTIATE_TEST_SUITE_P(Web, WebOutcome, testing::ValuesIn(AllOutcomes()),
                         [](const auto& info) { return info.param.name; });

TEST(Web, SecondRunLeavesTheSameBytes) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun first = RunPage(dir.path);
  ASSERT_TRUE(Clean(first, Browser().Origin()));
  ASSERT_EQ(first.exitCode, 0);
  const std::string info = ReadFileBytes(dir.Path(kInfo));
  const std::string program = ReadFileBytes(dir.Path(kProgram));
  ASSERT_TRUE(info == Patched(before.info, kInfo, before.patch));
  const WebRun again = RunPage(dir.path);
  ASSERT_TRUE(Clean(again, Browser().Origin()));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), again.screen, Colours::kPcRgb));
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == program);
}

// "Run again" runs on the same folder, from the cleared screen: a run that
// ended in a report, the missing file put back, then the whole patch.
TEST(Web, RunAgainStartsFromTheClearedScreen) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = RunPage(dir.path, ", \"again\": 2");
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(run.statements, kRunStatements);
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// Every call the sweep below fails, and no other: a normal run makes exactly
// these, in this number.
TEST(Web, NormalRunMakesTheseFileCalls) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const WebRun run = RunPage(dir.path);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.Calls("getFileHandle"), 3);  // FIXING.DAT, DIR8.DAT, QUORVA8.EXE
  EXPECT_EQ(run.Calls("queryPermission"), 3);
  EXPECT_EQ(run.Calls("getFile"), 5);  // the size of FIXING.DAT, then a read a block
  EXPECT_EQ(run.Calls("createWritable"), 2);  // one a target, at its first write
  EXPECT_EQ(run.Calls("write"), 4);           // one a block
  EXPECT_EQ(run.Calls("close"), 2);           // the targets' writers
  EXPECT_EQ(run.calls.size(), 6u);
}

// --- faults at the N-th call of each file operation -------------------------

struct CallSite {
  const char* call;
  int nth;
  const char* location;  // "" for the open of DIR8.DAT: the wrong directory
  Files files;           // what a failure there leaves
};

// On the web a target shows nothing of a run until its writer is closed: a
// failure before DIR8.DAT's close leaves both files as they were, one before
// QUORVA8.EXE's close leaves DIR8.DAT patched and QUORVA8.EXE as it was.
const CallSite kCallSites[] = {
    {"getFileHandle", 1, "0000:0040", Files::kUnchanged},  // open FIXING.DAT
    {"getFileHandle", 2, "", Files::kUnchanged},           // open DIR8.DAT
    {"getFileHandle", 3, "0000:0068", Files::kInfoPatched},  // open QUORVA8.EXE
    {"queryPermission", 1, "0000:0040", Files::kUnchanged},
    {"queryPermission", 2, "", Files::kUnchanged},
    {"queryPermission", 3, "0000:0068", Files::kInfoPatched},
    {"getFile", 1, "0000:0058", Files::kUnchanged},  // the size of FIXING.DAT
    {"getFile", 2, "0000:0108", Files::kUnchanged},  // the blocks for DIR8.DAT
    {"getFile", 3, "0000:0108", Files::kUnchanged},
    {"getFile", 4, "0000:0108", Files::kUnchanged},
    {"getFile", 5, "0000:0108", Files::kInfoPatched},  // the block for QUORVA8.EXE
    {"createWritable", 1, "0000:0110", Files::kUnchanged},
    {"createWritable", 2, "0000:0110", Files::kInfoPatched},
    {"write", 1, "0000:0110", Files::kUnchanged},
    {"write", 2, "0000:0110", Files::kUnchanged},
    {"write", 3, "0000:0110", Files::kUnchanged},
    {"write", 4, "0000:0110", Files::kInfoPatched},
    {"close", 1, "0000:0060", Files::kUnchanged},
    {"close", 2, "0000:0070", Files::kInfoPatched},
};

// The browser's errors a file call can fail with, and the code of each.
const std::pair<const char*, int> kDomErrors[] = {
    {"NotFoundError", 2},
    {"NotAllowedError", 5},
    {"NoModificationAllowedError", 5},
    {"QuotaExceededError", 101},
};

struct WebFault {
  std::string name;
  std::string fault;  // the driver's "fault" object
  int exitCode;
  std::string lastLine;
  int bells;
  Files files;
};

void PrintTo(const WebFault& f, std::ostream* os) { *os << f.name; }

WebFault FaultAt(const CallSite& site, const std::string& name, const std::string& fault, int code) {
  const bool wrongDirectory = site.location[0] == '\0';
  return WebFault{std::string(site.call) + std::to_string(site.nth) + name,
                  "{\"call\": " + Json(site.call) + ", \"nth\": " + std::to_string(site.nth) + ", " + fault + "}",
                  wrongDirectory ? 0 : code,
                  wrongDirectory ? kWrongDirectoryLine : ReportLine(code, site.location),
                  wrongDirectory ? 1 : 0,
                  site.files};
}

std::vector<WebFault> AllFaults() {
  std::vector<WebFault> all;
  for (const CallSite& site : kCallSites) {
    for (const auto& [error, code] : kDomErrors) {
      all.push_back(FaultAt(site, error, "\"error\": " + Json(error), code));
    }
  }
  // A read that returns fewer bytes than asked: FIXING.DAT seen ending
  // inside what the call reads (for the size, one byte before its blocks end).
  const std::pair<int, uint32_t> kCuts[] = {
      {1, kPatchEnd - 1}, {2, 30000}, {3, 80000}, {4, 107100}, {5, 120000}};
  for (const auto& [nth, cut] : kCuts) {
    const CallSite& site = *std::find_if(std::begin(kCallSites), std::end(kCallSites), [&](const CallSite& s) {
      return std::string(s.call) == "getFile" && s.nth == nth;
    });
    all.push_back(FaultAt(site, "Short", "\"cut\": " + std::to_string(cut), 100));
  }
  return all;
}

class WebFaults : public testing::TestWithParam<WebFault> {};

TEST_P(WebFaults, EndAsTheWebColumnSays) {
  const WebFault& f = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = RunPage(dir.path, ", \"fault\": " + f.fault);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_TRUE(ScreenMatches(EndScreen(f.lastLine), run.screen, Colours::kPcRgb));
  ExpectEnd(run, f.exitCode, f.lastLine, f.bells);
  const size_t rows = f.files == Files::kUnchanged ? 0 : f.files == Files::kInfoPatched ? 3 : 4;
  EXPECT_EQ(CheckRowsApplied(dir, before, rows), "");
}

INSTANTIATE_TEST_SUITE_P(Web, WebFaults, testing::ValuesIn(AllFaults()),
                         [](const auto& info) { return info.param.name; });

// --- Ctrl-C and Ctrl-Break --------------------------------------------------

// A key event as the reader's keyboard makes one, at the end of statement n,
// before the page takes in the next events: noted, and acted on at the end
// of that statement, "^C" after it, 255, no report, the files as far as the
// run had got.
class WebBreak : public testing::TestWithParam<int> {};

TEST_P(WebBreak, CtrlCAtTheEndOfStatement) {
  const int n = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = RunPage(dir.path, ", \"breakAtStatement\": " + std::to_string(n));
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.statements, n);
  EXPECT_TRUE(ScreenMatches(BreakScreen(n), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, PatchedBefore(n) ? 4 : 0), "");
}

INSTANTIATE_TEST_SUITE_P(Web, WebBreak, testing::Range(1, kRunStatements + 1));

// Ctrl-Break, a PC keyboard's Ctrl+Pause, is the same break.
TEST(Web, CtrlBreakAtAStatement) {
  for (const int n : {1, 81, 88}) {
    TempDir dir;
    Magazine().WriteTo(dir);
    const WebRun run = RunPage(dir.path, ", \"breakAtStatement\": " + std::to_string(n) +
                                             ", \"breakKey\": {\"key\": \"Pause\", \"code\": \"Pause\"}");
    ASSERT_TRUE(Clean(run, Browser().Origin()));
    EXPECT_EQ(run.exitCode, 255) << n;
    EXPECT_TRUE(ScreenMatches(BreakScreen(n), run.screen, Colours::kPcRgb)) << n;
  }
}

// Keys pressed for real (the browser's own input, not an event made in the
// page) while a file call waits: the break is not acted on inside the file
// operations, but at the end of the next write statement, the closing line's.
TEST(Web, RealKeysDuringAFileCallBreakAtTheClosingLine) {
  const std::pair<const char*, const char*> kHolds[] = {
      {"{\"call\": \"getFileHandle\", \"nth\": 1, \"key\": \"KeyC\"}", "Ctrl-C opening FIXING.DAT"},
      {"{\"call\": \"createWritable\", \"nth\": 1, \"key\": \"KeyC\"}", "Ctrl-C at DIR8.DAT's first write"},
      {"{\"call\": \"write\", \"nth\": 4, \"key\": \"Pause\"}", "Ctrl-Break writing QUORVA8.EXE"},
  };
  for (const auto& [hold, what] : kHolds) {
    TempDir dir;
    Magazine before;
    before.WriteTo(dir);
    const WebRun run = RunPage(dir.path, std::string(", \"holdForKey\": ") + hold);
    ASSERT_TRUE(Clean(run, Browser().Origin())) << what;
    EXPECT_EQ(run.exitCode, 255) << what;
    EXPECT_EQ(run.report, "") << what;
    EXPECT_TRUE(ScreenMatches(BreakScreen(kClosingStatement), run.screen, Colours::kPcRgb)) << what;
    EXPECT_EQ(CheckRowsApplied(dir, before, 4), "") << what;
  }
}

// A real Ctrl-C while the banner and the notice are drawn (each statement
// made slow, as on a slow machine): the page takes it in between two
// statements, not only once the file calls wait, and the run ends at the end
// of the statement it came in, before any file is touched.
TEST(Web, RealCtrlCBetweenStatementsEndsTheRunThere) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = RunPage(dir.path, ", \"slowStatementsMs\": 4, "
                                       "\"pressAfterStatement\": {\"n\": 10, \"key\": \"KeyC\"}");
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_GE(run.statements, 10);
  EXPECT_LE(run.statements, kNoticeStatements) << "the key came in only when the file calls waited";
  EXPECT_TRUE(ScreenMatches(BreakScreen(run.statements), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

// --- the screen itself -------------------------------------------------------

// Every attribute byte, each of the 16 foregrounds on each of the 8
// backgrounds with and without blink, drawn by the page's screen with a
// glyph of every kind of code page 437: each cell in exactly its VGA colours,
// blink where bit 7 is set, the cursor where it was put. The runs show only
// four colours; this shows all of them.
TEST(Web, ScreenShowsEveryAttributeInItsColours) {
  PcScreen want;
  std::string cells;
  for (int i = 0; i < want.cols * want.rows; ++i) {
    const uint8_t attr = static_cast<uint8_t>(i % 256);
    // Letters, digits, line drawing, blocks, Greek, the PC's low glyphs.
    const uint8_t ch = static_cast<uint8_t>(i % 7 == 0 ? 0xC4 + i % 3 : i % 7 == 1 ? 0xB0 + i % 3
                                            : i % 7 == 2 ? 0xE0 + i % 16 : i % 7 == 3 ? 1 + i % 30
                                            : 'A' + i % 26);
    want.chars[i] = ch;
    want.attrs[i] = attr;
    cells += (i == 0 ? "[" : ", [") + std::to_string(static_cast<uint32_t>(Cp437ToUnicode(ch))) + ", " +
             std::to_string(attr) + "]";
  }
  want.cursorCol = 17;
  want.cursorRow = 12;
  const WebRun shown = Browser().Send("{\"op\": \"draw\", \"size\": [80, 25], \"cursor\": [17, 12], "
                                      "\"cells\": [" + cells + "]}");
  ASSERT_TRUE(Clean(shown, Browser().Origin()));
  EXPECT_TRUE(ScreenMatches(want, shown.screen, Colours::kPcRgb));
}

// --- the page without a folder picker, and as a new reader meets it -------

// The three files chosen in the page: the run works on copies, the reader's
// files stay as they were, and the page offers the two patched ones, which
// hold exactly the patched bytes. Names in lower case are found as DOS finds
// them, and the downloads keep the reader's names.
TEST(Web, ChosenFilesArePatchedAsCopiesToSave) {
  for (const bool lowerCase : {false, true}) {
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
    const WebRun run = Browser().Send(
        "{\"op\": \"upload\", \"dir\": " + Json(dir.path) + ", \"names\": [" + Json(info) + ", " +
        Json(program) + ", " + Json(patch) + "], \"downloads\": " + Json(downloads.path) + "}");
    ASSERT_TRUE(Clean(run, Browser().Origin()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
    EXPECT_NE(run.status.find("Your own files were not changed"), std::string::npos) << run.status;
    ASSERT_EQ(run.downloads.size(), 2u) << run.said;
    const std::map<std::string, std::string> saved(run.downloads.begin(), run.downloads.end());
    ASSERT_EQ(saved.count(info), 1u) << run.said;
    ASSERT_EQ(saved.count(program), 1u) << run.said;
    EXPECT_TRUE(ReadFileBytes(saved.at(info)) == Patched(before.info, kInfo, before.patch));
    EXPECT_TRUE(ReadFileBytes(saved.at(program)) == Patched(before.program, kProgram, before.patch));
    EXPECT_TRUE(ReadFileBytes(dir.Path(info)) == before.info);
    EXPECT_TRUE(ReadFileBytes(dir.Path(program)) == before.program);
    EXPECT_TRUE(ReadFileBytes(dir.Path(patch)) == before.patch);
  }
}

// "Try it on a sample": the page makes a magazine of the right sizes and
// fixes it, as it would the reader's; "Run again" on it changes nothing more.
TEST(Web, SampleIsFixedInPlace) {
  const WebRun run = Browser().Send("{\"op\": \"sample\", \"again\": 1}");
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_NE(run.status.find("All Done: DIR8.DAT and QUORVA8.EXE are patched"), std::string::npos) << run.status;
  EXPECT_NE(run.status.find("in this browser’s own storage"), std::string::npos) << run.status;
  const std::map<std::string, size_t> files(run.sample.begin(), run.sample.end());
  EXPECT_EQ(files, (std::map<std::string, size_t>{{kInfo, 901500}, {kProgram, 30000}, {kPatch, 135759}}));
}

// Opened straight from the disk (a file:// URL), where Chromium allows it:
// the page loads nothing but its own files beside it, and fixes the sample,
// in its memory, as it says (a page from the disk has no storage of its own).
TEST(Web, PageOpenedFromTheDiskFixesTheSample) {
  const WebRun run = Browser().Send("{\"op\": \"sample\", \"fromDisk\": true}");
  ASSERT_TRUE(Clean(run, "file://" + std::filesystem::canonical(QUORVA8_WEB_DIR).string()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_NE(run.status.find("All Done: DIR8.DAT and QUORVA8.EXE are patched"), std::string::npos) << run.status;
  EXPECT_NE(run.status.find("in this page’s memory"), std::string::npos) << run.status;
}

// Copies of the magazine with names in lower or mixed case, as many are:
// each found as DOS finds it, the exact name first, otherwise the one name
// that matches without regard to case, and patched under its own name.
TEST(Web, NamesAreFoundWithoutRegardToCase) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  rename(dir.Path(kInfo).c_str(), dir.Path("dir8.dat").c_str());
  rename(dir.Path(kProgram).c_str(), dir.Path("Quorva8.Exe").c_str());
  rename(dir.Path(kPatch).c_str(), dir.Path("fixing.DAT").c_str());
  const WebRun run = RunPage(dir.path);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_TRUE(ReadFileBytes(dir.Path("dir8.dat")) == Patched(before.info, kInfo, before.patch));
  EXPECT_TRUE(ReadFileBytes(dir.Path("Quorva8.Exe")) == Patched(before.program, kProgram, before.patch));
  EXPECT_TRUE(ReadFileBytes(dir.Path("fixing.DAT")) == before.patch);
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
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = released.Send("{\"op\": \"run\", \"dir\": " + Json(dir.path) + "}");
  ASSERT_TRUE(Clean(run, released.Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

}  // namespace
