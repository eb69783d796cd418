#include "pty_session.h"

#include "strace_command.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>


const std::string& ProgramPath() {
  // QUORVA8_FIX runs the same tests against another build (the release one).
  static const std::string path = getenv("QUORVA8_FIX") ? getenv("QUORVA8_FIX") : QUORVA8_FIX_PATH;
  return path;
}

// The build tree may sit where an unprivileged user cannot reach it: such
// runs use a copy in a directory everybody can enter, removed at exit.
static std::string programCopyDir;

static const std::string& ProgramCopyForAll() {
  static const std::string path = [] {
    char dir[] = "/tmp/quorva8-program-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    chmod(dir, 0755);
    programCopyDir = dir;
    std::atexit([] { std::filesystem::remove_all(programCopyDir); });
    const std::string copy = programCopyDir + "/quorva8-fix";
    std::filesystem::copy_file(ProgramPath(), copy);
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}

namespace {

constexpr uid_t kNobody = 65534;
constexpr auto kDeadline = std::chrono::seconds(60);

int OnBell(void* bells) {
  ++*static_cast<int*>(bells);
  return 1;
}

VTermScreenCallbacks callbacks = [] {
  VTermScreenCallbacks cb{};
  cb.bell = OnBell;
  return cb;
}();

ScreenDump ReadScreen(VTerm* vt, int cols, int rows) {
  ScreenDump screen;
  screen.shows = Shows::kTerminal;
  screen.cols = cols;
  screen.rows = rows;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) screen.cells.push_back(ToDumpCell(ReadCell(vt, col, row)));
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  screen.cursorRow = pos.row + 1;
  screen.cursorCol = pos.col + 1;
  return screen;
}

// A terminal's kind is each test's choice: what the caller's terminal says
// of itself must not change what the program sends.
void SetEnvironment(const RunOptions& options) {
  for (const char* name : {"COLORTERM", "NO_COLOR"}) unsetenv(name);
  if (const char* term = getenv("TERM"); term && std::strcmp(term, "dumb") == 0) unsetenv("TERM");
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
}

[[noreturn]] void ChildFail(const char* what) {
  dprintf(STDERR_FILENO, "test child: %s: %s\n", what, strerror(errno));
  _exit(127);
}

// The size the terminal says it has.
winsize ReportedSize(const RunOptions& options) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.reportedCols >= 0 ? options.reportedCols : options.cols);
  size.ws_row = static_cast<unsigned short>(options.reportedRows >= 0 ? options.reportedRows : options.rows);
  return size;
}

