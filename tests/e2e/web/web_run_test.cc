// The web page in headless Chromium, the magazine's directory in the
// origin-private file system and handed to the same code a folder the
// reader picks reaches: the same outcomes and expected screens as on POSIX,
// under wine and on DOS, each screen read back as the page shows it (every
// row's text from #screen, every cell's colours from a screenshot, the
// cursor), the bell, the exit code, the report line and the files byte for
// byte, and the words the page says for each, against the report table;
// then faults at the N-th call of each file operation, Ctrl-C at every write
// statement, the page without a folder picker, the magazine's .zip, drops,
// the sample, every device size, offline, the accessibility audit, the
// released page from a static server, no request leaving the page's origin;
// and the sample, the copies and the .zip in Firefox and WebKit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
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
#include "zip_entries.h"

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
    // data: and blob: are the browser's own, no request at all.
    if (url.rfind("data:", 0) == 0 || url.rfind("blob:", 0) == 0) continue;
    if (url.rfind(origin + "/", 0) != 0) wrong += "a request to another origin: " + url + "\n";
  }
  if (run.requests.empty()) wrong += "no request seen at all (not even the page's own)\n";
  for (const std::string& name : run.created) wrong += "the run made or took away " + name + "\n";
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the driver said:\n" << run.said;
}

// --- the words, against the report table ------------------------------------

// A report location's words on the web, read from docs/report-locations.tsv
// as the page's build reads them: the web's columns where they say, the
// others where they say "-".
struct TableWords {
  std::string operation;
  std::map<int, std::string> codes;          // code -> what it means there
  std::map<std::string, std::string> files;  // the target being patched ("" any) -> the files
  std::string advice;
};

std::map<int, std::string> CodeWords(const std::string& list) {
  std::map<int, std::string> words;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ';');) {
    if (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const size_t space = item.find(' ');
    if (space != std::string::npos && std::isdigit(static_cast<unsigned char>(item[0]))) {
      words[std::stoi(item.substr(0, space))] = item.substr(space + 1);
    }
  }
  return words;
}

std::map<std::string, std::string> FileWords(const std::string& text) {
  if (text.rfind("For ", 0) != 0) return {{"", text}};
  std::map<std::string, std::string> words;
  for (size_t at = 0; at != std::string::npos;) {
    const size_t colon = text.find(": ", at);
    const size_t next = text.find(" For ", colon);
    words[text.substr(at + 4, colon - at - 4)] = text.substr(colon + 2, next == std::string::npos ? next : next - colon - 2);
    at = next == std::string::npos ? next : next + 1;
  }
  return words;
}

const std::map<std::string, TableWords>& Table() {
  static const std::map<std::string, TableWords> table = [] {
    std::map<std::string, TableWords> rows;
    std::istringstream lines(ReadFileBytes(QUORVA8_REPORT_TABLE));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      if (f.size() != 8) continue;
      rows[f[0]] = TableWords{f[2], CodeWords(f[6] == "-" ? f[3] : f[6]), FileWords(f[7] == "-" ? f[4] : f[7]),
                              f[5] == "-" ? "" : f[5]};
    }
    return rows;
  }();
  return table;
}

// The table's words for the state of the magazine's files.
std::string FilesWords(Files files) {
  return files == Files::kUnchanged ? "Both unchanged." : files == Files::kInfoPatched
                                                              ? "DIR8.DAT patched, QUORVA8.EXE unchanged."
                                                              : "Both patched.";
}

// `text` in the words, as a sentence starts it or as the middle of one.
bool Says(const std::string& words, std::string text) {
  if (words.find(text) != std::string::npos) return true;
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return words.find(text) != std::string::npos;
}

