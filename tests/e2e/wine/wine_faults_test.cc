// The file faults under wine, and what a run's screen and files do not show
// by themselves: that a target is on stable storage before "All Done !", and
// that the console is drawn where its window is when that window is not at
// the buffer's top.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "strace_command.h"
#include "system_tests.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

// The shared table of faults (system_tests.h): every fault of the oracle the
// Windows row can give, made by the fixer's test build at the Windows call
// of its operation, with the Windows error the program reads (wine makes a
// device error of a host's failure as ERROR_NOT_READY alone, and opens and
// closes files in its server: strace could not make these).
INSTANTIATE_TEST_SUITE_P(Windows, SystemFault, testing::ValuesIn(SystemFaults(WineSystem())),
                         SystemFaultName);

struct TracedCall {
  std::string name;  // "write", "fsync", ...
  std::string path;  // the descriptor's file, as strace -y names it
  std::string line;
};

// A line of `strace -f -y`: "PID name(FD</path>, ...", the process id
// padded with spaces to five places. A call that another process interrupted
// goes on in a "<... name resumed>" line, which adds nothing: the call and
// its descriptor are on the first.
std::optional<TracedCall> ParseTraced(const std::string& line) {
  const size_t start = line.find_first_not_of(' ', line.find(' '));
  if (start == std::string::npos) return std::nullopt;
  const std::string call = line.substr(start);
  const size_t paren = call.find('(');
  if (paren == std::string::npos || call.starts_with("<...") || call.starts_with("+++") ||
      call.starts_with("---")) {
    return std::nullopt;
  }
  TracedCall traced{call.substr(0, paren), "", line};
  const size_t open = call.find('<', paren);
  const size_t close = open == std::string::npos ? open : call.find('>', open);
  // The first argument must be the descriptor: "12</x/DIR8.DAT>".
  if (close == std::string::npos || call.find_first_not_of("0123456789", paren + 1) != open) {
    return traced;
  }
  traced.path = call.substr(open + 1, close - open - 1);
  return traced;
}

// Under wine the fixer's own process writes each target and flushes it: wine
// turns FlushFileBuffers into an fsync of the descriptor its server handed
// the process for the file. The console's text reaches the terminal from
// conhost.exe, which draws a write before the program's call returns.
TEST(WindowsFaults, TargetsFlushedBeforeTheirCloseAndAllDone) {
  TempDir dir;
  Magazine before;
  before.WriteTo(dir);
  TempDir logDir;
  const std::string log = logDir.Path("strace.log");
  RunOptions options = UnderWine(dir);
  const std::vector<std::string> strace = StraceCommand(Strace{
      .log = log,
      .descriptorPaths = true,
      .stringLimit = 65536,
      .children = true,
      .calls = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "fsync", "fdatasync", "close"}});
  options.wrapper.insert(options.wrapper.begin(), strace.begin(), strace.end());
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(CheckRowsApplied(dir, before, 4), "");

  std::ifstream in(log);
  ASSERT_TRUE(in) << "no trace";
  // strace names a descriptor's file by its real path.
  const std::string home = std::filesystem::canonical(dir.path).string() + "/";
  std::optional<size_t> allDone;
  std::string terminal;  // what went to the terminal, for the message
  std::map<std::string, size_t> lastWrite, flush, close;
  size_t i = 0;
  for (std::string line; std::getline(in, line); ++i) {
    const std::optional<TracedCall> call = ParseTraced(line);
    if (!call) continue;
    const bool isWrite = call->name.starts_with("write") || call->name.starts_with("pwrite");
    if (isWrite && call->path.starts_with("/dev/pts/")) {
      terminal += call->line.substr(0, 200) + "\n";
      if (!allDone && call->line.find(kAllDoneLine) != std::string::npos) allDone = i;
    }
    if (!call->path.starts_with(home)) continue;
    const std::string file = call->path.substr(home.size());
    if (isWrite) lastWrite[file] = i;
    if (call->name == "fsync" || call->name == "fdatasync") flush[file] = i;
    if (call->name == "close") close[file] = i;
  }
  ASSERT_TRUE(allDone.has_value())
      << "\"All Done !\" never reached the terminal; it got, at the end:\n"
      << terminal.substr(terminal.size() - std::min<size_t>(terminal.size(), 3000));
  for (const char* target : {kInfo, kProgram}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(lastWrite.count(target)) << "no write";
    ASSERT_TRUE(flush.count(target)) << "no flush";
    ASSERT_TRUE(close.count(target)) << "no close";
    EXPECT_LT(lastWrite[target], flush[target]);
    EXPECT_LT(flush[target], close[target]);
    EXPECT_LT(close[target], *allDone);
  }
}

// The probe's count of the marked cells above a scrolled window that the
// run changed, -1 if it printed none.
int ChangedMarkedCells(const std::string& probeOutput) {
  const size_t at = probeOutput.rfind("\noutside ");
  if (at == std::string::npos) return -1;
  return std::atoi(probeOutput.c_str() + at + 9);
}

// A console after a long session: its window at the bottom of a taller
// buffer. The run is drawn in the window, the cursor ends in it where it
// would on the PC's screen (a report, written at the cursor through standard
// output, lands there too), and the rows above are left alone.
class ScrolledWindow : public testing::TestWithParam<Outcome> {};

TEST_P(ScrolledWindow, RunIsDrawnInTheWindow) {
  const Outcome& c = GetParam();
  const PreparedRun prepared(c, ReadOnlyBy::kImmutable);
  RunOptions options = UnderWine(prepared.dir);
  options.wrapper.insert(options.wrapper.end(), {"--scrolled", "30"});
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_TRUE(ScreenMatches(EndScreen(c.lastLine), run.screen));
  EXPECT_EQ(ChangedMarkedCells(run.err), 0);
  EXPECT_EQ(CheckFiles(c, prepared.dir, prepared.before), "");
}

// "All Done !"; the bell and the wrong directory; a report before and one
// after the patching.
INSTANTIATE_TEST_SUITE_P(Windows, ScrolledWindow,
                         testing::Values(OutcomeNamed("AllPresent"), OutcomeNamed("MissingInfo"),
                                         OutcomeNamed("MissingPatch"), OutcomeNamed("MissingProgram")),
                         [](const auto& info) { return info.param.name; });

}  // namespace
