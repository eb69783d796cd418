// The Windows build, run under wine on a pseudo-terminal: the same outcomes
// and the same expected screens as on POSIX, the screen read back cell by
// cell from the console buffer by console-probe.exe.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "platform/hosted/cp437.h"
#include "pty_session.h"

namespace {

const std::string kFixExe = QUORVA8_WINDOWS_FIX;
const std::string kProbeExe = QUORVA8_WINDOWS_PROBE;

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One wine prefix for the whole suite, its server kept up between runs. A
// machine where wine does not start fails here, loudly.
class Wine : public testing::Environment {
 public:
  void SetUp() override {
    char dir[] = "/tmp/quorva8-wine-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    prefix_ = dir;
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d", 1);
    unsetenv("DISPLAY");
    // wine64 is a program at a fixed address, 0x7d000000, and the kernel puts
    // its heap anywhere in the gigabyte above it. Its preloader reserves the
    // addresses wine needs before anything else is mapped; without it, about
    // one start in 5,000 finds the heap on the shared user data (0x7ffe0000)
    // and exits at once with code 1, silently under WINEDEBUG=-all.
    ASSERT_EQ(Shell("command -v wine64-preloader >/dev/null || "
                    "test -x /usr/lib/wine/wine64-preloader"), 0)
        << "wine64-preloader is not installed: wine would fail to start now and then";
    ASSERT_EQ(Shell("wineboot -i >/dev/null 2>&1 && wineserver -w && wineserver -p"), 0)
        << "wine does not start on this machine";
    // The first run after a cold start must not be on a pty.
    TempDir empty;
    ASSERT_EQ(Shell("cd " + empty.path + " && wine " + kFixExe + " </dev/null >/dev/null 2>&1"), 2)
        << "the Windows program does not run under wine";
  }
  void TearDown() override {
    Shell("wineserver -k");
    std::error_code ignored;
    std::filesystem::remove_all(prefix_, ignored);
  }

 private:
  std::string prefix_;
};

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

struct ConsoleDump {
  int cols = 0, rows = 0, cursorCol = 0, cursorRow = 0;
  std::vector<std::pair<char16_t, uint8_t>> cells;
};

bool ParseDump(const std::string& text, ConsoleDump& dump) {
  std::istringstream in(text);
  std::string word;
  if (!(in >> word >> dump.cols >> dump.rows) || word != "size") return false;
  if (!(in >> word >> dump.cursorCol >> dump.cursorRow) || word != "cursor") return false;
  for (int i = 0; i < dump.cols * dump.rows; ++i) {
    unsigned ch, attr;
    if (!(in >> word) || std::sscanf(word.c_str(), "%X:%X", &ch, &attr) != 2) return false;
    dump.cells.emplace_back(static_cast<char16_t>(ch), static_cast<uint8_t>(attr));
  }
  return true;
}

// The console's cells against the PC screen: the glyph, and the attribute
// byte itself, which the Windows console keeps as the PC did.
testing::AssertionResult ConsoleMatches(PcScreen want, const std::string& probeOutput) {
  ConsoleDump got;
  if (!ParseDump(probeOutput, got)) {
    return testing::AssertionFailure() << "no console dump: " << probeOutput.substr(0, 300);
  }
  // Wine sizes its console from standard output: with that redirected it
  // takes a taller window of its own, whose extra rows the run never reaches.
  if (got.rows > want.rows && got.cols == want.cols) {
    want.chars.resize(static_cast<size_t>(got.cols) * got.rows, ' ');
    want.attrs.resize(want.chars.size(), 0x07);
    want.rows = got.rows;
  }
  if (got.cols != want.cols || got.rows != want.rows) {
    return testing::AssertionFailure() << "console is " << got.cols << "x" << got.rows;
  }
  std::ostringstream diff;
  int n = 0;
  for (size_t i = 0; i < got.cells.size(); ++i) {
    const char16_t glyph = got.cells[i].first;
    if (glyph == Cp437ToUnicode(want.chars[i]) && got.cells[i].second == want.attrs[i]) continue;
    if (n++ < 8) {
      diff << "column " << i % want.cols + 1 << ", row " << i / want.cols + 1 << ": U+" << std::hex
           << unsigned(glyph) << " attr " << unsigned(got.cells[i].second) << std::dec << "; ";
    }
  }
  if (got.cursorCol != want.cursorCol || got.cursorRow != want.cursorRow) {
    diff << "cursor at " << got.cursorCol << "," << got.cursorRow;
  }
  if (diff.str().empty()) return testing::AssertionSuccess();
  std::string rows;
  for (int row = 0; row < std::min(got.rows, 25); ++row) {
    for (int col = 0; col < got.cols; ++col) {
      const char16_t c = got.cells[static_cast<size_t>(row * got.cols + col)].first;
      rows += c < 0x80 ? static_cast<char>(c) : '#';
    }
    rows += "\n";
  }
  return testing::AssertionFailure() << diff.str() << n << " cells differ; the console shows:\n"
                                     << rows;
}

RunOptions UnderWine(const TempDir& dir, bool sendCtrlC = false, const std::string& startAttr = "") {
  RunOptions options;
  options.dir = dir.path;
  options.wrapper = {"wine", kProbeExe};
  if (sendCtrlC) options.wrapper.push_back("--ctrl-c");
  if (!startAttr.empty()) {
    options.wrapper.push_back("--attr");
    options.wrapper.push_back(startAttr);
  }
  options.program = WindowsPath(kFixExe);
  return options;
}

// Root opens a file whatever its mode, under wine as elsewhere; an immutable
// file it cannot open for writing either. Put back before the directory goes.
struct Immutable {
  Immutable(const TempDir& dir, const char* name) : path(name ? dir.Path(name) : "") {
    if (!path.empty() && geteuid() == 0) ok = Shell("chattr +i '" + path + "'") == 0;
  }
  ~Immutable() {
    if (ok) Shell("chattr -i '" + path + "'");
  }
  std::string path;
  bool ok = false;
};

class WineOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(WineOutcome, ConsoleFilesAndExitCode) {
  const Outcome& c = GetParam();
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  if (c.setup) c.setup(dir, before);
  const Immutable readOnly(dir, c.readOnly);
  if (c.readOnly && geteuid() == 0) {
    ASSERT_TRUE(readOnly.ok) << "chattr +i failed";
  }

