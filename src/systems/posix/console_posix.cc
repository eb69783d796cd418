// The console on a POSIX terminal: the controlling terminal (never standard
// output, which is kept for the failure report), drawn with VT sequences, or
// as plain lines on a dumb one; plain lines on standard error when there is
// no terminal at all.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include "core/seams/console_backend.h"
#include "systems/hosted/plain_lines_hosted.h"
#include "systems/posix/retry_posix.h"
#include "systems/posix/vt_renderer_posix.h"

namespace {

constexpr char kTerminalPath[] = "/dev/tty";
constexpr int kMaxCols = 80;
constexpr int kFallbackRows = 25;

int TtyFd = -1;
bool TtyLost = false;
bool HaveTermios = false;
termios SavedTermios;  // the user's settings, put back on every way out
termios QuietTermios;  // ours: keys typed during the run are not echoed
TerminalMode Mode = TerminalMode::kColours16;
VtRenderer Renderer;
PlainLines Plain;
std::string Out;  // one statement's bytes, sent with one write

volatile sig_atomic_t BreakPending = 0;
volatile sig_atomic_t RedrawPending = 0;

// Signals whose default would end the run or stop it. Each is caught only
// when the parent did not ignore it: a run under nohup, or started with &
// from a script, must not be ended by a hang-up or a Ctrl-C after all.
constexpr int kCaughtSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGTSTP, SIGCONT};
struct sigaction Saved[std::size(kCaughtSignals)];
bool Caught[std::size(kCaughtSignals)];

bool InForeground() { return TtyFd >= 0 && tcgetpgrp(TtyFd) == getpgrp(); }

// Whether the terminal holds our quiet settings now. Set and read in signal
// handlers as well: they interrupt the main line only between its steps.
volatile sig_atomic_t QuietApplied = 0;

// The user's settings back, if we changed them. SIGTTOU is held off, so that
// a run the shell has since put in the background is not stopped for it (a
// process blocking SIGTTOU may set the terminal from the background).
void PutBackUserSettings() {
  if (!QuietApplied) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(TtyFd, TCSANOW, &SavedTermios);
  QuietApplied = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Only in the foreground: a run started with & leaves the terminal to the
// shell and its user, who are typing meanwhile (and a background process
// that changed the settings would be stopped for it).
void MakeQuiet() {
  if (!HaveTermios || !InForeground()) return;
  if (tcsetattr(TtyFd, TCSANOW, &QuietTermios) == 0) QuietApplied = 1;
}

void OnInterrupt(int) { BreakPending = 1; }

// Killed outright: at least leave the terminal as the user had it. The
// handler resets itself, so the re-raised signal ends the process once this
// returns.
void OnFatalSignal(int sig) {
  PutBackUserSettings();
  raise(sig);
}

// Ctrl-Z: the user's settings while the shell has the terminal, then stop
// for real; the run goes on from here once continued.
void OnStop(int sig) {
  const int saved = errno;
  PutBackUserSettings();
  struct sigaction stop {}, ours;
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  // Continued (or never stopped: the kernel drops a stop for a process that
  // no shell watches). Either way the run goes on quiet.
  sigaction(sig, &ours, nullptr);
  MakeQuiet();
  errno = saved;
}

// Continued, after a stop of any kind: quiet again, and the whole screen
// drawn again at the next statement, since the shell may have written over it.
void OnContinue(int) {
  const int saved = errno;
  MakeQuiet();
  RedrawPending = 1;
  errno = saved;
}

void (*HandlerFor(int sig))(int) {
  switch (sig) {
    case SIGINT:
      return OnInterrupt;
    case SIGTSTP:
      return OnStop;
    case SIGCONT:
      return OnContinue;
    default:
      return OnFatalSignal;
  }
}

void InstallHandlers() {
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
    const int sig = kCaughtSignals[i];
    if (sigaction(sig, nullptr, &Saved[i]) != 0 || Saved[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = HandlerFor(sig);
    // A file operation is never cut short by a signal we only note.
    action.sa_flags = action.sa_handler == OnFatalSignal ? SA_RESETHAND : SA_RESTART;
    Caught[i] = sigaction(sig, &action, nullptr) == 0;
  }
}

void RemoveHandlers() {
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
    if (Caught[i]) sigaction(kCaughtSignals[i], &Saved[i], nullptr);
    Caught[i] = false;
  }
}

// Console writes never fail: a terminal that went away is simply not drawn on.
bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        RetryInterrupted([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Present(TextScreen& screen, bool final) {
  Out.clear();
  if (TtyFd >= 0 && Mode == TerminalMode::kPlainLines) {
    // A dumb terminal gets the lines of a run without a terminal, and still
    // its bell.
    Out.append(screen.events.bells, static_cast<char>(kBell));
    Plain.Render(screen, Out, final);
    if (!TtyLost && !Out.empty()) TtyLost = !SendAll(TtyFd, Out);
  } else if (TtyFd >= 0) {
    if (RedrawPending) {
      RedrawPending = 0;
      Renderer.Reset(screen.cols, screen.rows);  // nothing on the terminal is known now
    }
    Renderer.Render(screen, Out);
    if (!TtyLost && !Out.empty()) TtyLost = !SendAll(TtyFd, Out);
  } else {
    Plain.Render(screen, Out, final);
    if (!Out.empty()) SendAll(STDERR_FILENO, Out);
  }
}

}  // namespace

void BackendStart(TextScreen& screen) {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe must not change the exit code
  int cols = kMaxCols;
  int rows = kFallbackRows;
  TtyFd = RetryInterrupted([] { return open(kTerminalPath, O_RDWR | O_NOCTTY | O_CLOEXEC); });
  if (TtyFd >= 0) {
    winsize size{};
    if (ioctl(TtyFd, TIOCGWINSZ, &size) == 0) {
      if (size.ws_col > 0) cols = std::min<int>(kMaxCols, size.ws_col);
      if (size.ws_row > 0) rows = size.ws_row;
    }
    if (tcgetattr(TtyFd, &SavedTermios) == 0) {
      HaveTermios = true;
      QuietTermios = SavedTermios;
      // Keys typed now must not land on the screen, ^C included; and a ^C
      // must not flush what we already sent to the terminal.
      QuietTermios.c_lflag &= ~(ECHO | ECHONL);
#ifdef ECHOCTL
      QuietTermios.c_lflag &= ~ECHOCTL;
#endif
      QuietTermios.c_lflag |= NOFLSH;
    }
  }
  InstallHandlers();
  MakeQuiet();
  screen.Reset(cols, rows, kDefaultStartAttr);
  // What the terminal takes is its user's word, read once.
  Mode = TerminalModeFor(getenv("TERM"), getenv("COLORTERM"), getenv("NO_COLOR"));
  Renderer.SetMode(Mode);
  Renderer.Reset(screen.cols, screen.rows);
}

void BackendPresent(TextScreen& screen) { Present(screen, false); }

bool BackendTakeBreak() {
  if (!BreakPending) return false;
  BreakPending = 0;
  return true;
}

// The keys typed ahead are the foreground's: in the background they belong
// to the shell (and flushing them from there would stop the run).
void BackendDiscardTypeAhead() {
  if (InForeground()) tcflush(TtyFd, TCIFLUSH);
}

void BackendEnd(TextScreen& screen) {
  Present(screen, true);
  RemoveHandlers();  // first: a stop from here on needs no settings of ours
  PutBackUserSettings();
  HaveTermios = false;
}