// What the page says at the end of a run: for a report, the table's row of
// its location (what the code means there, the files as the table says
// they are, which must be as they are, and what to do); "All Done" and the
// wrong folder in their own words.
testing::AssertionResult SaysWhatHappened(const std::string& words, const std::string& lastLine, Files files) {
  std::string wrong;
  if (IsReportLine(lastLine)) {
    const std::string location = lastLine.substr(lastLine.size() - 10, 9);
    const int code = std::stoi(lastLine.substr(14, 3));
    const auto row = Table().find(location);
    if (row == Table().end()) return testing::AssertionFailure() << "the table has no row " << location;
    const TableWords& w = row->second;
    const auto meaning = w.codes.find(code);
    if (meaning == w.codes.end()) wrong += "the table's row " + location + " gives no meaning of " + std::to_string(code) + "\n";
    else if (!Says(words, meaning->second)) wrong += "not said: " + meaning->second + "\n";
    const std::string target = files == Files::kUnchanged ? kInfo : kProgram;
    const std::string said = w.files.count(target) ? w.files.at(target) : w.files.count("") ? w.files.at("") : "";
    if (said != FilesWords(files)) wrong += "the table says the files are \"" + said + "\", not \"" + FilesWords(files) + "\"\n";
    if (!Says(words, said)) wrong += "not said: " + said + "\n";
    if (!w.advice.empty() && !Says(words, w.advice)) wrong += "not said: " + w.advice + "\n";
    if (!Says(words, lastLine)) wrong += "the report line is not in the words\n";
  } else if (lastLine == kAllDoneLine) {
    if (!Says(words, "All Done: DIR8.DAT and QUORVA8.EXE are patched.")) wrong += "no All Done\n";
  } else if (!Says(words, "changed nothing") && !Says(words, "changed nothing.")) {
    wrong += "the wrong folder's words do not say nothing was changed\n";
  }
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << "the page said: " << words;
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
  EXPECT_TRUE(SaysWhatHappened(run.status, c.lastLine, c.files));
  // A DIR8.DAT that is there but will not open is said as what it is.
  const std::pair<const char*, const char*> kWhy[] = {
      {"MissingInfo", "there is no DIR8.DAT"}, {"DanglingLinkInfo", "there is no DIR8.DAT"},
      {"ReadOnlyInfo", "the browser will not let the page write it"}, {"DirectoryInfo", "is a folder"}};
  for (const auto& [name, why] : kWhy) {
    if (c.name == name) {
      EXPECT_NE(run.status.find(why), std::string::npos) << run.status;
    }
  }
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
  EXPECT_TRUE(SaysWhatHappened(run.status, f.lastLine, f.files));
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
  // Said from what the files are: a break after both were patched is no
  // reason to run again.
  EXPECT_NE(run.status.find(PatchedBefore(n) ? "Stopped by Ctrl-C after “All Done !”" : "before anything was changed"),
            std::string::npos) << run.status;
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

// The JSON list of a test's paths.
std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) out += (out.size() > 1 ? ", " : "") + Json(item);
  return out + "]";
}

// The files of each step chosen in the page's file input ("input") or
// dropped on it ("drop"), each taken in before the next; what it offers to
// save then goes into `downloads`.
WebRun Choose(BrowserDriver& browser, const std::vector<std::vector<std::string>>& steps, const std::string& via,
              const std::string& downloads) {
  std::string list = "[";
  for (const auto& step : steps) list += (list.size() > 1 ? ", " : "") + JsonList(step);
  return browser.Send("{\"op\": \"choose\", \"via\": " + Json(via) + ", \"steps\": " + list +
                      "], \"downloads\": " + Json(downloads) + "}");
}

