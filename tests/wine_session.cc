#include "wine_session.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/hosted/cp437.h"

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
