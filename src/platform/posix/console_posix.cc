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
#include <string>

#include "platform/console_backend.h"
#include "platform/hosted/plain_lines.h"
#include "platform/posix/vt_renderer.h"

namespace {

constexpr char kTerminalPath[] = "/dev/tty";
constexpr int kMaxCols = 80;
constexpr int kFallbackRows = 25;

int TtyFd = -1;
bool TtyLost = false;
bool HaveTermios = false;
termios SavedTermios;
TerminalMode Mode = TerminalMode::kColours16;
VtRenderer Renderer;
PlainLines Plain;
std::string Out;  // one statement's bytes, sent with one write

volatile sig_atomic_t BreakPending = 0;
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
struct sigaction SavedInterrupt;
struct sigaction SavedFatal[std::size(kFatalSignals)];

void OnInterrupt(int) { BreakPending = 1; }

// Killed outright: at least leave the terminal echoing. The handler resets
// itself, so the re-raised signal ends the process once this returns.
void OnFatalSignal(int sig) {
  if (HaveTermios) tcsetattr(TtyFd, TCSANOW, &SavedTermios);
  raise(sig);
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a file operation is never cut short by it
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, &SavedInterrupt);
  action.sa_flags = SA_RESETHAND;
  action.sa_handler = OnFatalSignal;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &action, &SavedFatal[i]);
  }
}

void RemoveHandlers() {
  sigaction(SIGINT, &SavedInterrupt, nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &SavedFatal[i], nullptr);
  }
}

// Console writes never fail: a terminal that went away is simply not drawn on.
bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Present(TextScreen& screen, bool final) {
  Out.clear();
  if (TtyFd >= 0) {
    if (Mode == TerminalMode::kPlainLines) {
      // A dumb terminal gets the lines of a run without a terminal, and
      // still its bell.
      Out.append(screen.events.bells, static_cast<char>(kBell));
      Plain.Render(screen, Out, final);
    } else {
      Renderer.Render(screen, Out);
    }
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
  TtyFd = open(kTerminalPath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (TtyFd >= 0) {
    winsize size{};
    if (ioctl(TtyFd, TIOCGWINSZ, &size) == 0) {
      if (size.ws_col > 0) cols = std::min<int>(kMaxCols, size.ws_col);
      if (size.ws_row > 0) rows = size.ws_row;
    }
    if (tcgetattr(TtyFd, &SavedTermios) == 0) {
      HaveTermios = true;
      termios quiet = SavedTermios;
      // Keys typed now must not land on the screen, ^C included; and a ^C
      // must not flush what we already sent to the terminal.
      quiet.c_lflag &= ~(ECHO | ECHONL);
#ifdef ECHOCTL
      quiet.c_lflag &= ~ECHOCTL;
#endif
      quiet.c_lflag |= NOFLSH;
      tcsetattr(TtyFd, TCSANOW, &quiet);
    }
  }
  InstallHandlers();
  screen.Reset(cols, rows, screen.attr);
  // What the terminal takes is its user's word, read once.
  Mode = TerminalModeFor(getenv("TERM"), getenv("COLORTERM"), getenv("NO_COLOR"));
  Renderer.Reset(cols, rows, Mode);
}

void BackendPresent(TextScreen& screen) { Present(screen, false); }

bool BackendTakeBreak() {
  if (!BreakPending) return false;
  BreakPending = 0;
  return true;
}

void BackendDiscardTypeAhead() {
  if (TtyFd >= 0) tcflush(TtyFd, TCIFLUSH);
}

void BackendEnd(TextScreen& screen) {
  Present(screen, true);
  if (HaveTermios) {
    tcsetattr(TtyFd, TCSANOW, &SavedTermios);
    HaveTermios = false;
  }
  RemoveHandlers();
}
