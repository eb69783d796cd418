/*
 * Decides from the command line whether to run or to print the version or the help, and does the
 * printing. RequestOf scans the words and returns at the first it knows; AnswerRequest then writes
 * straight to standard output, without the console. Both answers begin with the version line.
 */
#include "fixer/command_line.h"

#include "version.h"

namespace {

constexpr const char* kHelpWords[] = {"--help", "-h", "/?"};
constexpr const char* kVersionWord = "--version";

// Written part by part, so the line needs no buffer to join it in.
constexpr const char* kVersionLine[] = {"quorva8-fix ", kVersion};

// One line each, without the line end, which is the system's.
constexpr const char* kHelpLines[] = {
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

// Without regard to case, as DOS reads its commands: --HELP asks too.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool Same(const char* a, const char* b) {
  // Stops at the first difference or at the end of a. The last comparison then holds only if both
  // ended together: "-h" against "-help" compares the zero with 'e'.
  for (; *a != '\0' && Folded(*a) == Folded(*b); ++a, ++b) {
  }
  return Folded(*a) == Folded(*b);
}

// The count has the 16 bits WriteStandardOutput takes, so a text must be shorter than 65536
// characters or n would wrap.
uint16_t Length(const char* text) {
  uint16_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

void Write(const char* text) { WriteStandardOutput(text, Length(text)); }

void EndLine() { WriteStandardOutput(kStandardLineEnd.chars, kStandardLineEnd.length); }

void WriteVersionLine() {
  for (const char* part : kVersionLine) Write(part);
  EndLine();
}

}  // namespace

Request RequestOf(const CommandLine& line) {
  for (int i = 0; i < line.count; ++i) {
    for (const char* help : kHelpWords) {
      // Only a whole word matches, and unknown words are passed over: "x /? --version" gives
      // kHelp.
      if (Same(line.words[i], help)) return Request::kHelp;
    }
    if (Same(line.words[i], kVersionWord)) return Request::kVersion;
  }
  return Request::kRun;
}

void AnswerRequest(Request request) {
  // kRun prints nothing, so a caller may pass on whatever RequestOf returned.
  if (request == Request::kRun) return;
  WriteVersionLine();
  if (request == Request::kVersion) return;
  for (const char* text : kHelpLines) {
    // An empty entry writes no characters, and its line end alone makes the blank line.
    Write(text);
    EndLine();
  }
}
