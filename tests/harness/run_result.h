// The one request of a run and the one result, for every system: each
// system's runner (an adapter in that system's test folder) turns a request
// into its own mechanism and what the system did back into a RunResult.
// What only one system can tell lives in a part named after it, filled by
// that system's adapter alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file_faults.h"
#include "screen_dump.h"

// A run in a magazine directory, as every system can be asked for one.
struct RunRequest {
  std::string dir;
  std::vector<std::string> args = {};  // the program's words
  // Standard output caught (a pipe, a file) rather than shown: the report
  // then is not on the screen.
  bool catchStdout = false;
  // No console or terminal at all: the screen's rows go to standard error.
  bool noConsole = false;
  // As root, run as a user who is not (a read-only file is then refused).
  bool asNobody = false;
  std::optional<FileFault> fault = {};  // the one file fault of the run
  // Which of the system's ways makes it (SystemUnderTest::faultWays), from 0.
  int faultWay = 0;
  // What the program touches watched, as the system can see it (for an
  // answer to --help or --version, which must touch nothing): RunResult's
  // `touched`.
  bool watch = false;
};

// The terminal, as only the pseudo-terminal runner sees it (POSIX, and the
// programs it runs under wine or qemu-user). Its fields stand in RunResult
// itself, where the POSIX suites have always read them.
struct TerminalDetails {
  bool echoAfter = false;  // the terminal echoes again after the run
  int bytesToTerminal = 0;
  std::string received;  // every byte the terminal received
  // The terminal's local flags (termios c_lflag) when the keys were typed.
  unsigned lflagWhenTyped = 0;
  // With the job shell: whether the program stopped, whether the terminal
  // echoed while it was stopped, and the keys still waiting after it ended.
  bool stopped = false;
  bool echoWhileStopped = false;
  std::string leftTyped;
  // With the job shell: whether the terminal's settings after the run (every
  // flag, control character and speed) are those the shell had before it,
  // and its local flags before and after.
  bool settingsKept = false;
  unsigned lflagBefore = 0;
  unsigned lflagAfter = 0;
  // With the job shell continuing a stopped run in the background: the run
  // stopped again there (for touching the terminal from the background).
  bool stoppedInBackground = false;
  // The terminal echoed each time its output was read during the run.
  bool echoThroughout = true;
};

// What DOSRUN.COM dumped after the run, besides the screen, the exit code
// and the bells.
struct DosDetails {
  bool dumped = false;     // DOSRUN's dump was there and complete
  bool ran = false;        // 4B00h started the child
  int exitType = -1;       // 4Dh: AH (0 a normal end, 1 Ctrl-C, 2 critical error)
  bool exitCall = false;   // the child ended through a DOS terminate call
  bool injected = false;   // the chosen call came and got its fault
  bool noCtrlCHandler = false;  // int 23h was not raised: the child had no handler
  int ctrlCReturn = 0;     // 0 not raised or never returned, 1 IRET, 2 RETF with carry
  int criticalAnswer = -1; // what the child's int 24h answered, -1 if not called
  int keysTyped = 0;       // keys DOSRUN typed ahead before the child (T)
  int keysLeft = 0;        // keys still typed ahead after the run
  int opens = -1;          // the child's calls that open or create a file
  int filled = 0;          // paragraphs of free memory filled before the child
  int fillByte = -1;       // with this byte
  // number -> {before the child, at its terminate call, after it ended}
  std::map<int, std::array<uint32_t, 3>> vectors;
  int mode = -1;           // the video mode after the run
};

// What the web page did besides the screen, the exit code and the bells
// (its tones), as the browser's driver saw it.
struct WebDetails {
  bool answered = false;       // the driver came to the end of its answer
  std::string error;           // what the driver could not do
  std::string report;          // the report the page gave with the exit code, "" for none
  std::string status;          // what the page said to the reader
  int statements = 0;          // the write statements the last run drew
  int flashes = 0;             // the screen flashed for the bell
  int copies = 0;              // copies the browser made of what was selected
  int permissionRequests = 0;  // the right to write into the folder asked for
  std::map<std::string, int> calls;  // the browser's file calls the page made, by name
  std::vector<std::string> requests;  // every URL the page asked for
  std::vector<std::string> changed;   // names whose bytes the run changed
  std::vector<std::string> created;   // names the run made, or took away
  std::vector<std::pair<std::string, std::string>> downloads;  // name, where saved
  std::vector<std::pair<std::string, size_t>> sample;          // name, size
  std::vector<std::string> faults;    // what the page did that it must not
  std::vector<std::string> steps;     // what the page said after each step of a choice
  std::vector<std::string> layout;    // "NAME focus ID shift X", "NAME fault WHAT"
  std::vector<std::string> installability;  // what the browser finds missing to install it
  std::vector<std::string> axe;       // "PHASE ran", "PHASE RULE NODES" a violation
  std::vector<std::string> font;      // the screen's font: "status S", "cell W H", ...
};

struct RunResult : TerminalDetails {
  bool timedOut = false;
  int exitCode = -1;  // -1 if killed by a signal or never ended
  int signal = 0;
  std::string out;  // standard output, where it was caught
  std::string err;  // standard error (under wine: the console probe's output)
  // What the system shows at the end, in the one dump form. Under wine the
  // console's cells; in DOS video memory's bytes; on a terminal libvterm's.
  ScreenDump screen;
  int bells = 0;
  std::string log;  // what the system said besides, for a failure's message
  // Whether the request's fault came at its call and was made, where the
  // adapter can tell (strace's log, DOSRUN's dump, the Windows test build's
  // word, the scripted file system's calls); unset where it cannot.
  std::optional<bool> faultCame;
  // With RunRequest::watch: what the program touched besides its standard
  // output, each said as the system's adapter saw it (a file of the magazine
  // named, opened or listed, a file opened beyond the start-up's, the screen
  // drawn on); empty when nothing.
  std::vector<std::string> touched;
  DosDetails dos;
  WebDetails web;
};