std::map<std::string, std::string> Saved(const WebRun& run) {
  return std::map<std::string, std::string>(run.downloads.begin(), run.downloads.end());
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
      const WebRun run = Choose(Browser(), {{dir.Path(info), dir.Path(program), dir.Path(patch)}}, via, downloads.path);
      ASSERT_TRUE(Clean(run, Browser().Origin()));
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
      EXPECT_NE(run.status.find("Your own files were not changed"), std::string::npos) << run.status;
      EXPECT_NE(run.status.find("put them in the magazine’s folder in place of the old ones"), std::string::npos)
          << run.status;
      ASSERT_EQ(run.downloads.size(), 2u) << run.said;
      const auto saved = Saved(run);
      ASSERT_EQ(saved.count(info), 1u) << run.said;
      ASSERT_EQ(saved.count(program), 1u) << run.said;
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
  const WebRun run = Choose(Browser(), {{dir.Path(kInfo), dir.Path(kPatch)}, {dir.Path(kProgram)}}, "input",
                            downloads.path);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  ASSERT_EQ(run.steps.size(), 2u) << run.said;
  EXPECT_NE(run.steps[0].find("QUORVA8.EXE is missing"), std::string::npos) << run.steps[0];
  EXPECT_NE(run.steps[0].find("Nothing was run yet"), std::string::npos) << run.steps[0];
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.statements, kRunStatements);
  EXPECT_EQ(run.downloads.size(), 2u) << run.said;

  WriteFileBytes(dir.Path(kPatch), before.patch.substr(0, 1000));
  TempDir none;
  const WebRun failed = Choose(Browser(), {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", none.path);
  ASSERT_TRUE(Clean(failed, Browser().Origin()));
  EXPECT_EQ(failed.report, ReportLine(100, "0000:0058"));
  EXPECT_TRUE(failed.downloads.empty()) << failed.said;
  EXPECT_NE(failed.status.find("No patched copy is offered"), std::string::npos) << failed.status;
}

// --- the magazine's .zip ------------------------------------------------------

// Archives in the shapes readers meet, made with zip(1): the magazine's
// files at the root or in a folder, in upper or lower case, stored or
// deflated, beside a text, a folder of notes and perhaps a large entry, with
// FIXING.DAT inside or chosen beside the .zip.
struct ArchiveShape {
  const char* name;
  const char* folder;    // the magazine's folder in it: "" or "NAME/"
  bool lowerCase;        // the magazine's names in lower case
  const char* zipFlags;  // "-0" every entry stored; "-n .SUFFIX" those stored
  bool patchInside;      // FIXING.DAT in the .zip, not chosen beside it
  bool large;            // a 48 MiB entry, stored, after the magazine
};

const ArchiveShape kShapes[] = {
    {"AtTheRootDeflated", "", false, "", true, false},
    {"InAFolderStored", "QUORVA8/", false, "-0", true, false},
    {"LowerCaseInAFolder", "issue8/", true, "-n .dat", true, false},
    {"PatchChosenBeside", "", false, "", false, false},
    {"BesideALargeEntry", "MAG/", false, "-n .BIN", true, true},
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
  MadeArchive made{dir.Path("Magazine.zip"), {}, {name(kInfo), name(kProgram)}};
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
  Shell("cd '" + src + "' && zip -q " + shape.zipFlags + " '" + made.zip + "' " + list);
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
  std::vector<std::string> chosen = {made.zip};
  chosen.insert(chosen.end(), made.beside.begin(), made.beside.end());
  TempDir downloads;
  const WebRun run = Choose(Browser(), {chosen}, c.via, downloads.path);
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_NE(run.status.find("Save “Magazine (fixed).zip”"), std::string::npos) << run.status;
  const auto saved = Saved(run);
  ASSERT_EQ(saved.size(), 1u) << run.said;
  ASSERT_EQ(saved.count("Magazine (fixed).zip"), 1u) << run.said;
  EXPECT_EQ(CompareArchives(made.zip, saved.at("Magazine (fixed).zip"), made.targets,
                            {Patched(before.info, kInfo, before.patch), Patched(before.program, kProgram, before.patch)}),
            "");
  EXPECT_TRUE(ReadFileBytes(made.zip) == given);
}

INSTANTIATE_TEST_SUITE_P(Web, WebArchive, testing::ValuesIn(AllArchiveCases()), [](const auto& info) {
  return std::string(info.param.shape->name) + (std::string(info.param.via) == "drop" ? "Dropped" : "Chosen");
});

// A .zip that is not the magazine, a damaged one, and a run that fails
// inside one: the wrong folder's screen, plain words, the run's own report;
// no fixed .zip from any.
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
  const Bad kBad[] = {
      {"the fix's own .zip, not the magazine",
       [](const TempDir& d, const Magazine& m) {
         WriteFileBytes(d.Path(kPatch), m.patch);
         WriteFileBytes(d.Path("QFIX8.COM"), std::string(11000, 'c'));
         Shell("cd '" + d.path + "' && zip -q Fix.zip FIXING.DAT QFIX8.COM");
         return d.Path("Fix.zip");
       },
       kWrongDirectoryLine, "there is no DIR8.DAT in “Fix.zip”"},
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
       ReportLine(5, "0000:0068"), "DIR8.DAT patched, QUORVA8.EXE unchanged."},
  };
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    Magazine before;
    const std::string zip = bad.make(dir, before);
    TempDir downloads;
    const WebRun run = Choose(Browser(), {{zip}}, "input", downloads.path);
    ASSERT_TRUE(Clean(run, Browser().Origin()));
    if (bad.lastLine.empty()) {
      EXPECT_EQ(run.exitCode, -1) << "a damaged .zip was run";
      EXPECT_NE(run.status.find("Nothing was run, and no .zip is offered"), std::string::npos) << run.status;
    } else {
      EXPECT_TRUE(ScreenMatches(EndScreen(bad.lastLine), run.screen, Colours::kPcRgb));
      EXPECT_NE(run.status.find("No fixed .zip is offered"), std::string::npos) << run.status;
    }
    EXPECT_NE(run.status.find(bad.words), std::string::npos) << run.status;
    EXPECT_TRUE(run.downloads.empty()) << run.said;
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

