// The POSIX adapter: runs the real program on a pseudo-terminal and shows
// what a user would have seen (the terminal's output is fed into libvterm,
// a real emulator), a RunRequest's fault made by strace. The wine and qemu
// suites run their programs through it too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "magazine_fixture.h"
#include "run_result.h"
#include "screen_compare.h"
#include "screen_dump.h"
#include "system_tests.h"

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
// Whether a cell read from libvterm shows the PC character and attribute,
// as CompareScreens holds each cell. An erased cell and a written blank look
// the same; both must carry the colours.
bool CellShows(const TermCell& cell, uint8_t ch, uint8_t attr, Colours colours);

enum class Stdout { kTerminal, kPipe };
enum class Terminal { kPty, kNone };  // kNone: no controlling terminal at all

struct RunOptions {
  std::string dir;
  int cols = 80;
  int rows = 25;
  // What the terminal answers when asked its size (TIOCGWINSZ), where that is
  // not cols and rows: a serial console, or `stty cols 0`, says 0. The
  // emulator stays cols by rows.
  int reportedCols = -1;
  int reportedRows = -1;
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
  // With jobShell: once the screen shows `typeWhenSeen`, the program is
  // stopped with SIGSTOP instead of being typed to (a stop it cannot catch).
  bool stopWhenSeen = false;
  // With jobShell: a stopped program is continued in the background, as bg
  // does, and the shell waits; should it stop there again, the shell notes
  // it (stoppedInBackground) and brings it to the foreground, as fg would.
  bool continueInBackground = false;
  // The user's terminal settings: local flags (termios c_lflag) set and
  // cleared before the run, as stty would (ECHONL; TOSTOP).
  unsigned lflagSet = 0;
  unsigned lflagCleared = 0;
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

// A request on the terminal: `base` says what the request does not (the
// terminal's size, a wrapper, another program); the request's fault is
// made by strace before any wrapper, its log telling whether it came. A
// watched run is traced by strace, every call, and what it touched read
// from the trace and the terminal's bytes.
RunResult RunOnTerminal(const RunRequest& request, RunOptions base = {});

// strace's ways of making a fault: at the operation's first system call
// with the error's errno; a full disk at a write as EFBIG too (a file grown
// past what the system lets it be).
FaultWays PosixFaultWays(const FileFault& fault);

// The program under test, or the one `base` names, as a system of the
// shared tables (system_tests.h).
SystemUnderTest TerminalSystem(const std::string& name, const RunOptions& base = {});
