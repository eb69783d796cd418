// The web page in headless Chromium, the magazine's directory in the
// origin-private file system and handed to the same code a folder the
// reader picks reaches (page_session.h): the shared tables (every outcome,
// a second run, every file fault of the oracle at each browser call its
// operation makes) with the words the page says for each, against the
// report table; then FIXING.DAT cut short, Ctrl-C at every write
// statement, Ctrl-Break and keys pressed for real, "Run again", names in
// any case, the right to write asked for, and every attribute of the
// screen. What a reader chooses, drops
// and sees around the run: web_reader_test.cc.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "page_session.h"
#include "page_words.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "system_tests.h"
#include "systems/hosted/cp437_hosted.h"

namespace {

RunResult RunIn(const TempDir& dir, PageRun run = {}) {
  run.request.dir = dir.path;
  return RunPage(Chromium(), run);
}

// --- the shared tables ------------------------------------------------------

// Every outcome, with the page's own end (data-report, the flash, the
// statements, the words) as the system's check; the FIFO and device rows
// say why a browser cannot hold them; help and words, why a page has none.
const SystemUnderTest kWeb = WebSystem();

INSTANTIATE_TEST_SUITE_P(Web, SystemOutcome,
                         testing::Combine(testing::Values(kWeb), testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(Web, SystemRun, testing::Values(kWeb), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Web, SystemFullDisk, testing::Values(kWeb), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Web, SystemWithoutConsole, testing::Values(kWeb), SystemTestName);
INSTANTIATE_TEST_SUITE_P(Web, SystemHelp,
                         testing::Combine(testing::Values(kWeb), testing::ValuesIn(kHelpRequests)),
                         SystemHelpName);
INSTANTIATE_TEST_SUITE_P(Web, SystemUnknownWords,
                         testing::Combine(testing::Values(kWeb), testing::ValuesIn(kUnknownWords)),
                         SystemUnknownWordsName);

// "Run again" twice on the same folder, each from the cleared screen.
TEST(Web, RunAgainStartsFromTheClearedScreen) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunIn(dir, {.again = 2});
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(run.web.statements, kRunStatements);
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// Every call the faults below are made at, and no other: a normal run makes
// exactly the browser calls its file operations make.
TEST(Web, NormalRunMakesTheseFileCalls) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const RunResult run = RunIn(dir);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  std::map<std::string, int> want;
  for (const NormalCall& call : NormalRunCalls()) {
    for (const BrowserCall& made : BrowserCallsOf(call)) want[made.name] = made.nth;
  }
  EXPECT_EQ(run.web.calls, want);
  // FIXING.DAT, DIR8.DAT and QUORVA8.EXE opened, asked whether the page may
  // write; the size and four blocks read; a writer a target, four blocks
  // written, the two writers closed.
  EXPECT_EQ(want, (std::map<std::string, int>{{"close", 2}, {"createWritable", 2}, {"getFile", 5},
                                               {"getFileHandle", 3}, {"queryPermission", 3}, {"write", 4}}));
}

// --- faults at the N-th call of each file operation -------------------------

// The shared table of faults (system_tests.h): every fault of the oracle the
// web's row can give, at each browser call of its operation, with each
// DOMException name the page takes for the error (the web's ways), its end
// the oracle's and its words the page's (checkEnd).
INSTANTIATE_TEST_SUITE_P(Web, SystemFault, testing::ValuesIn(SystemFaults(kWeb)), SystemFaultName);

// What the vocabulary has no words for: FIXING.DAT seen ending inside what
// a getFile covers (one byte short of its blocks for the size, inside its
// block for a read), which ends as a read that moves nothing does, for a
// read gives all there is at once.
struct CutShort {
  std::string name;
  PageFault fault;
  FaultEnd end;
};

void PrintTo(const CutShort& f, std::ostream* os) { *os << f.name << ": " << Describe(f.fault); }

std::vector<CutShort> AllCuts() {
  std::vector<CutShort> all;
  for (const NormalCall& call : NormalRunCalls()) {
    if (std::string(call.file) != kPatch || (call.op != Operation::kSize && call.op != Operation::kRead)) {
      continue;
    }
    PageFault cut{BrowserCallsOf(call).front(), ""};
    FaultEnd end;
    if (call.op == Operation::kSize) {
      cut.cut = kPatchEnd - 1;
      end.exitCode = 100;
      end.report = end.lastLine = ReportLine(100, call.place);
      end.rows = call.rowsClosed;
    } else {
      const TableRow& row = kTable[call.nth - 1];
      cut.cut = row.source + row.length / 2;
      end = ExpectedEnd(WebRules(), {call.op, call.file, call.nth, Error::kMovesNothing});
    }
    all.push_back({cut.call.name + std::to_string(cut.call.nth) + "Short", cut, end});
  }
  return all;
}

class WebCutShort : public testing::TestWithParam<CutShort> {};

TEST_P(WebCutShort, EndsAsAReadThatMovesNothing) {
  const CutShort& f = GetParam();
  const FaultLeaves left = LeftBy(f.end, ReportTo::kScreen);
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunIn(dir, {.fault = f.fault});
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_TRUE(ScreenMatches(left.screen, run.screen, Colours::kPcRgb));
  EXPECT_EQ(run.exitCode, f.end.exitCode);
  EXPECT_EQ(run.bells, f.end.bells);
  EXPECT_EQ(CheckRowsApplied(dir, before, left.rows), "");
  EXPECT_EQ(PageEndFaults(run, left.outcome), "");
}

INSTANTIATE_TEST_SUITE_P(Web, WebCutShort, testing::ValuesIn(AllCuts()),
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
  const RunResult run = RunIn(dir, {.breakAtStatement = n});
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.web.report, "");
  EXPECT_EQ(run.web.statements, n);
  EXPECT_TRUE(ScreenMatches(BreakScreen(n), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, PatchedBefore(n) ? 4 : 0), "");
  // Said from what the files are: a break after both were patched is no
  // reason to run again.
  EXPECT_NE(run.web.status.find(PatchedBefore(n) ? "Stopped by Ctrl-C after “All Done !”"
                                                 : "before anything was changed"),
            std::string::npos)
      << run.web.status;
}

INSTANTIATE_TEST_SUITE_P(Web, WebBreak, testing::Range(1, kRunStatements + 1));

// Ctrl-Break, a PC keyboard's Ctrl+Pause, is the same break.
TEST(Web, CtrlBreakAtAStatement) {
  for (const int n : {1, 81, 88}) {
    TempDir dir;
    Magazine().WriteTo(dir);
    const RunResult run = RunIn(dir, {.breakAtStatement = n, .key = BreakKey::kCtrlBreak});
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_EQ(run.exitCode, 255) << n;
    EXPECT_TRUE(ScreenMatches(BreakScreen(n), run.screen, Colours::kPcRgb)) << n;
  }
}

// Ctrl with Alt and C is no break, nor AltGr+C, which Windows gives as Ctrl
// and Alt with the character a layout makes there (Polish: ć): the run goes
// on to its end, and the key is left to the browser.
TEST(Web, CtrlAltCIsNoBreak) {
  for (const BreakKey key : {BreakKey::kCtrlAltC, BreakKey::kAltGrC}) {
    SCOPED_TRACE(key == BreakKey::kCtrlAltC ? "Ctrl-Alt-C" : "AltGr+C");
    TempDir dir;
    Magazine before;
    before.WriteTo(dir);
    const RunResult run = RunIn(dir, {.breakAtStatement = 10, .key = key});
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_EQ(run.exitCode, 0) << "taken as a break";
    EXPECT_EQ(run.web.statements, kRunStatements);
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
    EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
  }
}

// The browser call of a normal run's file operation, by its place in it.
BrowserCall CallOf(Operation op, const char* file, int nth, size_t which) {
  return BrowserCallsOf(*FindNormalCall(op, file, nth)).at(which);
}

// Keys pressed for real (the browser's own input, not an event made in the
// page) while a file call waits: the break is not acted on inside the file
// operations, but at the end of the next write statement, the closing line's.
TEST(Web, RealKeysDuringAFileCallBreakAtTheClosingLine) {
  struct Hold {
    BrowserCall call;
    BreakKey key;
    const char* what;
  };
  const Hold kHolds[] = {
      {CallOf(Operation::kOpen, kPatch, 1, 0), BreakKey::kCtrlC, "Ctrl-C opening FIXING.DAT"},
      {CallOf(Operation::kWrite, kInfo, 1, 0), BreakKey::kCtrlC, "Ctrl-C at DIR8.DAT's first write"},
      {CallOf(Operation::kWrite, kProgram, 1, 1), BreakKey::kCtrlBreak, "Ctrl-Break writing QUORVA8.EXE"},
  };
  for (const Hold& hold : kHolds) {
    SCOPED_TRACE(hold.what);
    TempDir dir;
    Magazine before;
    before.WriteTo(dir);
    const RunResult run = RunIn(dir, {.key = hold.key, .holdForKey = hold.call});
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.web.report, "");
    EXPECT_TRUE(ScreenMatches(BreakScreen(kClosingStatement), run.screen, Colours::kPcRgb));
    EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
  }
}