// A folder the browser gave to read only (a dropped one's handle, or a
// picked one whose permission was taken back since): the page asks for the
// right to write before it runs, and again on "Run again" once it was taken
// back, and never runs without it.
TEST(Web, AFolderGivenToReadIsAskedForTheRightToWrite) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const WebRun run = RunPage(dir.path, ", \"permission\": \"prompt\", \"again\": 1, \"revokeBeforeAgain\": true");
  ASSERT_TRUE(Clean(run, Browser().Origin()));
  EXPECT_EQ(run.permissionRequests, 2);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// Ctrl-C during a run is the run's: the text selected in the page is not
// copied as well.
TEST(Web, CtrlCInARunCopiesNothing) {
  for (const char* hold : {"", ", \"holdForKey\": {\"call\": \"write\", \"nth\": 1, \"key\": \"KeyC\"}"}) {
    TempDir dir;
    Magazine().WriteTo(dir);
    const std::string press = *hold ? std::string(hold)
                                    : ", \"slowStatementsMs\": 4, \"pressAfterStatement\": {\"n\": 10, \"key\": \"KeyC\"}";
    const WebRun run = RunPage(dir.path, ", \"copyKeys\": true" + press);
    ASSERT_TRUE(Clean(run, Browser().Origin()));
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.copies, 0) << "Ctrl-C also copied the selection";
  }
}

// --- the page at every size, offline, and to every reader -------------------