// In the child: everything is set up, run the program.
[[noreturn]] void ExecChild(const RunOptions& options, int outFd, int errFd) {
  if (chdir(options.dir.c_str()) != 0) ChildFail("chdir");
  SetEnvironment(options);
  if (outFd >= 0 && dup2(outFd, STDOUT_FILENO) < 0) ChildFail("dup2 stdout");
  if (dup2(errFd, STDERR_FILENO) < 0) ChildFail("dup2 stderr");
  for (int fd : options.brokenPipes) {
    int ends[2];
    if (pipe(ends) != 0) ChildFail("pipe");
    close(ends[0]);  // no reader anywhere from here on
    if (dup2(ends[1], fd) < 0) ChildFail("dup2 broken pipe");
    close(ends[1]);
  }
  // As a shell starts it, whatever the test runner does with SIGPIPE: an
  // ignored signal stays ignored across exec, and would hide a run that a
  // broken pipe kills.
  signal(SIGPIPE, SIG_DFL);
  for (int sig : options.ignored) signal(sig, SIG_IGN);
  if (options.terminal == Terminal::kPty && options.cols > 0) {
    const winsize size = ReportedSize(options);
    ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
  }
  std::vector<std::string> args = options.wrapper;
  if (!options.program.empty()) {
    args.push_back(options.program);
  } else {
    args.push_back(options.asNobody ? ProgramCopyForAll() : ProgramPath());
  }
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // LeakSanitizer cannot work under ptrace; the other sanitizers still do.
  if (!options.wrapper.empty()) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  if (options.asNobody) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      ChildFail("drop privileges");
    }
  }
  for (int fd : options.closed) close(fd);
  execvp(argv[0], argv.data());
  ChildFail("exec");
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The job shell, as the terminal's session leader: see RunOptions::jobShell.
// It reports to the test through `reportFd`: exit code, signal, whether the
// program stopped and the terminal echoed meanwhile, whether the settings
// are as before, the local flags before and after, and the keys left.
[[noreturn]] void RunJobShell(const RunOptions& options, int outFd, int errFd, int reportFd) {
  signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal back and forth
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) ChildFail("tcgetattr");
  const pid_t child = fork();
  if (child < 0) ChildFail("fork");
  if (child == 0) {
    close(reportFd);
    setpgid(0, 0);
    signal(SIGTTOU, SIG_DFL);
    ExecChild(options, outFd, errFd);
  }
  setpgid(child, child);
  if (!options.inBackground) tcsetpgrp(STDIN_FILENO, child);
  int status = 0;
  bool stopped = false, echoWhileStopped = false, stoppedInBackground = false;
  bool continuedInBackground = false;
  for (;;) {
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      ChildFail("waitpid");
    }
    if (!WIFSTOPPED(status)) break;
    if (continuedInBackground) {
      // Stopped again in the background: a user would have to type fg.
      stoppedInBackground = true;
      tcsetpgrp(STDIN_FILENO, child);
      kill(-child, SIGCONT);
      continue;
    }
    stopped = true;
    if (options.continueInBackground) {
      // bg: the shell keeps the terminal, the job goes on without it.
      tcsetpgrp(STDIN_FILENO, getpgrp());
      termios now;
      if (tcgetattr(STDIN_FILENO, &now) == 0) echoWhileStopped = (now.c_lflag & ECHO) != 0;
      continuedInBackground = true;
      kill(-child, SIGCONT);
      continue;
    }
    if (options.inBackground) {
      tcsetpgrp(STDIN_FILENO, child);
      kill(-child, SIGCONT);
      continue;
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) == 0) echoWhileStopped = (now.c_lflag & ECHO) != 0;
    const std::string scribble = JobShellScribble();
    if (write(STDOUT_FILENO, scribble.data(), scribble.size()) < 0) ChildFail("write");
    tcsetpgrp(STDIN_FILENO, child);
    kill(-child, SIGCONT);
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  termios after{};
  if (tcgetattr(STDIN_FILENO, &after) != 0) ChildFail("tcgetattr");
  // What is still typed ahead: readable as it stands once the line is not
  // waited for; the settings go back as they were afterwards.
  std::string left;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios now = saved;
    now.c_lflag &= ~ICANON;
    now.c_cc[VMIN] = 0;
    now.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &now);
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) left.assign(buf, static_cast<size_t>(n));
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  const std::string report = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " " +
                             std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + " " +
                             std::to_string(stopped) + " " + std::to_string(echoWhileStopped) +
                             " " + std::to_string(SameSettings(before, after)) + " " +
                             std::to_string(before.c_lflag) + " " + std::to_string(after.c_lflag) +
                             " " + std::to_string(stoppedInBackground) + " " + left;
  if (write(reportFd, report.data(), report.size()) < 0) ChildFail("report");
  _exit(0);
}

void Drain(int& fd, std::string& into) {
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

DumpCell ToDumpCell(const TermCell& cell) {
  DumpCell shown;
  shown.glyph = cell.ch == 0 ? U' ' : cell.ch;
  shown.fg = cell.fg;
  shown.bg = cell.bg;
  shown.fgRgb = cell.fgRgb;
  shown.bgRgb = cell.bgRgb;
  shown.blink = cell.blink;
  return shown;
}

VTerm* NewEmulator(int rows, int cols, int* bells) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* vs = vterm_obtain_screen(vt);
  vterm_screen_set_callbacks(vs, &callbacks, bells);  // keeps the pointer: static
  vterm_screen_reset(vs, 1);  // 0.1.4 crashes on input without it
  return vt;
}

