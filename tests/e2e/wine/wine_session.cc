#include "wine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "console_dump.h"
#include "screen_compare.h"
#include "shell.h"
#include "strace_command.h"

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Xvfb on the first free display: it writes the display's number on the
// descriptor given with -displayfd once it accepts clients, and exits should
// it fail, so the read below waits for exactly that.
void Wine::StartDisplay() {
  ASSERT_EQ(Shell("command -v Xvfb >/dev/null"), 0) << "Xvfb is not installed (Debian: xvfb)";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string log = prefix_ + "/xvfb.log";
  xServer_ = fork();
  ASSERT_GE(xServer_, 0);
  if (xServer_ == 0) {
    close(ready[0]);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // Ends with the test program, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(ready[1]).c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 60 * 1000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    std::ifstream said(log);
    std::stringstream why;
    why << said.rdbuf();
    FAIL() << "Xvfb did not start: " << why.str();
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

void Wine::SetUp() {
  char dir[] = "/tmp/quorva8-wine-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  prefix_ = dir;
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d", 1);
  unsetenv("DISPLAY");
  if (display_ == Display::kVirtual) {
    StartDisplay();
    if (testing::Test::HasFatalFailure()) return;
  }
  // wine64 is a program at a fixed address, 0x7d000000, and the kernel puts
  // its heap anywhere in the gigabyte above it. Its preloader reserves the
  // addresses wine needs before anything else is mapped; without it, about
  // one start in 5,000 finds the heap on the shared user data (0x7ffe0000)
  // and exits at once with code 1, silently under WINEDEBUG=-all.
  ASSERT_EQ(Shell("command -v wine64-preloader >/dev/null || "
                  "test -x /usr/lib/wine/wine64-preloader"), 0)
      << "wine64-preloader is not installed: wine would fail to start now and then";
  ASSERT_EQ(Shell("wineboot -i >/dev/null 2>&1 && wineserver -w && wineserver -p"), 0)
      << "wine does not start on this machine";
  // A console window of wine's own starts in bright white (0F) on cells
  // cleared in 07; Windows' consoles, left at their defaults, are 07
  // throughout (HKCU\Console, ScreenColors), as here.
  if (display_ == Display::kVirtual) {
    ASSERT_EQ(Shell("wine reg add 'HKCU\\Console' /v ScreenColors /t REG_DWORD /d 7 /f "
                    "</dev/null >/dev/null 2>&1"), 0)
        << "cannot set the consoles' colours";
  }
  // The first run after a cold start must not be on a pty.
  TempDir empty;
  ASSERT_EQ(Shell("cd " + empty.path + " && wine " + kFixExe + " </dev/null >/dev/null 2>&1"), 2)
      << "the Windows program does not run under wine";
}

void Wine::TearDown() {
  Shell("wineserver -k");
  // After wine, whose windows are on it.
  if (xServer_ > 0) {
    kill(xServer_, SIGTERM);
    waitpid(xServer_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(prefix_, ignored);
}

namespace {

// The rows below `rows` all blank in 07, as a console's unused rows are.
bool BlankBelow(const ScreenDump& dump, int rows) {
  for (int row = rows + 1; row <= dump.rows; ++row) {
    for (int col = 1; col <= dump.cols; ++col) {
      const DumpCell& cell = dump.At(col, row);
      if (cell.glyph != U' ' || cell.attr != 0x07) return false;
    }
  }
  return true;
}

// Standard error without the lines of wine's debug channels ("0024:fixme:
// console:write_console beep"), which a run may ask for in WINEDEBUG and
// which wine's processes write there beside the probe's dump.
std::string WithoutWineDebugLines(const std::string& err) {
  std::istringstream in(err);
  std::string kept, line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    const bool debug = colon == 4 && line.find_first_not_of("0123456789abcdef") == 4 &&
                       (line.compare(5, 6, "fixme:") == 0 || line.compare(5, 4, "err:") == 0 ||
                        line.compare(5, 5, "warn:") == 0 || line.compare(5, 6, "trace:") == 0);
    if (!debug) kept += line + "\n";
  }
  return kept;
}

}  // namespace

RunResult RunWine(const RunOptions& options) {
  RunResult run = RunProgram(options);
  if (options.terminal == Terminal::kNone) return run;
  ScreenDump dump;
  if (!ParseConsoleDump(WithoutWineDebugLines(run.err), dump)) {
    run.screen = ScreenDump();
    run.log += "no console dump: " + run.err.substr(0, 300);
    return run;
  }
  if (dump.rows > options.rows && dump.cols == options.cols && BlankBelow(dump, options.rows)) {
    dump = dump.TopLeft(dump.cols, options.rows);
  }
  run.screen = dump;
  return run;
}

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Wine's server opens every file its processes open and hands them the
// descriptor: a trace of the processes alone shows only their look-ups. The
// server of this test program's prefix is the one whose directory is named
// after the prefix's device and inode.
pid_t WineServerPid() {
  struct stat prefix;
  if (stat(getenv("WINEPREFIX"), &prefix) != 0) return -1;
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx",
                static_cast<unsigned long long>(prefix.st_dev),
                static_cast<unsigned long long>(prefix.st_ino));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || !exe.filename().string().starts_with("wineserver")) continue;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd.filename() == name) return static_cast<pid_t>(std::stoi(pid));
  }
  return -1;
}

