/*
 * Runs a DOS program in DOSBox on the host and turns what it leaves behind into a RunResult.
 * RunInDosBox puts both programs and a batch file into the run's directory, starts DOSBox as a
 * child process, waits with a time limit, then reads back the log, the redirected output and the
 * dump, which ParseDosDump takes apart. DosSystem wraps this for shared tests: DosOptionsFor turns
 * a request into options, DosRunnerFault turns a fault into DOSRUN's words, and its check judges
 * the result, with VectorsPutBack for the interrupt vectors. The file names in the directory are
 * fixed, so two runs must not use one directory at the same time.
 */
#include "dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "magazine_fixture.h"
#include "screen_compare.h"
#include "systems/hosted/cp437_hosted.h"

namespace {

constexpr char kFixerName[] = "QFIX8.COM";
constexpr char kRunnerName[] = "DOSRUN.COM";
constexpr char kBatchName[] = "T.BAT";
constexpr char kDumpName[] = "DUMP.TXT";
constexpr char kOutName[] = "OUT.TXT";

// The machine DOSBox emulates, as scripts/dos-figures has it too.
constexpr char kConfig[] = QUORVA8_DOSBOX_CONF;

// A copy that fails throws std::filesystem::filesystem_error, so a missing program stops the test
// before DOSBox starts.
void Copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The vectors a run may change and must put back: Ctrl-Break, Ctrl-C, the
// critical error, and those DOSRUN watches besides (its own 10h and 21h).
constexpr int kWatchedVectors[] = {0x00, 0x09, 0x10, 0x16, 0x1B, 0x1C, 0x21, 0x23, 0x24};

// The segment is in the high 16 bits and the offset in the low ones, as ParseDosDump packs them:
// 0xF0001234 gives "F000:1234". The text is always nine characters, which VectorsPutBack counts on
// when it cuts it.
std::string FarHex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%04X:%04X", unsigned(v >> 16), unsigned(v & 0xFFFF));
  return text;
}

}  // namespace

const std::string& DosFixerPath() {
  static const std::string path = QUORVA8_DOS_FIX;
  return path;
}

const std::string& DosRunnerPath() {
  static const std::string path = QUORVA8_DOS_RUNNER;
  return path;
}

// Reads the dump strictly in order: each label must be the next word, and the first one out of
// place ends the parse with false. Fields read up to then stay set in the run, so they count only
// when the answer is true. A new field in DOSRUN's dump needs its line here at the same place.
bool ParseDosDump(const std::string& text, RunResult& run) {
  DosDetails& d = run.dos;
  std::istringstream in(text);
  std::string word;
  int flag = 0, ignored = 0;
  auto expect = [&](const char* name) { return in >> word && word == name; };
  // The second number after "ran" is read only to step over it; without that, the next label would
  // not be where it is expected.
  if (!expect("ran") || !(in >> flag >> ignored)) return false;
  d.ran = flag != 0;
  if (!expect("exit") || !(in >> run.exitCode >> d.exitType)) return false;
  if (!expect("exitcall") || !(in >> flag)) return false;
  d.exitCall = flag != 0;
  if (!expect("injected") || !(in >> flag)) return false;
  d.injected = flag != 0;
  if (!expect("nohandler23") || !(in >> flag)) return false;
  d.noCtrlCHandler = flag != 0;
  if (!expect("end23") || !(in >> d.ctrlCReturn)) return false;
  if (!expect("answer24") || !(in >> d.criticalAnswer)) return false;
  // 255 becomes -1, which DosSystem's check passes over, as it judges only answers from 0 up.
  if (d.criticalAnswer == 255) d.criticalAnswer = -1;
  if (!expect("bells") || !(in >> run.bells)) return false;
  if (!expect("keys") || !(in >> d.keysLeft)) return false;
  if (!expect("opens") || !(in >> d.opens)) return false;
  // Read as text and converted below, because the byte is in hex without a prefix: extracting "A5"
  // straight into an int would fail.
  std::string fillByte;
  if (!expect("filled") || !(in >> d.filled >> fillByte)) return false;
  d.fillByte = std::stoi(fillByte, nullptr, 16);
  // The word that ends this loop has already been taken from the stream, so "mode" is compared
  // with it below and not fetched again by expect.
  while (in >> word && word == "vector") {
    std::string number, a, b, c;
    if (!(in >> number >> a >> b >> c)) return false;
    auto far = [](const std::string& v) {
      // The text has the form "F000:1234": four digits from 0 are the segment, four from 5 the
      // offset, giving 0xF0001234.
      return static_cast<uint32_t>(std::stoul(v.substr(0, 4), nullptr, 16) << 16 |
                                   std::stoul(v.substr(5, 4), nullptr, 16));
    };
    // The order is before the child, at its end, and after it; VectorsPutBack unpacks the three in
    // this same order.
    d.vectors[std::stoi(number, nullptr, 16)] = {far(a), far(b), far(c)};
  }
  std::string mode;
  if (word != "mode" || !(in >> mode)) return false;
  d.mode = std::stoi(mode, nullptr, 16);
  ScreenDump& s = run.screen;
  s.shows = Shows::kBytes;
  if (!expect("size") || !(in >> s.cols >> s.rows)) return false;
  if (!expect("cursor") || !(in >> s.cursorCol >> s.cursorRow)) return false;
  while (in >> word && word != "end") {
    // A cell is one hex word as video memory holds it, the attribute in the high byte: 1E41 is
    // character 41h in attribute 1Eh.
    const unsigned word16 = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    DumpCell cell;
    cell.ch = static_cast<uint8_t>(word16 & 0xFF);
    cell.attr = static_cast<uint8_t>(word16 >> 8);
    cell.glyph = Cp437ToUnicode(cell.ch);
    s.cells.push_back(cell);
  }
  // A dump cut off in the middle of the cells runs out of words without reaching "end" and is
  // refused here.
  if (word != "end") return false;
  // A dump with no cells at all is accepted; otherwise the count must fit the size, 2000 cells for
  // 80 by 25.
  return s.cells.empty() || s.cells.size() == static_cast<size_t>(s.cols * s.rows);
}