// The default flags first: converting to RGB clears them.
TermCell ReadCell(VTerm* vt, int col, int row) {
  VTermScreen* vs = vterm_obtain_screen(vt);
  VTermScreenCell cell;
  vterm_screen_get_cell(vs, VTermPos{row - 1, col - 1}, &cell);
  TermCell out{cell.chars[0], -1, -1, cell.attrs.blink != 0};
  const auto read = [vs](VTermColor colour, bool isDefault, int& index, int& rgb) {
    if (isDefault) return;
    if (VTERM_COLOR_IS_INDEXED(&colour)) index = colour.indexed.idx;
    vterm_screen_convert_color_to_rgb(vs, &colour);
    rgb = colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue;
  };
  read(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), out.fg, out.fgRgb);
  read(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), out.bg, out.bgRgb);
  return out;
}

bool CellShows(const TermCell& cell, uint8_t ch, uint8_t attr, Colours colours) {
  return CellShows(ToDumpCell(cell), Shows::kTerminal, ch, attr, colours);
}

std::string JobShellScribble() {
  std::string text = "\r\n[1]+  Stopped                 quorva8-fix\r\n";
  for (int i = 1; i <= 30; ++i) text += "$ echo " + std::to_string(i) + "\r\n" + std::to_string(i) + "\r\n";
  return text + "$ fg\r\nquorva8-fix\r\n";
}

