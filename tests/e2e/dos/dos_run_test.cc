// The DOS build, run inside DOSBox under DOSRUN.COM: the same outcomes and
// expected screens as on POSIX and under wine, each screen read back cell by
// cell from video memory (character and attribute byte), and then what only
// DOS shows: the start attribute, other text modes, Ctrl-Break, DOS's Ctrl-C
// and critical errors at a chosen DOS call, short transfers, a floppy that
// fills up, standard output handed over closed, too little memory, and the
// interrupt vectors on every way out. Help and the version: dos_help_test.cc.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "dosbox_session.h"
#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "shell.h"
#include "system_tests.h"

namespace {


RunResult RunFixer(const TempDir& dir, const std::string& args = "") {
  DosRunOptions options;
  options.dir = dir.path;
  options.runnerArgs = args;
  return RunInDosBox(options);
}

// --- the shared tables ----------------------------------------------------

// Every outcome (standard output goes to OUT.TXT, so the report is there
// and not on the screen: row 9 stays as the clear left it and the cursor
// stays on it), a second run, standard output caught; the faults below.
const SystemUnderTest kDos = DosSystem();

INSTANTIATE_TEST_SUITE_P(Dos, SystemOutcome,
                         testing::Combine(testing::Values(kDos), testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(Dos, SystemRun, testing::Values(kDos), SystemTestName);

// --- the screen at start ---------------------------------------------------

struct ScreenCase {
  const char* name;
  const char* args;  // DOSRUN's set-up
  int mode;          // after the run
  int cols, rows;
  uint8_t startAttr;  // what the clear must use
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase kScreens[] = {
    // The clear keeps the attribute found under the cursor.
    {"StartAttributeKept", "A=1E", 3, 80, 25, 0x1E},
    // Only the cell under the cursor counts, and its blink bit is dropped.
    {"AttributeUnderTheCursorBlinkCleared", "A=07 U=9E", 3, 80, 25, 0x1E},
    {"FortyColumns", "M=01 A=07", 1, 40, 25, 0x07},
    {"EightyByFifty", "M=03 L A=07", 3, 80, 50, 0x07},
    {"MonochromeMode7", "M=07 A=07", 7, 80, 25, 0x07},
    // A graphics mode is no place for text: mode 3 is set, whose clear
    // leaves light grey on black under the cursor.
    {"GraphicsModeSetsMode3", "M=13", 3, 80, 25, 0x07},
};

class DosScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(DosScreen, RunDrawnInTheModeFound) {
  const ScreenCase& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunFixer(dir, c.args);
  ASSERT_TRUE(run.dos.dumped) << run.log;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.dos.mode, c.mode);
  EXPECT_TRUE(ScreenMatches(RunScreen({}, {c.cols, c.rows, c.startAttr}), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

INSTANTIATE_TEST_SUITE_P(Dos, DosScreen, testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// The report without a redirection goes through DOS to the screen, where the
// cursor stands: row 9.
TEST(Dos, ReportOnTheScreenWithoutRedirection) {
  TempDir dir;
  Magazine().WriteTo(dir);
  unlink(dir.Path(kPatch).c_str());
  DosRunOptions options;
  options.dir = dir.path;
  options.redirect = false;
  const RunResult run = RunInDosBox(options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ScreenMatches(EndScreen(ReportLine(2, Place::kOpenPatch)), run.screen));
}

// --- faults at a chosen DOS call -------------------------------------------

// The shared table of faults (system_tests.h): every fault of the oracle the
// DOS row can give, made by DOSRUN at the first DOS function of its
// operation (DosRunnerFault): 3Dh FIXING.DAT, DIR8.DAT, QUORVA8.EXE; 42h,
// 3Fh and 40h once per row; 68h and 3Eh for DIR8.DAT, QUORVA8.EXE, 3Eh
// FIXING.DAT; with three keys typed ahead, which it must leave.
INSTANTIATE_TEST_SUITE_P(Dos, SystemFault, testing::ValuesIn(SystemFaults(kDos)), SystemFaultName);

// What only DOS has, in DOSRUN's words: F the int 21h function (1002: the
// BIOS cursor move that ends each write statement), N its N-th call on a
// file (handles 0-4 not counted), K: B Ctrl-Break, C DOS's Ctrl-C, X a
// critical error with device error E, S at most S bytes (hex) moved; R the
// answers int 24h may give. A row of the vocabulary besides DOSRUN's words
// ends as the oracle says (LeftBy).
struct Fault {
  const char* name;
  std::optional<FileFault> file;  // the fault, when it is one of the vocabulary
  std::string args;      // DOSRUN's words besides, or all of them
  int exitCode = 0;
  std::string report = "";  // on standard output
  RunEnd screen = {};       // how far the run got on the screen
  size_t rows = 0;       // rows of the table applied
  size_t partial = 0;    // bytes of the next row written as well
  int bells = 0;
};
void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

const std::string kNoReport;
std::string Report(int code, Place place) { return ReportLine(code, place) + kReportEnd; }
// The report went to standard output: the screen as the notice left it.
const RunEnd kNotice = {.statements = kNoticeStatements};
// "All Done !" written, the last line end not.
const RunEnd kAllDone = {.statements = kClosingStatement};
RunEnd BreakAt(int statement) { return {.statements = statement, .broken = true}; }

const Fault kFaults[] = {
    // Where DOS allows no "fail", "ignore" must be answered (DOS would take
    // "fail" as "abort" and end the program): the write still counts as failed.
    {"CriticalWriteFaultFailNotAllowed",
     FileFault{Operation::kWrite, kInfo, 2, Error::kDeviceFault}, "R=30"},
    {"ShortReadFirstBlock", {}, "F=3F N=1 K=S S=100", 100, Report(100, Place::kReadSource), kNotice,
     0, 0, 0},
    {"ShortReadLastBlock", {}, "F=3F N=4 K=S S=100", 100, Report(100, Place::kReadSource), kNotice,
     3, 0, 0},
    {"ShortWriteFirstBlock", {}, "F=40 N=1 K=S S=100", 101, Report(101, Place::kWriteTarget),
     kNotice, 0, 256, 0},
    {"ShortWriteProgram", {}, "F=40 N=4 K=S S=1", 101, Report(101, Place::kWriteTarget), kNotice, 3,
     1, 0},
    // DOS's Ctrl-C ends the run at once, inside the call.
    {"CtrlCAtPatchOpen", {}, "F=3D N=1 K=C", 255, kNoReport, kNotice, 0, 0, 0},
    {"CtrlCAtFirstWrite", {}, "F=40 N=1 K=C", 255, kNoReport, kNotice, 0, 0, 0},
    {"CtrlCAtProgramWrite", {}, "F=40 N=4 K=C", 255, kNoReport, kNotice, 3, 0, 0},
    {"CtrlCAtPatchClose", {}, "F=3E N=3 K=C", 255, kNoReport, kAllDone, 4, 0, 0},
    // Ctrl-Break during a file call is acted on at the next write statement.
    {"BreakAtPatchOpen", {}, "F=3D N=1 K=B", 255, kNoReport, BreakAt(88), 4, 0, 0},
    {"BreakAtLastWrite", {}, "F=40 N=4 K=B", 255, kNoReport, BreakAt(88), 4, 0, 0},
    {"BreakAtPatchClose", {}, "F=3E N=3 K=B", 255, kNoReport, BreakAt(89), 4, 0, 0},
    // ... and during a write statement at its end: the title, the rule, the
    // notice, "All Done !", the last line end.
    {"BreakAtTitle", {}, "F=1002 N=1 K=B", 255, kNoReport, BreakAt(1), 0, 0, 0},
    {"BreakAtFirstRuleCharacter", {}, "F=1002 N=2 K=B", 255, kNoReport, BreakAt(2), 0, 0, 0},
    {"BreakAtRuleColumn79", {}, "F=1002 N=80 K=B", 255, kNoReport, BreakAt(80), 0, 0, 0},
    {"BreakAtLastRuleCharacter", {}, "F=1002 N=81 K=B", 255, kNoReport, BreakAt(81), 0, 0, 0},
    {"BreakAtFirstNoticeLine", {}, "F=1002 N=83 K=B", 255, kNoReport, BreakAt(83), 0, 0, 0},
    {"BreakAtNoticeEnd", {}, "F=1002 N=87 K=B", 255, kNoReport, BreakAt(87), 0, 0, 0},
    {"BreakAtAllDone", {}, "F=1002 N=88 K=B", 255, kNoReport, BreakAt(88), 4, 0, 0},
    {"BreakAtLastLineEnd", {}, "F=1002 N=89 K=B", 255, kNoReport, BreakAt(89), 4, 0, 0},
};

class DosFault : public testing::TestWithParam<Fault> {};

TEST_P(DosFault, EndsAsTheFaultRequires) {
  const Fault& c = GetParam();
  // A row of the vocabulary: DOSRUN's words for it, its end the oracle's.
  const std::optional<FaultEnd> end =
      c.file ? std::optional<FaultEnd>(ExpectedEnd(DosRules(), *c.file)) : std::nullopt;
  const std::string args = c.file ? DosRunnerFault(*c.file) + " " + c.args : c.args;
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  // Keys typed ahead: a break must drop them, any other end leave them.
  const RunResult run = RunFixer(dir, args + " T=3");
  ASSERT_FALSE(run.timedOut) << run.log;
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.injected) << "the chosen call never came";
  EXPECT_FALSE(run.dos.noCtrlCHandler) << "the run has no int 23h handler of its own";
  if (args.find("K=X") != std::string::npos) {
    const bool failAllowed = args.find("R=") == std::string::npos;
    EXPECT_EQ(run.dos.criticalAnswer, failAllowed ? 3 : 0)
        << "the critical-error handler must answer fail, or ignore where fail is not allowed";
  }
  const bool isBreak = args.find("K=B") != std::string::npos;
  EXPECT_EQ(run.dos.keysLeft, isBreak ? 0 : 3);
  EXPECT_TRUE(VectorsPutBack(run));
  if (end) {
    const FaultLeaves left = LeftBy(*end, ReportTo::kElsewhere);
    EXPECT_EQ(run.exitCode, end->exitCode);
    EXPECT_EQ(run.out, end->report.empty() ? "" : end->report + kReportEnd);
    EXPECT_EQ(run.bells, end->bells);
    EXPECT_TRUE(ScreenMatches(left.screen, run.screen));
    EXPECT_EQ(CheckRowsApplied(dir, before, left.rows), "");
    return;
  }
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.report);
  EXPECT_EQ(run.bells, c.bells);
  EXPECT_TRUE(ScreenMatches(RunScreen(c.screen), run.screen));
  if (c.partial == 0) {
    EXPECT_EQ(CheckRowsApplied(dir, before, c.rows), "");
  } else {
    // The bytes DOS took of the short write, and nothing after them.
    Magazine partial = before;
    partial.info = Patched(before.info, kInfo, before.patch, c.rows);
    partial.program = Patched(before.program, kProgram, before.patch, c.rows);
    const TableRow& row = kTable[c.rows];
    std::string& target = row.target == kInfo ? partial.info : partial.program;
    target.replace(row.position, c.partial, before.patch, row.source, c.partial);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == partial.info);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == partial.program);
    EXPECT_TRUE(ReadFileBytes(dir.Path(kPatch)) == before.patch);
  }
}

INSTANTIATE_TEST_SUITE_P(Dos, DosFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A parent may hand the run its standard output closed. DOS gives the
// lowest free handle to the next open, so without care FIXING.DAT would
// become standard output, and the report would be written into it.
TEST(Dos, ClosedStandardHandlesAreNotTakenByTheFiles) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  unlink(dir.Path(kProgram).c_str());
  before.program.clear();
  const RunResult run = RunFixer(dir, "Z=2");  // standard output
  ASSERT_TRUE(run.dos.dumped) << run.log;
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "") << "standard output was closed";
  EXPECT_TRUE(ScreenMatches(RunScreen(kNotice), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 3), "");
}

// --- memory ----------------------------------------------------------------

// The copy buffer comes from DOS before anything is drawn. With 68 KB free
// the program loads but the buffer does not fit: 8, DOS's "insufficient
// memory", and the screen as DOSRUN left it. With 112 KB it runs.
TEST(Dos, TooLittleMemoryForTheCopyBuffer) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunFixer(dir, "P=1100");
  ASSERT_TRUE(run.dos.dumped) << run.log;
  ASSERT_TRUE(run.dos.ran) << "DOS did not load the program at all";
  EXPECT_EQ(run.exitCode, 8);
  EXPECT_EQ(run.out, Report(8, Place::kCopyBuffer));
  EXPECT_TRUE(ScreenMatches(PcScreen(), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));
  EXPECT_EQ(CheckRowsApplied(dir, before, 0), "");
}

TEST(Dos, RunsIn112KilobytesFree) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  const RunResult run = RunFixer(dir, "P=1C00");
  ASSERT_TRUE(run.dos.dumped) << run.log;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");
}