  const RunResult run = RunProgram(UnderWine(dir));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode);
  const bool report = c.lastLine.starts_with("Runtime error");
  EXPECT_TRUE(ConsoleMatches(RunScreen(c.lastLine, report ? 10 : 11), run.err));
  EXPECT_EQ(CheckFiles(c, dir, before), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, WineOutcome, testing::ValuesIn(AllOutcomes()),
                         [](const auto& info) { return info.param.name; });

TEST(Windows, SecondRunLeavesTheSameBytes) {
  TempDir dir;
  Magazine().WriteTo(dir);
  ASSERT_EQ(RunProgram(UnderWine(dir)).exitCode, 0);
  const std::string info = ReadFileBytes(dir.Path(kInfo));
  const std::string program = ReadFileBytes(dir.Path(kProgram));
  const RunResult again = RunProgram(UnderWine(dir));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(ConsoleMatches(RunScreen(kAllDoneLine, 11), again.err));
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == info);
  EXPECT_TRUE(ReadFileBytes(dir.Path(kProgram)) == program);
}

// The console can be read: the run starts in the attribute under the
// cursor, blink (a bright background there) cleared, and the clear keeps it.
TEST(Windows, StartAttributeIsTheConsoles) {
  TempDir dir;
  Magazine().WriteTo(dir);
  const RunResult run = RunProgram(UnderWine(dir, false, "9E"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ConsoleMatches(RunScreen(kAllDoneLine, 11, 0x1E), run.err));
}

TEST(Windows, RedirectedStdoutHoldsOnlyTheReport) {
  TempDir dir;
  Magazine().WriteTo(dir);
  unlink(dir.Path(kPatch).c_str());
  RunOptions options = UnderWine(dir);
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Runtime error 002 at 0000:0040.\r\n");
  EXPECT_TRUE(ConsoleMatches(RunScreen("", 9), run.err));
}

TEST(Windows, WithoutConsoleWritesPlainLinesToStderr) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options;
  options.dir = dir.path;
  options.terminal = Terminal::kNone;
  options.stdoutTo = Stdout::kPipe;
  options.wrapper = {"wine"};
  options.program = kFixExe;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\nAll Done !\n"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadFileBytes(dir.Path(kInfo)) == Patched(before.info, kInfo, before.patch));
}

TEST(Windows, FullDiskIsAWriteErrorNotASuccess) {
  SmallDisk disk(980 * 1024);
  // Only root can mount one; as root, not managing to is a failure.
  if (!disk.mounted && geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  ASSERT_TRUE(disk.mounted) << "cannot mount a small tmpfs";
  Magazine before;
  PrepareFullDisk(disk, before);
  const RunResult run = RunProgram(UnderWine(disk.dir));
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_TRUE(ConsoleMatches(RunScreen(kDiskFullLine, 10), run.err));
  EXPECT_EQ(CheckFullDisk(disk, before), "");
}

// Ctrl-C once the title is up: the program notes it and acts at the end of a
// later statement; which one depends on the probe's timing, so the screen
// must be the break screen of one of them, with the files to match. (Wine 8
// delivers no Ctrl-Break from GenerateConsoleCtrlEvent; the handler takes
// both events alike.)
TEST(Windows, CtrlCEndsTheRunAtAWriteStatement) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  RunOptions options = UnderWine(dir, true);
  options.stdoutTo = Stdout::kPipe;
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out, "") << "no report";
  int statement = 0;
  for (int n = 1; n <= kRunStatements && statement == 0; ++n) {
    if (ConsoleMatches(BreakScreen(n), run.err)) statement = n;
  }
  ASSERT_NE(statement, 0) << "not the screen of a break at any statement: "
                          << ConsoleMatches(BreakScreen(1), run.err).message();
  const size_t rows = PatchedBefore(statement) ? 4 : 0;
  EXPECT_EQ(CheckRowsApplied(dir, before, rows), "");
}

}  // namespace