// strace attached to wine's server while the object lives: its opens, each
// descriptor with its path.
class ServerTrace {
 public:
  explicit ServerTrace(const std::string& log) {
    const pid_t server = WineServerPid();
    if (server < 0) return;
    const std::string notes = log + ".notes";
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(notes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDERR_FILENO);
      execlp("strace", "strace", "-p", std::to_string(server).c_str(), "-f", "-y", "-e",
             "trace=open,openat,openat2,creat", "-o", log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // strace says so on its standard error once it holds the server.
    for (int i = 0; i < 200 && !attached_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      attached_ = LogHolds(notes, "attached");
    }
  }
  ~ServerTrace() {
    if (pid_ <= 0) return;
    kill(pid_, SIGINT);  // detaches, and the server goes on
    waitpid(pid_, nullptr, 0);
  }
  ServerTrace(const ServerTrace&) = delete;
  ServerTrace& operator=(const ServerTrace&) = delete;
  bool attached() const { return attached_; }

 private:
  pid_t pid_ = -1;
  bool attached_ = false;
};

// What a watched run touched that an answer must not, from its traces and
// the console the probe dumped.
std::vector<std::string> TouchedBy(const TracedRun& traced) {
  std::vector<std::string> touched;
  const RunResult& run = traced.run;
  const testing::AssertionResult same = ScreenMatches(LeftByTheProbeSetUp(run.err), run.screen);
  if (!same) touched.push_back(std::string("the console drawn on: ") + same.message());
  // The traces hold the run: the server opened the fixer's own image.
  if (!traced.serverTraced) {
    touched.push_back("strace could not attach to wine's server: not watched");
  }
  if (!LogHolds(traced.serverLog, "quorva8-fix.exe")) {
    touched.push_back("the server's trace misses the run");
  }
  if (!LogHolds(traced.clientLog, "quorva8-fix.exe")) {
    touched.push_back("the processes' trace misses the run");
  }
  for (const std::string& line : LinesNamingTheFiles(traced.serverLog)) {
    touched.push_back("the server: " + line);
  }
  for (const std::string& line : LinesNamingTheFiles(traced.clientLog)) {
    touched.push_back("the processes: " + line);
  }
  return touched;
}

// The Windows error each error of the vocabulary is where it reports
// `code`: Windows' numbers are DOS's, the device errors DOS's critical ones
// (19 to 31, which the program makes 150 + n again).
unsigned long Win32ErrorOf(Error error, int code) {
  switch (error) {
    case Error::kNotFound: return 2;         // ERROR_FILE_NOT_FOUND
    case Error::kAccessDenied: return 5;     // ERROR_ACCESS_DENIED
    case Error::kNoHandles: return 4;        // ERROR_TOO_MANY_OPEN_FILES
    case Error::kDiskFull: return 112;       // ERROR_DISK_FULL
    case Error::kWriteProtected: return 19;  // ERROR_WRITE_PROTECT
    case Error::kNotReady: return 21;        // ERROR_NOT_READY
    // ERROR_WRITE_FAULT, ERROR_READ_FAULT, ERROR_GEN_FAILURE
    case Error::kDeviceFault: return code == 160 ? 29 : code == 161 ? 30 : 31;
    case Error::kInterrupted:
    case Error::kMovesNothing: break;
  }
  return 0;
}

}  // namespace

