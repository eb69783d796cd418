// The Windows build under wine: one wine prefix for a test program, the
// programs run on a pseudo-terminal through console-probe.exe, and the
// console buffer it prints read back against the PC screen.
#pragma once

#include <sys/types.h>

#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"
#include "system_tests.h"

inline const std::string kFixExe = QUORVA8_WINDOWS_FIX;
inline const std::string kProbeExe = QUORVA8_WINDOWS_PROBE;
// The fixer's Windows test build whose file calls fail as its environment
// says (tests/unit/win32/fault_calls_win32.cc): the wine suite's faults.
inline const std::string kFaultsExe = QUORVA8_WINDOWS_FAULTS;

std::string WindowsPath(const std::string& unixPath);

// Where wine shows its windows: nowhere (a console then never has a window
// of its own), or an X server of the test program's own, Xvfb, which draws
// in memory, so that a console made for a program gets a real window as on
// a desktop.
enum class Display { kNone, kVirtual };

// One wine prefix for the whole test program, its server kept up between
// runs, and with Display::kVirtual its own X display, set in DISPLAY before
// wine first starts, so that every process of the prefix, wine's desktop
// among them, draws on it. A machine where wine or Xvfb does not start fails
// here, loudly.
class Wine : public testing::Environment {
 public:
  explicit Wine(Display display = Display::kNone) : display_(display) {}
  void SetUp() override;
  void TearDown() override;

 private:
  void StartDisplay();
  Display display_;
  std::string prefix_;
  pid_t xServer_ = -1;
};

// The fixer in `dir` under the probe, on a pseudo-terminal.
RunOptions UnderWine(const TempDir& dir, bool sendCtrlC = false, const std::string& startAttr = "");

// The wine adapter: the options run on the POSIX adapter's terminal, and the
// console the probe dumped (on standard error) read into the result's
// screen: the glyph and the attribute byte itself, which the Windows console
// keeps as the PC did. Wine sizes its console from standard output: with
// that redirected it takes a taller window of its own, whose extra rows the
// run never reaches; blank, they are left out of the screen.
RunResult RunWine(const RunOptions& options);

// A run traced: the probe and the fixer with every call that takes a file
// name (strace -f), and wine's server, which opens every file its processes
// open and hands them the descriptor, with its opens (strace attached to
// the server of this prefix for the run).
struct TracedRun {
  explicit TracedRun(RunOptions options);
  TempDir logs;
  const std::string clientLog = logs.Path("client.log");
  const std::string serverLog = logs.Path("server.log");
  bool serverTraced = false;
  RunResult run;
};
// The lines of a trace that name one of the magazine's files, in any case.
std::vector<std::string> LinesNamingTheFiles(const std::string& log);
bool LogHolds(const std::string& log, const std::string& text);
// The probe's console set up so that anything drawn shows, and the console
// exactly as the probe left it then: blanks in 9E, the cursor at column 30
// of row 12, as many rows as it dumped.
inline const std::vector<std::string> kProbeScreenSetUp = {"--attr", "9E", "--cursor", "30", "12"};
PcScreen LeftByTheProbeSetUp(const std::string& probeOutput);

// The words of QUORVA8_FAULT that make the fault in kFaultsExe: the first
// Windows call of its operation (the Windows row's), its n-th on the file,
// and the Windows error that the error is there ("nothing" for a transfer
// that moves nothing).
std::string WineFaultWords(const FileFault& fault);

// The shared tables' Windows under wine: the fixer under the probe, or
// without any console straight under wine; a request's fault made by the
// test build, which says whether its call came; a watched run traced with
// the server, on the probe's console set up, what it touched read from the
// traces and the console.
SystemUnderTest WineSystem();