// Missing data is a failure, not a pass: no dump, no call to end, or a watched vector the dump
// lacks. Changed vectors are gathered, so one message names all of them.
testing::AssertionResult VectorsPutBack(const RunResult& run) {
  if (!run.dos.dumped) return testing::AssertionFailure() << "no dump";
  if (!run.dos.exitCall) return testing::AssertionFailure() << "the child never called DOS to end";
  std::ostringstream wrong;
  for (const int number : kWatchedVectors) {
    const auto at = run.dos.vectors.find(number);
    if (at == run.dos.vectors.end()) return testing::AssertionFailure() << "no vector " << number;
    const auto& [before, atExit, after] = at->second;
    // DOS itself restores 23h and 24h when a program ends, so the value after the run cannot show
    // whether the program did so; the value at its end can.
    if (atExit != before || after != before) {
      // FarHex(0x1B) is "0000:001B", and from position 7 that leaves "1B".
      wrong << "int " << FarHex(uint32_t(number)).substr(7) << ": " << FarHex(before) << " before, "
            << FarHex(atExit) << " at the end, " << FarHex(after) << " after; ";
    }
  }
  if (wrong.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong.str();
}

RunResult RunInDosBox(const DosRunOptions& o) {
  RunResult result;
  TempDir home;  // DOSBox's HOME: nothing of a user's own
  const std::string config = ReadFileBytes(kConfig);
  if (config.empty()) {
    result.log = std::string("cannot read ") + kConfig;
    return result;
  }
  WriteFileBytes(home.Path("dosbox.conf"), config);
  Copy(DosFixerPath(), o.dir + "/" + kFixerName);
  Copy(DosRunnerPath(), o.dir + "/" + kRunnerName);
  // On a floppy the magazine's drive is A:, the programs stay on C:.
  const std::string c = o.floppyImage.empty() ? "" : "C:\\";
  const std::string keys = o.typeAhead > 0 ? " T=" + std::to_string(o.typeAhead) : "";
  // With "V=1", redirected and without a floppy, the line is "DOSRUN.COM V=1 O=DUMP.TXT QFIX8.COM
  // > OUT.TXT". The child's tail is joined to its name without a space, so it must bring its own
  // where one is wanted.
  WriteFileBytes(o.dir + "/" + kBatchName,
                 "@echo off\r\n" + c + kRunnerName + " " + o.runnerArgs + keys + " O=" + c +
                     kDumpName + " " + c + kFixerName + o.childTail +
                     (o.redirect ? std::string(" > ") + c + kOutName : "") + "\r\n");
  std::vector<std::string> args = {"dosbox", "-conf", home.Path("dosbox.conf"), "-noconsole",
                                   "-c", "mount c \"" + o.dir + "\""};
  if (o.floppyImage.empty()) {
    args.insert(args.end(), {"-c", "c:"});
  } else {
    args.insert(args.end(), {"-c", "imgmount a \"" + o.floppyImage + "\" -t floppy", "-c", "a:"});
  }
  // DOSBox carries out the -c commands in order. Without "call", DOS would not come back from the
  // batch file to "exit", and DOSBox would stay open until the deadline.
  args.insert(args.end(), {"-c", std::string("call ") + c + kBatchName, "-c", "exit"});

  const std::string logPath = home.Path("dosbox.log");
  const pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own lets the kill below reach whatever DOSBox starts, without hitting
    // the test itself.
    setpgid(0, 0);
    setenv("HOME", home.path.c_str(), 1);
    // SDL's dummy drivers need neither a display nor a sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    // execvp wants writable pointers ending in a null one; they point into the strings of args,
    // which must stay unchanged until the call.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("dosbox", argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
    // from the test process; 127 is the status looked for after the wait.
    _exit(127);
  }
  // Bounded: a run that hangs DOSBox is killed with its whole group.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs, so the loop looks again every 20 ms
  // until it ends or time is up.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // The group may not exist yet if the child has not reached setpgid, so the process is also
      // killed by its own number. The blocking wait after it collects the dead child.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.log = ReadFileBytes(logPath);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) result.log += "\ndosbox could not be started";
  result.out = ReadFileBytes(o.dir + "/" + kOutName);
  const std::string dump = ReadFileBytes(o.dir + "/" + kDumpName);
  result.dos.dumped = ParseDosDump(dump, result);
  result.dos.keysTyped = o.typeAhead;
  if (!result.dos.dumped) result.log += "\ndump: " + dump.substr(0, 400);
  // Removed only after everything has been read. A file that was never made, such as OUT.TXT
  // without redirection, just makes unlink fail, which is ignored.
  for (const char* name : {kFixerName, kRunnerName, kBatchName, kDumpName, kOutName}) {
    unlink((o.dir + "/" + name).c_str());
  }
  return result;
}