RunResult RunProgram(const RunOptions& options) {
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  if (options.stdoutTo == Stdout::kPipe && pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int reportPipe[2] = {-1, -1};
  if (options.jobShell && pipe2(reportPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  if (options.asNobody) ProgramCopyForAll();  // made once, before any fork
  int master = -1;
  pid_t pid;
  if (options.terminal == Terminal::kPty) {
    winsize size = ReportedSize(options);
    pid = forkpty(&master, nullptr, nullptr, &size);
  } else {
    pid = fork();
  }
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (options.terminal == Terminal::kNone) {
      setsid();  // no controlling terminal from here on
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      if (options.stdoutTo == Stdout::kTerminal) dup2(null, STDOUT_FILENO);
    }
    if (options.terminal == Terminal::kPty && (options.lflagSet || options.lflagCleared)) {
      termios user;
      if (tcgetattr(STDIN_FILENO, &user) != 0) ChildFail("tcgetattr");
      user.c_lflag = (user.c_lflag | options.lflagSet) & ~options.lflagCleared;
      if (tcsetattr(STDIN_FILENO, TCSANOW, &user) != 0) ChildFail("tcsetattr");
    }
    if (options.jobShell) RunJobShell(options, outPipe[1], errPipe[1], reportPipe[1]);
    ExecChild(options, outPipe[1], errPipe[1]);
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  close(errPipe[1]);
  if (reportPipe[1] >= 0) close(reportPipe[1]);
  std::string report;

  RunResult result;
  VTerm* vt = NewEmulator(options.rows, options.cols, &result.bells);
  int outFd = outPipe[0];
  int errFd = errPipe[0];
  int reportFd = reportPipe[0];
  bool typedYet = options.typed.empty() && !options.stopWhenSeen;
  bool typedAfterContinue = options.afterContinueTyped.empty();
  std::string seen;  // terminal output, for the trigger
  std::string seenAfterContinue;  // from the end of the job shell's scribble on
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (master >= 0 || outFd >= 0 || errFd >= 0 || reportFd >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[4];
    int n = 0;
    for (int fd : {master, outFd, errFd, reportFd}) {
      if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    }
    if (poll(fds, n, 100) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (fds[i].fd == master) {
        char buf[4096];
        const ssize_t got = read(master, buf, sizeof buf);
        if (got > 0) {
          vterm_input_write(vt, buf, static_cast<size_t>(got));
          result.bytesToTerminal += static_cast<int>(got);
          result.received.append(buf, static_cast<size_t>(got));
          termios now;
          if (tcgetattr(master, &now) == 0 && !(now.c_lflag & ECHO)) result.echoThroughout = false;
          if (!typedYet) {
            seen.append(buf, static_cast<size_t>(got));
            if (seen.find(options.typeWhenSeen) != std::string::npos && options.stopWhenSeen) {
              // The terminal's foreground group is the program's (the job
              // shell gave it the terminal).
              const pid_t group = tcgetpgrp(master);
              typedYet = group > 0 && kill(-group, SIGSTOP) == 0;
            } else if (seen.find(options.typeWhenSeen) != std::string::npos) {
              if (options.pauseBeforeTyping) usleep(300 * 1000);
              termios now;
              if (tcgetattr(master, &now) == 0) result.lflagWhenTyped = now.c_lflag;
              typedYet = write(master, options.typed.data(), options.typed.size()) ==
                         static_cast<ssize_t>(options.typed.size());
            }
          } else if (!typedAfterContinue) {
            static const std::string kScribbleEnd = "$ fg";  // the line discipline adds CRs
            seenAfterContinue.append(buf, static_cast<size_t>(got));
            const size_t from = seenAfterContinue.find(kScribbleEnd);
            if (from != std::string::npos &&
                seenAfterContinue.find(options.afterContinueTypeWhenSeen, from) != std::string::npos) {
              typedAfterContinue =
                  write(master, options.afterContinueTyped.data(), options.afterContinueTyped.size()) ==
                  static_cast<ssize_t>(options.afterContinueTyped.size());
            }
          }
        } else if (got == 0 || errno != EINTR) {
          // Linux says EIO once the last slave is closed: end of output, once
          // the program has ended. Before that the program may only have
          // closed its standard descriptors; it will open the terminal
          // again, which must not have been hung up meanwhile.
          siginfo_t info{};
          if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              info.si_pid == 0) {
            usleep(1000);
            continue;
          }
          termios after;
          if (tcgetattr(master, &after) == 0) result.echoAfter = (after.c_lflag & ECHO) != 0;
          close(master);
          master = -1;
        }
      } else if (fds[i].fd == outFd) {
        Drain(outFd, result.out);
      } else if (fds[i].fd == errFd) {
        Drain(errFd, result.err);
      } else if (fds[i].fd == reportFd) {
        Drain(reportFd, report);
      }
    }
  }
  for (int fd : {master, outFd, errFd, reportFd}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.jobShell) {
    // The program's own ending, as its shell saw it.
    constexpr int kFields = 8;
    const size_t at = [&] {
      size_t spaces = 0, i = 0;
      for (; i < report.size() && spaces < kFields; ++i) spaces += report[i] == ' ';
      return i;
    }();
    int stopped = 0, echo = 0, kept = 0, again = 0;
    if (std::sscanf(report.c_str(), "%d %d %d %d %d %u %u %d", &result.exitCode, &result.signal,
                    &stopped, &echo, &kept, &result.lflagBefore, &result.lflagAfter,
                    &again) != kFields) {
      result.exitCode = -1;
    }
    result.stoppedInBackground = again != 0;
    result.stopped = stopped != 0;
    result.echoWhileStopped = echo != 0;
    result.settingsKept = kept != 0;
    result.leftTyped = report.substr(std::min(at, report.size()));
  }
  result.screen = ReadScreen(vt, options.cols, options.rows);
  vterm_free(vt);
  return result;
}

namespace {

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

// What a run whose every call strace logged (-y) touched that an answer on
// standard output must not: an open but the start-up's, any open once the
// answer has begun, a call that names or touches a file of the magazine, a
// directory listed. A trace without the answer's write watched nothing.
std::vector<std::string> TouchedIn(const std::string& log) {
  std::vector<std::string> touched;
  std::ifstream in(log);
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
        if (lower.find(Lower(name)) != std::string::npos) {
          touched.push_back("named " + std::string(name) + ": " + line);
        }
      }
    }
    if (call.starts_with("getdents")) touched.push_back("listed a directory: " + line);
    if (!IsOpen(call)) continue;
    if (answering) touched.push_back("opened after the answer began: " + line);
    const size_t open = line.find('"', paren);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    const std::string path =
        close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
    if (!IsStartUpFile(path)) touched.push_back("opened by the program: " + line);
  }
  if (!answering) {
    touched.push_back("the trace holds no write of the answer (" + std::to_string(calls) +
                      " calls)");
  }
  return touched;
}

}  // namespace

