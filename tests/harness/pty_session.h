// Runs the real program on a pseudo-terminal and shows what a user would have
// seen: the terminal's output is fed into libvterm, a real emulator.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "magazine_fixture.h"
#include "screen_dump.h"

// One cell as libvterm holds it.
struct TermCell {
  char32_t ch;  // 0 for a cell never written or erased
  int fg;       // libvterm's palette index (ANSI order), -1 for the default
  int bg;
  bool blink;
  // The colours as libvterm shows them, 0xRRGGBB, -1 for the default.
  int fgRgb = -1;
  int bgRgb = -1;
};

// The cell as the screen dump holds a terminal's: a cell never written or
// erased shows a blank.
DumpCell ToDumpCell(const TermCell& cell);

enum class Stdout { kTerminal, kPipe };
enum class Terminal { kPty, kNone };  // kNone: no controlling terminal at all

struct RunOptions {
  std::string dir;
  int cols = 80;
  int rows = 25;
  Stdout stdoutTo = Stdout::kTerminal;
  Terminal terminal = Terminal::kPty;
  bool asNobody = false;  // as root, drop to an unprivileged user first
  // Put before the program, e.g. strace and its options.
  std::vector<std::string> wrapper;
  std::string program;  // after the wrapper; the program under test if empty
  std::vector<std::string> args;  // the program's own arguments, after it
  // Once the screen shows `when`, these bytes are typed on the keyboard.
  std::string typeWhenSeen;
  std::string typed;
  // Set in the child's environment. The variables that say what a terminal
  // takes (COLORTERM, NO_COLOR, TERM=dumb) come only from here, never from
  // the environment the tests run in.
  std::vector<std::pair<std::string, std::string>> env;
  // Then the terminal's output is left unread for a moment before typing, so
  // that what the program wrote waits in the terminal's queue.
  bool pauseBeforeTyping = false;
  // Standard descriptors the parent leaves closed, and signals it ignores.
  std::vector<int> closed;
  std::vector<int> ignored;
  // Standard descriptors that are pipes whose reader has gone (the run piped
  // into a program that has ended): every write to them fails.
  std::vector<int> brokenPipes;
  // Run under a small job-control shell on the terminal: the program in a
  // process group of its own in the foreground. When it stops (Ctrl-Z), the
  // shell takes the terminal, writes over the screen as a shell does, and
  // continues it in the foreground; after it ends, the shell reads what was
  // typed and is still waiting. `afterContinueTypeWhenSeen`/`afterContinueTyped`:
  // more keys, once the screen shows that after the continue.
  bool jobShell = false;
  std::string afterContinueTypeWhenSeen;
  std::string afterContinueTyped;
  // With jobShell: started with & instead, in a process group of its own
  // that is not the terminal's foreground group; the shell keeps the
  // terminal and writes nothing. Should the program stop, the shell notes it
  // and brings it to the foreground to go on, as fg would: a process stopped
  // for touching the terminal from the background would stop again.
  bool inBackground = false;
  // The user's terminal settings: local flags (termios c_lflag) set and
  // cleared before the run, as stty would (ECHONL; TOSTOP).
  unsigned lflagSet = 0;
  unsigned lflagCleared = 0;
};

struct RunResult {
  int exitCode = -1;  // -1 if killed by a signal
  int signal = 0;
  bool timedOut = false;
  std::string out;  // standard output when it is a pipe
  std::string err;  // standard error
  ScreenDump screen;  // what the terminal shows at the end (Shows::kTerminal)
  int bells = 0;
  bool echoAfter = false;  // the terminal echoes again after the run
  int bytesToTerminal = 0;
  std::string received;  // every byte the terminal received
  // With jobShell: whether the program stopped, whether the terminal echoed
  // while it was stopped, and the keys still waiting after it ended.
  // The terminal's local flags (termios c_lflag) when the keys were typed.
  unsigned lflagWhenTyped = 0;
  bool stopped = false;
  bool echoWhileStopped = false;
  std::string leftTyped;
  // With jobShell: whether the terminal's settings after the run (every
  // flag, control character and speed) are those the shell had before it,
  // and its local flags before and after.
  bool settingsKept = false;
  unsigned lflagBefore = 0;
  unsigned lflagAfter = 0;
  // The terminal echoed each time its output was read during the run.
  bool echoThroughout = true;
};

// What the job shell writes over the screen while the program is stopped,
// ending with its prompt: enough lines to scroll everything off a 25-row
// screen.
std::string JobShellScribble();

struct VTerm;
// A libvterm terminal set up the way these tests need it (UTF-8, screen reset
// before the first input); each BEL it receives counts up `*bells`.
VTerm* NewEmulator(int rows, int cols, int* bells);
// One cell of the emulator's screen, 1-based.
TermCell ReadCell(VTerm* vt, int col, int row);

// The program under test, as built next to the tests.
const std::string& ProgramPath();

RunResult RunProgram(const RunOptions& options);

// What most runs start from: the made-up magazine written to a directory of
// its own, and the options of a run there.
struct MagazineRun {
  explicit MagazineRun(Stdout stdoutTo = Stdout::kTerminal) {
    before.WriteTo(dir);
    options.dir = dir.path;
    options.stdoutTo = stdoutTo;
  }
  TempDir dir;
  Magazine before;  // the files as the run finds them
  RunOptions options;
};

// True when the tests may drop to an unprivileged user (they run as root).
bool CanDropPrivileges();