namespace {

// DOS's device error for a device fault: a write fault on a write, a flush
// or the close of a written file, a read fault on a read, else a general
// failure (150 + 10, 11, 12).
const char* DeviceErrorOf(const FileFault& fault) {
  const int code = CodeOf(DosRules(), fault.op, fault.file, Error::kDeviceFault);
  return code == 160 ? "A" : code == 161 ? "B" : "C";
}

}  // namespace

const SystemRules& DosRules() { return RulesNamed("Dos"); }

// Gives, for access denied at the first 3Dh call, "F=3D N=1 K=F E=5". The answer is empty when no
// normal call matches, when the operation makes no DOS call, or for an interrupted call; DOSRUN
// then gets no fault to make.
std::string DosRunnerFault(const FileFault& fault) {
  // The fault's call: the first DOS function its operation makes (the
  // DOS row's), among all calls of that function on a file in a normal
  // run's order.
  const NormalCall* call = FindNormalCall(fault.op, fault.file, fault.nth);
  const std::vector<SystemCall> calls =
      call ? SystemCallsOf(DosRules(), *call) : std::vector<SystemCall>{};
  if (calls.empty()) return "";
  const SystemCall& first = calls.front();
  const std::string words = "F=" + first.name + " N=" + std::to_string(first.nth) + " ";
  std::string kind;
  // E depends on K: with K=F it is the error code the call returns (2 not found, 4 no handles, 5
  // access denied), with K=X the critical error's code (0 write-protected, 2 not ready). So E=2
  // stands for two different faults.
  switch (fault.error) {
    case Error::kNotFound: kind = "K=F E=2"; break;
    case Error::kAccessDenied: kind = "K=F E=5"; break;
    case Error::kNoHandles: kind = "K=F E=4"; break;
    case Error::kWriteProtected: kind = "K=X E=0"; break;
    case Error::kNotReady: kind = "K=X E=2"; break;
    case Error::kDeviceFault: kind = std::string("K=X E=") + DeviceErrorOf(fault); break;
    // DOS says a disk is full by a short write: one that moves nothing,
    // which DOSRUN gives without calling DOS (DOS takes a write of 0 bytes
    // as "end the file here").
    case Error::kDiskFull:
    case Error::kMovesNothing: kind = "K=S S=0"; break;
    case Error::kInterrupted: return "";
  }
  return words + kind;
}