// A phone, a tablet, laptops and a desktop: no sideways scroll, every column
// inside the device's width, the words in view at the end with the focus on
// them, and nothing moving as the page loads or a run starts.
TEST(WebPage, EveryDeviceShowsEveryColumnAndTheWords) {
  const WebRun run = Browser().Send(
      "{\"op\": \"layout\", \"sizes\": ["
      "{\"name\": \"phone-360\", \"width\": 360, \"height\": 740, \"mobile\": true}, "
      "{\"name\": \"phone-390\", \"width\": 390, \"height\": 844, \"mobile\": true}, "
      "{\"name\": \"tablet-768\", \"width\": 768, \"height\": 1024, \"mobile\": true}, "
      "{\"name\": \"laptop-1280\", \"width\": 1280, \"height\": 800}, "
      "{\"name\": \"laptop-1366\", \"width\": 1366, \"height\": 768}, "
      "{\"name\": \"desktop-1920\", \"width\": 1920, \"height\": 1080}]}");
  ASSERT_TRUE(run.answered && run.error.empty()) << run.error << run.said;
  ASSERT_EQ(run.layout.size(), 6u) << run.said;
  for (const std::string& line : run.layout) {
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
  const WebRun run = Browser().Send("{\"op\": \"offline\"}");
  ASSERT_TRUE(run.answered && run.error.empty()) << run.error << run.said;
  EXPECT_TRUE(run.installability.empty()) << run.said;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
}

// axe-core finds nothing at the first view, during a run and after it.
TEST(WebPage, NoAccessibilityViolation) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const WebRun run = Browser().Send("{\"op\": \"axe\", \"dir\": " + Json(dir.path) + "}");
  ASSERT_TRUE(run.answered && run.error.empty()) << run.error << run.said;
  EXPECT_EQ(run.axe, (std::vector<std::string>{"first-view ran", "during-a-run ran", "after-a-run ran"}));
}

// --- Firefox and WebKit --------------------------------------------------------

// What a reader of Firefox or Safari does (neither has a folder picker): the
// sample, the three files as copies to save, the .zip for a fixed one, the
// screen read back and the files compared byte for byte; in Firefox also a
// directory of its origin-private file system, as a picked folder would be.
void ReadersWaysIn(BrowserDriver& browser, bool opfs) {
  ASSERT_EQ(browser.StartError(), "");
  const WebRun sample = browser.Send("{\"op\": \"sample\"}");
  ASSERT_TRUE(Clean(sample, browser.Origin()));
  EXPECT_EQ(sample.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), sample.screen, Colours::kPcRgb));

  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  TempDir copies;
  const WebRun chosen = Choose(browser, {{dir.Path(kInfo), dir.Path(kProgram), dir.Path(kPatch)}}, "input", copies.path);
  ASSERT_TRUE(Clean(chosen, browser.Origin()));
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), chosen.screen, Colours::kPcRgb));
  const auto saved = Saved(chosen);
  ASSERT_EQ(saved.size(), 2u) << chosen.said;
  EXPECT_TRUE(ReadFileBytes(saved.at(kInfo)) == Patched(before.info, kInfo, before.patch));
  EXPECT_TRUE(ReadFileBytes(saved.at(kProgram)) == Patched(before.program, kProgram, before.patch));

  TempDir zipDir;
  const MadeArchive made = MakeArchive(zipDir, kShapes[2], before);
  TempDir fixed;
  const WebRun zipped = Choose(browser, {{made.zip}}, "input", fixed.path);
  ASSERT_TRUE(Clean(zipped, browser.Origin()));
  EXPECT_EQ(zipped.exitCode, 0);
  const auto zipSaved = Saved(zipped);
  ASSERT_EQ(zipSaved.count("Magazine (fixed).zip"), 1u) << zipped.said;
  EXPECT_EQ(CompareArchives(made.zip, zipSaved.at("Magazine (fixed).zip"), made.targets,
                            {Patched(before.info, kInfo, before.patch), Patched(before.program, kProgram, before.patch)}),
            "");

  if (!opfs) return;
  TempDir folder;
  Magazine inFolder;
  inFolder.WriteTo(folder);
  const WebRun run = browser.Send("{\"op\": \"run\", \"dir\": " + Json(folder.path) + "}");
  ASSERT_TRUE(Clean(run, browser.Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(folder, inFolder, 4), "");
}

TEST(WebFirefox, SampleCopiesZipAndFolder) {
  BrowserDriver firefox(QUORVA8_WEB_DIR, "firefox");
  ReadersWaysIn(firefox, true);
}

// WebKitGTK has no origin-private file system: no folder at all there.
TEST(WebWebKit, SampleCopiesAndZip) {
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
