// The real program, run in a made-up magazine directory on a pseudo-terminal:
// the screen as a terminal emulator shows it, the files, the exit code and
// standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_compare.h"

namespace {

enum class Files { kUnchanged, kInfoPatched, kBothPatched };

struct Outcome {
  std::string name;
  std::function<void(const TempDir&, Magazine&)> setup;  // after the files are written
  bool asNobody;
  int exitCode;
  std::string lastLine;  // row 9
  int bells;
  Files files;
};

std::string& BytesOf(Magazine& m, const char* name) {
  return name == kInfo ? m.info : name == kProgram ? m.program : m.patch;
}

// What a name can be instead of the file a reader would have there. Each
// setup keeps the magazine's bytes equal to what the name then reads as.
enum class Kind { kMissing, kReadOnly, kDirectory, kFifo, kDevice, kLinkToFile, kDanglingLink, kEmpty };

struct KindInfo {
  const char* name;
  std::function<void(const TempDir&, const char*, std::string&)> make;
};

void Remove(const TempDir& dir, const char* name, std::string& bytes) {
  unlink(dir.Path(name).c_str());
  bytes.clear();
}

const std::map<Kind, KindInfo> kKinds = {
    {Kind::kMissing, {"Missing", Remove}},
    {Kind::kReadOnly,
     {"ReadOnly", [](auto& d, auto name, auto&) { chmod(d.Path(name).c_str(), 0444); }}},
    {Kind::kDirectory, {"Directory", [](auto& d, auto name, auto& bytes) {
                          Remove(d, name, bytes);
                          mkdir(d.Path(name).c_str(), 0777);
                        }}},
    {Kind::kFifo, {"Fifo", [](auto& d, auto name, auto& bytes) {
                     Remove(d, name, bytes);
                     mkfifo(d.Path(name).c_str(), 0666);
                   }}},
    {Kind::kDevice, {"Device", [](auto& d, auto name, auto& bytes) {
                       Remove(d, name, bytes);
                       symlink("/dev/null", d.Path(name).c_str());
                     }}},
    {Kind::kLinkToFile, {"LinkToFile", [](auto& d, auto name, auto&) {
                           const std::string real = d.Path(std::string("real-") + name);
                           rename(d.Path(name).c_str(), real.c_str());
                           symlink(real.c_str(), d.Path(name).c_str());
                         }}},
    {Kind::kDanglingLink, {"DanglingLink", [](auto& d, auto name, auto& bytes) {
                             Remove(d, name, bytes);
                             symlink("nowhere", d.Path(name).c_str());
                           }}},
    {Kind::kEmpty, {"Empty", [](auto& d, auto name, auto& bytes) {
                      bytes.clear();
                      WriteFileBytes(d.Path(name), bytes);
                    }}},
};

// What the fixer must make of each: DIR8.DAT that will not open is the
// wrong directory; FIXING.DAT or QUORVA8.EXE that will not open is reported.
Outcome Expect(const char* name, Kind kind) {
  Outcome o;
  o.name = std::string(kKinds.at(kind).name) + (name == kInfo ? "Info" : name == kProgram ? "Program" : "Patch");
  o.setup = [name, kind](const TempDir& d, Magazine& m) { kKinds.at(kind).make(d, name, BytesOf(m, name)); };
  o.asNobody = kind == Kind::kReadOnly;
  const bool opens = kind == Kind::kLinkToFile || kind == Kind::kEmpty;
  const int code = kind == Kind::kMissing || kind == Kind::kDanglingLink ? 2 : 5;
  o.exitCode = 0;
  o.bells = 0;
  if (name == kInfo && !opens) {
    o.lastLine = kWrongDirectoryLine;
    o.bells = 1;
    o.files = Files::kUnchanged;
  } else if (name == kPatch && kind == Kind::kEmpty) {
    o.exitCode = 100;
    o.lastLine = "Runtime error 100 at 0000:0058.";
    o.files = Files::kUnchanged;
  } else if (opens) {
    o.lastLine = kAllDoneLine;
    o.files = Files::kBothPatched;
  } else {
    o.exitCode = code;
    const bool patch = name == kPatch;
    o.lastLine = "Runtime error 00" + std::to_string(code) + (patch ? " at 0000:0040." : " at 0000:0068.");
    o.files = patch ? Files::kUnchanged : Files::kInfoPatched;
  }
  return o;
}

// A file cut to `length` bytes.
Outcome Length(const char* name, const std::string& label, size_t length) {
  Outcome o;
  o.name = label;
  o.setup = [name, length](const TempDir& d, Magazine& m) {
    std::string& bytes = BytesOf(m, name);
    bytes = length <= bytes.size() ? bytes.substr(0, length) : RandomBytes(length, 4);
    WriteFileBytes(d.Path(name), bytes);
  };
  o.asNobody = false;
  const bool shortPatch = name == kPatch && length < kPatchEnd;
  o.exitCode = shortPatch ? 100 : 0;
  o.lastLine = shortPatch ? "Runtime error 100 at 0000:0058." : kAllDoneLine;
  o.bells = 0;
  o.files = shortPatch ? Files::kUnchanged : Files::kBothPatched;
  return o;
}

std::vector<Outcome> AllOutcomes() {
  std::vector<Outcome> all;
  Outcome normal = Length(kPatch, "AllPresent", kPatchEnd + 100);
  all.push_back(normal);
  for (const char* name : {kPatch, kInfo, kProgram}) {
    for (const auto& [kind, info] : kKinds) all.push_back(Expect(name, kind));
  }
  // Each target ending before, inside and exactly at the end of each row.
  for (const TableRow& row : kTable) {
    const std::string n = std::string(row.target == kInfo ? "Info" : "Program") + "Row" +
                          std::to_string(&row - kTable + 1);
    if (row.position > 0) all.push_back(Length(row.target, n + "EndsBefore", row.position - 1000));
    all.push_back(Length(row.target, n + "EndsInside", row.position + row.length / 2));
    all.push_back(Length(row.target, n + "EndsExactly", row.position + row.length));
  }
  all.push_back(Length(kPatch, "PatchOneByteShort", kPatchEnd - 1));
  all.push_back(Length(kPatch, "PatchExactlyLongEnough", kPatchEnd));
  all.push_back(Length(kPatch, "PatchTenMegabytes", 10 << 20));
  // The directory test comes before the size check.
  Outcome order = Expect(kInfo, Kind::kMissing);
  order.name = "PatchEmptyAndInfoMissing";
  order.setup = [](const TempDir& d, Magazine& m) {
    Remove(d, kInfo, m.info);
    m.patch.clear();
    WriteFileBytes(d.Path(kPatch), m.patch);
  };
  all.push_back(order);
  return all;
}

void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

class FixerOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(FixerOutcome, ScreenFilesAndExitCode) {
  const Outcome& c = GetParam();
  if (c.asNobody && !CanDropPrivileges() && geteuid() == 0) GTEST_SKIP() << "cannot drop root";
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  if (c.setup) c.setup(dir, before);