RunResult RunOnTerminal(const RunRequest& request, RunOptions base) {
  RunOptions options = std::move(base);
  options.dir = request.dir;
  options.args.insert(options.args.end(), request.args.begin(), request.args.end());
  if (request.catchStdout) options.stdoutTo = Stdout::kPipe;
  if (request.noConsole) options.terminal = Terminal::kNone;
  options.asNobody = options.asNobody || request.asNobody;
  if (request.watch) {
    // Every call traced, each descriptor with its path; the terminal's
    // bytes counted.
    const TempDir logDir;
    const std::string log = logDir.Path("strace.log");
    const std::vector<std::string> strace = StraceCommand({.log = log, .descriptorPaths = true});
    options.wrapper.insert(options.wrapper.begin(), strace.begin(), strace.end());
    RunResult run = RunProgram(options);
    run.touched = TouchedIn(log);
    if (run.bytesToTerminal > 0) {
      run.touched.push_back(std::to_string(run.bytesToTerminal) +
                            " bytes to the terminal: " + run.received);
    }
    return run;
  }
  if (!request.fault) return RunProgram(options);
  // strace's log says whether the injection was made: "(INJECTED)".
  const TempDir logDir;
  const std::string log = logDir.Path("strace.log");
  const std::vector<std::string> ways = PosixFaultWays(*request.fault).ways;
  const std::string& errnoName = ways.at(static_cast<size_t>(request.faultWay));
  const std::vector<std::string> strace = StraceCommand(
      {.paths = {request.fault->file},
       .inject = {InjectionFor(*request.fault, errnoName.empty() ? nullptr : errnoName.c_str())},
       .log = log});
  options.wrapper.insert(options.wrapper.begin(), strace.begin(), strace.end());
  RunResult run = RunProgram(options);
  run.faultCame = ReadFileBytes(log).find("(INJECTED)") != std::string::npos;
  // strace's own note on standard error, the program's: the path it traces.
  const std::string note = "strace: Requested path \"" + std::string(request.fault->file) + "\"";
  if (run.err.starts_with(note)) run.err.erase(0, run.err.find('\n') + 1);
  return run;
}

FaultWays PosixFaultWays(const FileFault& fault) {
  FaultWays ways;
  // A file grown past what the system lets it be is a full disk as well.
  if (fault.op == Operation::kWrite && fault.error == Error::kDiskFull) {
    ways.ways.push_back("EFBIG");
  }
  return ways;
}

SystemUnderTest TerminalSystem(const std::string& name, const RunOptions& base) {
  SystemUnderTest system;
  system.name = name;
  system.rules = &RulesNamed("Posix");
  system.run = [base](const RunRequest& request) { return RunOnTerminal(request, base); };
  system.faultWays = PosixFaultWays;
  system.check = [](const RunResult& run) -> std::string {
    std::string wrong;
    if (!run.err.empty()) wrong += "standard error: " + run.err + "\n";
    if (run.bytesToTerminal > 0 && !run.echoAfter) wrong += "terminal settings not restored\n";
    return wrong;
  };
  return system;
}
