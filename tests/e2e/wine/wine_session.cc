#include "wine_session.h"

#include <cstdlib>
#include <filesystem>

#include "console_dump.h"
#include "screen_compare.h"
#include "shell.h"

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void Wine::SetUp() {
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

void Wine::TearDown() {
  Shell("wineserver -k");
  std::error_code ignored;
  std::filesystem::remove_all(prefix_, ignored);
}

testing::AssertionResult ConsoleMatches(PcScreen want, const std::string& probeOutput) {
  ScreenDump got;
  if (!ParseConsoleDump(probeOutput, got)) {
    return testing::AssertionFailure() << "no console dump: " << probeOutput.substr(0, 300);
  }
  // Wine sizes its console from standard output: with that redirected it
  // takes a taller window of its own, whose extra rows the run never reaches.
  if (got.rows > want.rows && got.cols == want.cols) {
    want.chars.resize(static_cast<size_t>(got.cols) * got.rows, ' ');
    want.attrs.resize(want.chars.size(), 0x07);
    want.rows = got.rows;
  }
  return ScreenMatches(want, got);
}

RunOptions UnderWine(const TempDir& dir, bool sendCtrlC, const std::string& startAttr) {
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