std::string WineFaultWords(const FileFault& fault) {
  const SystemRules& windows = RulesNamed("Windows");
  const NormalCall* call = FindNormalCall(fault.op, fault.file, fault.nth);
  if (call == nullptr || !MakesCall(windows, *call)) return "";
  const SystemCall first = SystemCallsOf(windows, *call, Counted::kOnItsFile).front();
  const std::string error =
      fault.error == Error::kMovesNothing
          ? "nothing"
          : std::to_string(Win32ErrorOf(fault.error, CodeOf(windows, *call, fault.error)));
  return first.name + " " + fault.file + " " + std::to_string(first.nth) + " " + error;
}

std::vector<std::string> LinesNamingTheFiles(const std::string& log) {
  std::vector<std::string> found;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::string lower = Lower(line);
    for (const char* name : {kPatch, kInfo, kProgram}) {
      if (lower.find(Lower(name)) != std::string::npos) found.push_back(line.substr(0, 300));
    }
  }
  return found;
}

bool LogHolds(const std::string& log, const std::string& text) {
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

PcScreen LeftByTheProbeSetUp(const std::string& probeOutput) {
  ScreenDump dumped;
  PcScreen s;
  // With standard output a pipe, wine's console is taller than 25.
  s.rows = ParseConsoleDump(probeOutput, dumped) ? dumped.rows : 25;
  s.chars.assign(static_cast<size_t>(s.cols * s.rows), ' ');
  s.attrs.assign(s.chars.size(), 0x9E);
  s.cursorCol = 30;
  s.cursorRow = 12;
  return s;
}

TracedRun::TracedRun(RunOptions options) {
  const std::vector<std::string> strace = StraceCommand(
      {.log = clientLog, .descriptorPaths = true, .children = true, .calls = {"%file"}});
  options.wrapper.insert(options.wrapper.begin(), strace.begin(), strace.end());
  ServerTrace server(serverLog);
  serverTraced = server.attached();
  run = RunWine(options);
}

SystemUnderTest WineSystem() {
  SystemUnderTest system;
  system.name = "Windows";
  system.rules = &RulesNamed("Windows");
  system.run = [](const RunRequest& request) {
    RunOptions options;
    if (request.noConsole) {
      options.wrapper = {"wine"};
      options.program = kFixExe;
    } else {
      options.wrapper = {"wine", kProbeExe};
      options.program = WindowsPath(kFixExe);
    }
    options.dir = request.dir;
    options.args = request.args;
    if (request.catchStdout) options.stdoutTo = Stdout::kPipe;
    if (request.noConsole) options.terminal = Terminal::kNone;
    if (request.watch) {
      const std::vector<std::string>& setUp = kProbeScreenSetUp;
      options.wrapper.insert(options.wrapper.end(), setUp.begin(), setUp.end());
      const TracedRun traced(options);
      RunResult run = traced.run;
      run.touched = TouchedBy(traced);
      return run;
    }
    if (!request.fault) return RunWine(options);
    // The test build makes the fault, and notes that it came.
    const TempDir logDir;
    const std::string log = logDir.Path("fault.log");
    options.program = request.noConsole ? kFaultsExe : WindowsPath(kFaultsExe);
    options.env.push_back({"QUORVA8_FAULT", WineFaultWords(*request.fault)});
    options.env.push_back({"QUORVA8_FAULT_LOG", WindowsPath(log)});
    RunResult run = RunWine(options);
    run.faultCame = ReadFileBytes(log).starts_with("made");
    return run;
  };
  // Root opens a file whatever its mode, under wine as elsewhere.
  system.readOnly = ReadOnlyBy::kImmutable;
  system.countsBells = false;  // wine sends no bell anywhere
  system.lineEnd = "\r\n";
  return system;
}

RunOptions UnderWine(const TempDir& dir, bool sendCtrlC, const std::string& startAttr) {
  RunOptions options;
  options.dir = dir.path;
  options.wrapper = {"wine", kProbeExe};
  if (sendCtrlC) options.wrapper.push_back("--ctrl-c");
  if (!startAttr.empty()) {
    options.wrapper.push_back("--attr");
    options.wrapper.push_back(startAttr);
  }
  options.program = WindowsPath(kFixExe);
  return options;
}
