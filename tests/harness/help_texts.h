// What --help, -h, /? and --version answer, written out here line by line
// (not taken from the program), so that a change to the text is seen by
// every system's suite. The version is the build's: QUORVA8_VERSION, from
// CMake's project().
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef QUORVA8_VERSION
#error "QUORVA8_VERSION: the project's version, set by the harness's CMakeLists.txt"
#endif

inline const std::string kVersionLine = std::string("quorva8-fix ") + QUORVA8_VERSION;

// After the version line.
inline const std::vector<std::string> kHelpLines = {
    "The fixer for issue 8 of the Quorvane disk magazine.",
    "",
    "Run it without arguments in the magazine's directory, the one that holds",
    "DIR8.DAT, QUORVA8.EXE and FIXING.DAT: it writes the patch in FIXING.DAT",
    "into DIR8.DAT and QUORVA8.EXE, in place. It works in the current directory",
    "and ignores other arguments; this help and --version change nothing.",
    "",
    "Exit codes:",
    "  0    \"All Done !\" (both files patched), or not the magazine's directory",
    "       (nothing changed)",
    "  2    a file is missing (FIXING.DAT, or QUORVA8.EXE: then DIR8.DAT is patched)",
    "  5    access denied: a file is read-only, or not a file",
    "  100  FIXING.DAT is damaged or too short: nothing changed",
    "  101  the disk is full",
    "  150+ a disk error: 150 write-protected, 152 not ready, 160 write fault",
    "  255  stopped by Ctrl-C or Ctrl-Break",
    "Every other code is the system's; each failure prints one line,",
    "\"Runtime error NNN at SSSS:OOOO.\", with the code and the place.",
};

enum class Asked { kHelp, kVersion };

// The answer's lines, without their line ends.
inline std::vector<std::string> AnswerLines(Asked asked) {
  std::vector<std::string> lines = {kVersionLine};
  if (asked == Asked::kHelp) lines.insert(lines.end(), kHelpLines.begin(), kHelpLines.end());
  return lines;
}

// The answer as standard output holds it, each line ended by `lineEnd` (the
// system's: "\n" on POSIX, "\r\n" on DOS and Windows).
inline std::string AnswerText(Asked asked, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : AnswerLines(asked)) text += line + lineEnd;
  return text;
}

// The ways of asking where the program is handed its words one by one
// (POSIX, Windows): the first word that asks counts, the words before it are
// ignored, and case does not matter. (DOS's command tail is one string; its
// suite has a table of tails.)
struct HelpRequest {
  const char* name;
  std::vector<std::string> args;
  Asked asked;
};

inline void PrintTo(const HelpRequest& r, std::ostream* os) { *os << r.name; }

inline const std::vector<HelpRequest> kHelpRequests = {
    {"Help", {"--help"}, Asked::kHelp},
    {"ShortHelp", {"-h"}, Asked::kHelp},
    {"SlashQuestion", {"/?"}, Asked::kHelp},
    {"Version", {"--version"}, Asked::kVersion},
    {"HelpAfterAnUnknownWord", {"foo", "--help"}, Asked::kHelp},
    {"SlashQuestionAfterUnknownWords", {"foo", "/x", "/?"}, Asked::kHelp},
    {"SlashQuestionBeforeAWordInCapitals", {"/?", "FOO"}, Asked::kHelp},
    {"VersionBeforeHelp", {"--version", "--help"}, Asked::kVersion},
    {"HelpBeforeVersion", {"-h", "--version"}, Asked::kHelp},
    {"HelpInCapitals", {"--HELP"}, Asked::kHelp},
    {"VersionInMixedCase", {"--Version"}, Asked::kVersion},
    // Wherever it stands: after twenty other words.
    {"HelpAfterTwentyWords",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
      "s", "t", "/?"},
     Asked::kHelp},
};

// Words the program does not know, near misses of those it does among them:
// each is ignored, and the run is the same as without it.
struct UnknownWords {
  const char* name;
  std::vector<std::string> args;
};

inline void PrintTo(const UnknownWords& u, std::ostream* os) { *os << u.name; }

inline const std::vector<UnknownWords> kUnknownWords = {
    {"Word", {"foo"}},
    {"SlashOption", {"/x"}},
    {"DashOption", {"-v"}},
    {"LongerThanHelp", {"--helpx"}},
    {"ShorterThanVersion", {"--versio"}},
    {"SeveralWords", {"foo", "/x", "-v"}},
};

// The rows of kHelpRequests with these names, in that order, for a suite
// whose every run is dear.
inline std::vector<HelpRequest> HelpRequestsNamed(std::initializer_list<std::string_view> names) {
  std::vector<HelpRequest> rows;
  for (std::string_view name : names) {
    for (const HelpRequest& r : kHelpRequests) {
      if (r.name == name) rows.push_back(r);
    }
  }
  return rows;
}