  RunOptions options;
  options.dir = dir.path;
  options.asNobody = c.asNobody && CanDropPrivileges();
  const RunResult run = RunProgram(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.bells, c.bells);
  EXPECT_TRUE(run.echoAfter) << "terminal settings not restored";
  // A report line is written by the terminal where the cursor stood, and
  // its line end leaves the cursor one row lower.
  const bool report = c.lastLine.starts_with("Runtime error");
  EXPECT_TRUE(ScreenMatches(RunScreen(c.lastLine, report ? 10 : 11), run.screen));

  EXPECT_TRUE(ReadFileBytes(dir.Path(kPatch)) == before.patch) << "FIXING.DAT changed";
  const bool info = c.files != Files::kUnchanged;
  const bool program = c.files == Files::kBothPatched;
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) ==
              (info ? Patched(before.info, kInfo, before.patch) : before.info))
      << "DIR8.DAT is not as it should be";
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) ==
              (program ? Patched(before.program, kProgram, before.patch) : before.program))
      << "QUORVA8.EXE is not as it should be";
}

INSTANTIATE_TEST_SUITE_P(Run, FixerOutcome, testing::ValuesIn(AllOutcomes()),
                         [](const auto& info) { return info.param.name; });

TEST(FixerRun, SecondRunLeavesTheSameBytes) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options;
  options.dir = dir.path;
  ASSERT_EQ(RunProgram(options).exitCode, 0);
  const std::string info = ReadFileBytes(dir.Path(kInfo));
  const std::string program = ReadFileBytes(dir.Path(kProgram));
  const RunResult again = RunProgram(options);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(kAllDoneLine, 11), again.screen));
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == program);
}

// Standard output carries the report and nothing else; the screen is still
// drawn on the terminal.
TEST(FixerRun, RedirectedStdoutHoldsOnlyTheReport) {
  struct Case {
    bool removePatch;
    std::string out;
    std::string lastLine;
  };
  for (const Case& c : {Case{false, "", kAllDoneLine},
                        Case{true, "Runtime error 002 at 0000:0040.\r\n", ""}}) {
    TempDir dir;
    Magazine().WriteTo(dir);
    std::string gone;
    if (c.removePatch) Remove(dir, kPatch, gone);
    RunOptions options;
    options.dir = dir.path;
    options.stdoutTo = Stdout::kPipe;
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(ScreenMatches(RunScreen(c.lastLine, c.removePatch ? 9 : 11), run.screen));
  }
}

// Without any terminal (cron, CI) the whole job is still done and the
// screen's rows go to standard error as plain lines.
TEST(FixerRun, WithoutTerminalWritesPlainLinesToStderr) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options;
  options.dir = dir.path;
  options.terminal = Terminal::kNone;
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  EXPECT_EQ(run.err,
            "        \u25A0 Quorvane Magazine Issue 8 Fixer - [QRV-VLK / October 1994] \u25A0\n" +
                rule +
                "\n\n"
                "This little code has to be ran into the directory containing your Quorvane Issue\n"
                "eight. It'll fix the bug in the GUS-Support and a few other here and there...\n\n"
                "                                       Happy Reading... [Quorvane-Velkran]\n\n"
                "All Done !\n\n");
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == Patched(before.info, kInfo, before.patch));
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == Patched(before.program, kProgram, before.patch));
}

// A narrower or shorter terminal gets a screen of its size: the notice wraps
// where that screen ends, and the bottom row scrolls.
TEST(FixerRun, SmallTerminalWrapsAndScrolls) {
  TempDir dir;
  Magazine().WriteTo(dir);
  RunOptions options;
  options.dir = dir.path;
  options.cols = 40;
  options.rows = 10;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  // 40 columns: the title (62) and the rule take two rows each, every notice
  // text two; 16 rows in all on a screen of 10, so the first six scrolled off.
  const std::string want[] = {
      "directory containing your Quorvane Issue",
      "eight. It'll fix the bug in the GUS-Supp",
      "ort and a few other here and there...",
      "",
      "                                       H",
      "appy Reading... [Quorvane-Velkran]",
      "",
      "All Done !",
      "",
      "",
  };
  for (int row = 1; row <= 10; ++row) {
    std::string got = run.screen.RowUtf8(row);
    EXPECT_EQ(got, want[row - 1]) << "row " << row << "\n" << run.screen.Dump();
  }
  EXPECT_EQ(run.screen.cursorRow, 10);
}

}  // namespace