PcScreen LeftByTheRunner() {
  PcScreen s;
  std::fill(s.attrs.begin(), s.attrs.end(), uint8_t{0x1E});
  // Column and row count from 1, the cells from 0: on 80 columns, row 12, column 30 is cell 11 *
  // 80 + 29 = 909.
  s.attrs[size_t((kRunnerCursorRow - 1) * s.cols + kRunnerCursorCol - 1)] = 0x9E;
  s.cursorCol = kRunnerCursorCol;
  s.cursorRow = kRunnerCursorRow;
  return s;
}

DosRunOptions DosOptionsFor(const RunRequest& request) {
  DosRunOptions options;
  options.dir = request.dir;
  // Each word gets its space in front, since the batch line joins the tail directly to the child's
  // name.
  for (const std::string& word : request.args) options.childTail += " " + word;
  options.redirect = request.catchStdout;
  if (request.fault) {
    options.runnerArgs = DosRunnerFault(*request.fault);
    options.typeAhead = 3;
  }
  // Appended with a space because the fault's words may already stand there; a request can have
  // both.
  if (request.watch) options.runnerArgs += std::string(" ") + kRunnerScreenSetUp;
  return options;
}

SystemUnderTest DosSystem() {
  SystemUnderTest system;
  system.name = "Dos";
  system.rules = &DosRules();
  system.run = [](const RunRequest& request) {
    RunResult run = RunInDosBox(DosOptionsFor(request));
    if (request.fault) run.faultCame = run.dos.injected;
    if (request.watch) {
      // Nothing drawn: a clear would blank the runner's cell under the
      // cursor in 1Eh and move the cursor; a character would show.
      const testing::AssertionResult same = ScreenMatches(LeftByTheRunner(), run.screen);
      if (!same) run.touched.push_back(std::string("the screen drawn on: ") + same.message());
      if (run.dos.mode != 3) {
        run.touched.push_back("the video mode " + std::to_string(run.dos.mode));
      }
      if (run.dos.opens != 0) {
        run.touched.push_back(std::to_string(run.dos.opens) + " calls that open or create a file");
      }
    }
    return run;
  };
  // DosRunnerFault makes a short write of a full disk whatever the operation, so the limit to
  // writes has to be declared here.
  system.faultWays = [](const FileFault& fault) {
    FaultWays ways;
    if (fault.error == Error::kDiskFull && fault.op != Operation::kWrite) {
      ways.cannot = "DOS says a disk is full only by a write that moves fewer bytes than asked; "
                    "its commit (68h) and its close (3Eh) have no such answer, and DOSRUN makes "
                    "a full disk as such a write";
    }
    return ways;
  };
  // Root opens a file whatever its mode, DOSBox too: an immutable one it
  // cannot open for writing, which DOS sees as access denied (5).
  system.readOnly = ReadOnlyBy::kImmutable;
  system.catchesStdout = true;
  // An empty string means the run passed. Without a dump the other fields say nothing, so that
  // case returns at once; the later findings are collected together.
  system.check = [](const RunResult& run) -> std::string {
    if (!run.dos.dumped) return "no dump from DOSRUN:\n" + run.log;
    std::string wrong;
    if (!run.dos.ran) wrong += "DOS did not load the program\n";
    if (run.dos.exitType != 0) {
      wrong += "not a normal end: " + std::to_string(run.dos.exitType) + "\n";
    }
    const testing::AssertionResult vectors = VectorsPutBack(run);
    if (!vectors) wrong += std::string(vectors.message()) + "\n";
    if (run.dos.noCtrlCHandler) wrong += "the run has no int 23h handler of its own\n";
    // Fail (3): the call fails and the run reports it.
    if (run.dos.criticalAnswer >= 0 && run.dos.criticalAnswer != 3) {
      wrong += "the critical-error handler answered " + std::to_string(run.dos.criticalAnswer) +
               ", not fail\n";
    }
    // Only a break drops the keys typed ahead.
    if (run.dos.keysLeft != run.dos.keysTyped) {
      wrong += std::to_string(run.dos.keysLeft) + " of the " + std::to_string(run.dos.keysTyped) +
               " keys typed ahead left\n";
    }
    return wrong;
  };
  // A run that ends "All Done !" opened its three files, each once.
  system.checkEnd = [](const RunResult& run, const Outcome& outcome) -> std::string {
    // Runs with another last line pass unchecked here, as they may stop before opening all three.
    if (outcome.lastLine != kAllDoneLine || run.dos.opens == 3) return "";
    return std::to_string(run.dos.opens) + " calls that open or create a file, not 3";
  };
  system.lineEnd = "\r\n";
  return system;
}