// --- a floppy that fills up ------------------------------------------------

// A 1.44 MB FAT12 image holding the magazine with DIR8.DAT ending where the
// first block starts, and a filler that leaves less room than the block.
TEST(Dos, FloppyThatFillsUpGives101) {
  TempDir dir;
  Magazine before;
  before.info.resize(kTable[0].position);
  TempDir files;
  before.WriteTo(files);
  const std::string image = dir.Path("MAG.IMG");
  ASSERT_EQ(Shell("mkfs.fat -C -F 12 '" + image + "' 1440 >/dev/null"), 0) << "mkfs.fat (dosfstools)";
  for (const char* name : {kInfo, kProgram, kPatch}) {
    ASSERT_EQ(Shell("mcopy -i '" + image + "' '" + files.Path(name) + "' ::" + name), 0) << "mcopy";
  }
  // What is left, less 20,000 bytes, goes to a filler: the block's 62,424 do not fit.
  const std::string free = dir.Path("free");
  ASSERT_EQ(Shell("mdir -i '" + image + "' :: | sed -n 's/bytes free//p' | tr -cd 0-9 > '" +
                  free + "'"),
            0);
  const long room = std::atol(ReadFileBytes(free).c_str());
  ASSERT_GT(room, 20000 + 512) << "the magazine does not fit the floppy";
  WriteFileBytes(files.Path("FILLER"), std::string(static_cast<size_t>(room - 20000), 'x'));
  ASSERT_EQ(Shell("mcopy -i '" + image + "' '" + files.Path("FILLER") + "' ::FILLER"), 0);

  DosRunOptions options;
  options.dir = dir.path;
  options.floppyImage = image;
  const RunResult run = RunInDosBox(options);
  ASSERT_TRUE(run.dos.dumped) << run.log;
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.out, kDiskFullLine + kReportEnd);
  EXPECT_TRUE(ScreenMatches(RunScreen(kNotice), run.screen));
  EXPECT_TRUE(VectorsPutBack(run));

  TempDir after;
  for (const char* name : {kInfo, kProgram, kPatch}) {
    ASSERT_EQ(Shell("mcopy -n -i '" + image + "' ::" + name + " '" + after.Path(name) + "'"), 0);
  }
  const std::string info = ReadFileBytes(after.Path(kInfo));
  const std::string full = Patched(before.info, kInfo, before.patch, 1);
  EXPECT_GT(info.size(), before.info.size()) << "the disk took part of the block";
  EXPECT_LT(info.size(), full.size());
  EXPECT_TRUE(info == full.substr(0, info.size())) << "DIR8.DAT holds bytes not of the block";
  EXPECT_TRUE(ReadFileBytes(after.Path(kProgram)) == before.program);
  EXPECT_TRUE(ReadFileBytes(after.Path(kPatch)) == before.patch);
}

}  // namespace
