// Runs the DOS build inside DOSBox, headless, under the suite's own test
// program DOSRUN.COM, and reads back what DOSRUN dumped when the run ended:
// the exit code, the screen cell by cell from video memory, the cursor, the
// bells and the interrupt vectors.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "screen_dump.h"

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
  int timeoutSeconds = 30;
};

struct DosDump {
  bool ran = false;        // 4B00h started the child
  int exitCode = -1;       // 4Dh: AL
  int exitType = -1;       // 4Dh: AH (0 a normal end, 1 Ctrl-C, 2 critical error)
  bool exitCall = false;   // the child ended through a DOS terminate call
  bool injected = false;   // the chosen call came and got its fault
  bool noCtrlCHandler = false;  // int 23h was not raised: the child had no handler
  int ctrlCReturn = 0;     // 0 not raised or never returned, 1 IRET, 2 RETF with carry
  int criticalAnswer = -1; // what the child's int 24h answered, -1 if not called
  int bells = 0;
  int keysLeft = 0;        // keys still typed ahead after the run
  int opens = -1;          // the child's calls that open or create a file
  // number -> {before the child, at its terminate call, after it ended}
  std::map<int, std::array<uint32_t, 3>> vectors;
  int mode = -1;
  // Video memory's character and attribute bytes (Shows::kBytes), no cells
  // in a graphics mode.
  ScreenDump screen;
};

struct DosRunResult {
  bool timedOut = false;
  bool dumped = false;     // DOSRUN's dump was there and complete
  std::string out;         // the child's redirected standard output (OUT.TXT)
  std::string log;         // DOSBox's own output, for a failure message
  DosDump dump;
};

// The screen as DOSRUN read it back: what the comparison holds against the
// expected screen, or why there is none.
testing::AssertionResult ScreenMatches(const PcScreen& want, const DosRunResult& run);

// The programs under test, as the build gives them.
const std::string& DosFixerPath();
const std::string& DosRunnerPath();

DosRunResult RunInDosBox(const DosRunOptions& options);

bool ParseDosDump(const std::string& text, DosDump& dump);

// Every vector DOSRUN watches as it was before the child, when the child
// called DOS to end; and int 1Bh, which DOS does not put back itself, still
// so after the end.
testing::AssertionResult VectorsPutBack(const DosRunResult& run);
