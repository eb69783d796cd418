// Runs the DOS build inside DOSBox, headless, under the suite's own test
// program DOSRUN.COM, and reads back what DOSRUN dumped when the run ended:
// the exit code, the screen cell by cell from video memory, the cursor, the
// bells and the interrupt vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "file_faults.h"
#include "run_result.h"
#include "screen_dump.h"
#include "system_tests.h"

struct DosRunOptions {
  std::string dir;         // the magazine's directory, mounted as C: (the current drive)
  std::string runnerArgs;  // DOSRUN's options before the child (runner/dos_runner.cc)
  // What follows the child's name on the line, as it stands: " --help", or
  // "/?" right after the name, as DOS allows.
  std::string childTail;
  // A FAT floppy image holding the magazine, mounted as A: and made the
  // current drive instead; `dir` then only holds the programs and the dump.
  std::string floppyImage;
  bool redirect = true;  // the child's standard output into OUT.TXT, else the screen
  int typeAhead = 0;     // keys typed ahead before the child (DOSRUN's T)
  int timeoutSeconds = 30;
};

// The programs under test, as the build gives them.
const std::string& DosFixerPath();
const std::string& DosRunnerPath();

// The DOS adapter: the run in DOSBox, and DOSRUN's dump read into the one
// result (the exit code, the bells and video memory's character and
// attribute bytes, Shows::kBytes; the rest in `dos`).
RunResult RunInDosBox(const DosRunOptions& options);

// The DOS row (system_rules.h).
const SystemRules& DosRules();

// DOSRUN's words that make the fault at its DOS call: F the function, N its
// call among all of that function's calls on a file, K and E what it gets.
std::string DosRunnerFault(const FileFault& fault);

// DOSRUN's screen before the child, for a run that must draw nothing: mode 3
// filled with blanks in 1Eh, the cursor at column 30, row 12 on a blank in
// 9Eh. A clear would blank that cell in 1Eh and move the cursor; a
// character would show.
inline constexpr char kRunnerScreenSetUp[] = "A=1E U=9E";
inline constexpr int kRunnerCursorCol = 30;
inline constexpr int kRunnerCursorRow = 12;
PcScreen LeftByTheRunner();

// A request as DOSRUN runs it: the words as the child's tail, standard
// output into OUT.TXT when caught, the fault made by DOSRUN, with three
// keys typed ahead that the run must leave; watched, on the screen set up
// so that anything drawn shows, DOSRUN counting the opens.
DosRunOptions DosOptionsFor(const RunRequest& request);

// The shared tables' DOS: standard output always in OUT.TXT, as the DOS
// suite runs it; after every run the vectors put back, the keys typed ahead
// left, a critical error answered "fail"; a fault made at its DOS call; a
// run that ends "All Done !" opened its three files; CR LF line ends.
SystemUnderTest DosSystem();

bool ParseDosDump(const std::string& text, RunResult& run);

// Every vector DOSRUN watches as it was before the child, when the child
// called DOS to end; and int 1Bh, which DOS does not put back itself, still
// so after the end.
testing::AssertionResult VectorsPutBack(const RunResult& run);
