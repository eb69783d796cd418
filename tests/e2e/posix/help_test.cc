// The real program asked for help or its version: the answer on standard
// output, exit code 0, and nothing else at all: not a byte to the terminal,
// no file of the magazine opened, the files as they were. Any other word
// is ignored and the run is the same as without it.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "help_texts.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "screen_compare.h"
#include "strace_command.h"

namespace {

// POSIX text files end their lines in LF; the terminal's line discipline
// shows each as CR LF.
constexpr char kLineEnd[] = "\n";
constexpr char kTerminalLineEnd[] = "\r\n";

class HelpForm : public testing::TestWithParam<HelpRequest> {};

// Standard output a pipe: the answer is all it holds, and the terminal the
// program stands on receives not one byte.
TEST_P(HelpForm, AnswerOnStandardOutputAndNothingToTheTerminal) {
  MagazineRun asked(Stdout::kPipe);
  asked.options.args = GetParam().args;
  const RunResult run = RunProgram(asked.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, AnswerText(GetParam().asked, kLineEnd));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.bytesToTerminal, 0) << run.received;
  EXPECT_EQ(run.bells, 0);
  EXPECT_EQ(CheckRowsApplied(asked.dir, asked.before, 0), "");
}

// Standard output the terminal: it shows the answer's lines from the top
// and nothing else, and was sent no escape sequence, only the text.
TEST_P(HelpForm, TerminalShowsTheAnswerAlone) {
  MagazineRun asked;
  asked.options.args = GetParam().args;
  const RunResult run = RunProgram(asked.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.received.find('\x1b'), std::string::npos) << run.received;
  EXPECT_EQ(run.received, AnswerText(GetParam().asked, kTerminalLineEnd));
  const std::vector<std::string> lines = AnswerLines(GetParam().asked);
  ASSERT_LT(lines.size(), size_t(run.screen.rows));
  for (int row = 1; row <= run.screen.rows; ++row) {
    const size_t at = size_t(row - 1);
    EXPECT_EQ(run.screen.RowUtf8(row), at < lines.size() ? lines[at] : "") << "row " << row;
  }
  EXPECT_EQ(run.screen.cursorCol, 1);
  EXPECT_EQ(run.screen.cursorRow, int(lines.size()) + 1);
  EXPECT_EQ(run.bells, 0);
  EXPECT_EQ(CheckRowsApplied(asked.dir, asked.before, 0), "");
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsOpen(const std::string& call) {
  return call == "open" || call == "openat" || call == "openat2" || call == "creat";
}

// What the loader, the C and C++ run-times and the sanitizers open before
// main: their own files in the system's directories. The program's own opens
// are the terminal, /dev/null and the magazine's files.
bool IsStartUpFile(const std::string& path) {
  for (const char* dir : {"/etc/", "/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/", "/proc/self/"}) {
    if (path.starts_with(dir)) return true;
  }
  return false;
}

// Under strace, every call: nothing opened but what the start-up before main
// opens, nothing at all opened once the answer has begun, no call that names
// or touches a file of the magazine, no directory listed.
TEST_P(HelpForm, OpensNothing) {
  MagazineRun asked(Stdout::kPipe);
  asked.options.args = GetParam().args;
  TempDir logDir;
  const std::string log = logDir.Path("strace.log");
  asked.options.wrapper = StraceCommand({.log = log, .descriptorPaths = true});
  const RunResult run = RunProgram(asked.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, AnswerText(GetParam().asked, kLineEnd));
  std::ifstream in(log);
  ASSERT_TRUE(in) << "no strace log";
  int calls = 0;
  bool answering = false;
  for (std::string line; std::getline(in, line);) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) continue;
    ++calls;
    const std::string call = line.substr(0, paren);
    // The answer's own writes name the files in their text.
    const bool answer = call == "write" && line.compare(paren + 1, 2, "1<") == 0;
    answering = answering || answer;
    if (call == "execve") continue;  // strace starting the program, by its path
    if (!answer) {
      const std::string lower = Lower(line);
      for (const char* name : {kPatch, kInfo, kProgram}) {
        EXPECT_EQ(lower.find(Lower(name)), std::string::npos) << line;
      }
    }
    EXPECT_FALSE(call.starts_with("getdents")) << line;
    if (!IsOpen(call)) continue;
    EXPECT_FALSE(answering) << "opened after the answer began: " << line;
    const size_t open = line.find('"', paren);
    const size_t close = line.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string path = line.substr(open + 1, close - open - 1);
    EXPECT_TRUE(IsStartUpFile(path)) << "opened by the program: " << line;
  }
  EXPECT_TRUE(answering) << "the trace holds no write of the answer (" << calls << " calls)";
  EXPECT_EQ(CheckRowsApplied(asked.dir, asked.before, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Asked, HelpForm, testing::ValuesIn(kHelpRequests),
                         [](const auto& info) { return std::string(info.param.name); });

struct Unknown {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const Unknown& u, std::ostream* os) { *os << u.name; }

// Words the program does not know, near misses of those it does among them.
const Unknown kUnknown[] = {
    {"Word", {"foo"}},
    {"SlashOption", {"/x"}},
    {"DashOption", {"-v"}},
    {"LongerThanHelp", {"--helpx"}},
    {"ShorterThanVersion", {"--versio"}},
    {"SeveralWords", {"foo", "/x", "-v"}},
};

class UnknownWords : public testing::TestWithParam<Unknown> {};

// An unknown word changes nothing: the whole run, "All Done !", the files
// patched, and the terminal sent the very bytes of a run without it.
TEST_P(UnknownWords, TheRunAsWithoutThem) {
  MagazineRun prepared;
  prepared.options.args = GetParam().args;
  const RunResult run = RunProgram(prepared.options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen));
  EXPECT_EQ(CheckRowsApplied(prepared.dir, prepared.before, 4), "");

  TempDir plainDir;
  prepared.before.WriteTo(plainDir);
  RunOptions plain;
  plain.dir = plainDir.path;
  EXPECT_TRUE(RunProgram(plain).received == run.received) << "not the bytes of a run without words";
}

INSTANTIATE_TEST_SUITE_P(Ignored, UnknownWords, testing::ValuesIn(kUnknown),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
