// What a run's screen and files under wine do not show by themselves: that a
// target is on stable storage before "All Done !".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine);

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
  options.wrapper.insert(options.wrapper.begin(),
                         {"strace", "-f", "-qq", "-y", "-s", "65536", "-o", log, "-e",
                          "trace=write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,close"});
  const RunResult run = RunProgram(options);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ConsoleMatches(RunScreen(kAllDoneLine, 11), run.err));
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

}  // namespace