// A real Ctrl-C while the banner and the notice are drawn (each statement
// made slow, as on a slow machine, so that a turn of the event loop is due
// at each): the page takes it in between two statements, not only once the
// file calls wait, and the run ends at the end of the statement it came in,
// before any file is touched. The key is pressed while the page's first turn
// after statement 10 waits for it, however long the machine takes to press.
TEST(Web, RealCtrlCBetweenStatementsEndsTheRunThere) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunIn(dir, {.slowStatementsMs = 4, .pressAfterStatement = 10});
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.web.statements, 10) << "the break was not acted on at the end of the statement it came in";
  EXPECT_TRUE(ScreenMatches(BreakScreen(run.web.statements), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

// Ctrl-C during a run is the run's: the text selected in the page is not
// copied as well, pressed between statements or while a file call waits.
TEST(Web, CtrlCInARunCopiesNothing) {
  const PageRun kPresses[] = {
      {.slowStatementsMs = 4, .pressAfterStatement = 10, .copyKeys = true},
      {.holdForKey = CallOf(Operation::kWrite, kInfo, 1, 1), .copyKeys = true},
  };
  for (const PageRun& press : kPresses) {
    TempDir dir;
    Magazine().WriteTo(dir);
    const RunResult run = RunIn(dir, press);
    ASSERT_TRUE(Clean(run, Chromium().Origin()));
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.web.copies, 0) << "Ctrl-C also copied the selection";
  }
}

// --- the folder --------------------------------------------------------------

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
  const RunResult run = RunIn(dir);
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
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
  const RunResult run = RunIn(dir, {.again = 1, .askPermission = true, .revokeBeforeAgain = true});
  ASSERT_TRUE(Clean(run, Chromium().Origin()));
  EXPECT_EQ(run.web.permissionRequests, 2);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen, Colours::kPcRgb));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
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
  const RunResult shown = Chromium().Send("{\"op\": \"draw\", \"size\": [80, 25], \"cursor\": [17, 12], "
                                          "\"cells\": [" + cells + "]}");
  ASSERT_TRUE(Clean(shown, Chromium().Origin()));
  EXPECT_TRUE(ScreenMatches(want, shown.screen, Colours::kPcRgb));
}

}  // namespace
