/*
 * Drives one DOSBox run from the host side and turns what it leaves into values a test can check.
 * RunInDosBox puts the programs and a generated batch file into the run's directory, starts DOSBox
 * as a child process, waits up to a deadline, then reads the log, the redirected output and the
 * dump. ParseDosDump fills the result's DosDump, and the two assertion functions judge that
 * result. They look at `dumped` first, since the dump's fields mean something only after a
 * complete parse.
 */
#include "dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "magazine_fixture.h"
#include "platform/hosted/cp437.h"
#include "screen_compare.h"

namespace {

constexpr char kFixerName[] = "QFIX8.COM";
constexpr char kRunnerName[] = "DOSRUN.COM";
constexpr char kBatchName[] = "T.BAT";
constexpr char kDumpName[] = "DUMP.TXT";
constexpr char kOutName[] = "OUT.TXT";

// The machine DOSBox emulates, as scripts/dos-figures has it too.
constexpr char kConfig[] = QUORVA8_DOSBOX_CONF;

void Copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The vectors a run may change and must put back: Ctrl-Break, Ctrl-C, the
// critical error, and those DOSRUN watches besides (its own 10h and 21h).
constexpr int kWatchedVectors[] = {0x00, 0x09, 0x10, 0x16, 0x1B, 0x1C, 0x21, 0x23, 0x24};

// Segment in the high word, offset in the low one: 0x00211234 gives "0021:1234", always nine
// characters.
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

// Reads the fields strictly in the order DOSRUN's WriteDump puts them out, so a field added there
// needs its place here too. On false, `d` may already be partly filled.
bool ParseDosDump(const std::string& text, DosDump& d) {
  std::istringstream in(text);
  std::string word;
  int flag = 0, ignored = 0;
  auto expect = [&](const char* name) { return in >> word && word == name; };
  // The second number is AX as the EXEC call left it; it is read only to get past it.
  if (!expect("ran") || !(in >> flag >> ignored)) return false;
  d.ran = flag != 0;
  if (!expect("exit") || !(in >> d.exitCode >> d.exitType)) return false;
  if (!expect("exitcall") || !(in >> flag)) return false;
  d.exitCall = flag != 0;
  if (!expect("injected") || !(in >> flag)) return false;
  d.injected = flag != 0;
  if (!expect("nohandler23") || !(in >> flag)) return false;
  d.noCtrlCHandler = flag != 0;
  if (!expect("end23") || !(in >> d.ctrlCReturn)) return false;
  if (!expect("answer24") || !(in >> d.criticalAnswer)) return false;
  // DOSRUN starts its answer byte at FFh and overwrites it only when the child's int 24h returns,
  // so 255 means no answer.
  if (d.criticalAnswer == 255) d.criticalAnswer = -1;
  if (!expect("bells") || !(in >> d.bells)) return false;
  if (!expect("keys") || !(in >> d.keysLeft)) return false;
  if (!expect("opens") || !(in >> d.opens)) return false;
  // The word that ends this loop is already taken from the stream, which is why "mode" is checked
  // against `word` below and not through expect().
  while (in >> word && word == "vector") {
    std::string number, a, b, c;
    if (!(in >> number >> a >> b >> c)) return false;
    auto far = [](const std::string& v) {
      return static_cast<uint32_t>(std::stoul(v.substr(0, 4), nullptr, 16) << 16 |
                                   std::stoul(v.substr(5, 4), nullptr, 16));
    };
    d.vectors[std::stoi(number, nullptr, 16)] = {far(a), far(b), far(c)};
  }
  std::string mode;
  if (word != "mode" || !(in >> mode)) return false;
  d.mode = std::stoi(mode, nullptr, 16);
  ScreenDump& s = d.screen;
  s.shows = Shows::kBytes;
  if (!expect("size") || !(in >> s.cols >> s.rows)) return false;
  if (!expect("cursor") || !(in >> s.cursorCol >> s.cursorRow)) return false;
  // Each cell is one hex word, attribute high and character low: 1F41 is 'A' (41h) in attribute
  // 1Fh.
  while (in >> word && word != "end") {
    const unsigned word16 = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    DumpCell cell;
    cell.ch = static_cast<uint8_t>(word16 & 0xFF);
    cell.attr = static_cast<uint8_t>(word16 >> 8);
    cell.glyph = Cp437ToUnicode(cell.ch);
    s.cells.push_back(cell);
  }
  // "end" is the last word DOSRUN writes, so a dump cut short fails here.
  if (word != "end") return false;
  // No cells at all is valid for a graphics mode; a text screen must be whole, 2000 cells for 80
  // by 25.
  return s.cells.empty() || s.cells.size() == static_cast<size_t>(s.cols * s.rows);
}

testing::AssertionResult ScreenMatches(const PcScreen& want, const DosRunResult& run) {
  if (!run.dumped) return testing::AssertionFailure() << "no dump from DOSRUN:\n" << run.log;
  return ScreenMatches(want, run.dump.screen);
}

testing::AssertionResult VectorsPutBack(const DosRunResult& run) {
  if (!run.dumped) return testing::AssertionFailure() << "no dump";
  // Without a terminate call DOSRUN writes the middle vector as 0000:0000, which would show up
  // below as a false difference.
  if (!run.dump.exitCall) return testing::AssertionFailure() << "the child never called DOS to end";
  std::ostringstream wrong;
  for (const int number : kWatchedVectors) {
    const auto at = run.dump.vectors.find(number);
    if (at == run.dump.vectors.end()) return testing::AssertionFailure() << "no vector " << number;
    const auto& [before, atExit, after] = at->second;
    if (atExit != before || after != before) {
      // FarHex(0x1B) is "0000:001B", and from position 7 on that leaves the "1B".
      wrong << "int " << FarHex(uint32_t(number)).substr(7) << ": " << FarHex(before) << " before, "
            << FarHex(atExit) << " at the end, " << FarHex(after) << " after; ";
    }
  }
  if (wrong.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong.str();
}

// Blocks until DOSBox ends or is killed. The caller gets a result in either case; the log tells
// why a dump is absent.
DosRunResult RunInDosBox(const DosRunOptions& o) {
  DosRunResult result;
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
  // With a floppy the line reads like "C:\DOSRUN.COM N=2 O=C:\DUMP.TXT C:\QFIX8.COM --help >
  // C:\OUT.TXT". O= must stand before the child's name, as DOSRUN takes everything after that as
  // the child's tail.
  WriteFileBytes(o.dir + "/" + kBatchName,
                 "@echo off\r\n" + c + kRunnerName + " " + o.runnerArgs + " O=" + c + kDumpName +
                     " " + c + kFixerName + o.childTail +
                     (o.redirect ? std::string(" > ") + c + kOutName : "") + "\r\n");
  std::vector<std::string> args = {"dosbox", "-conf", home.Path("dosbox.conf"), "-noconsole",
                                   "-c", "mount c \"" + o.dir + "\""};
  if (o.floppyImage.empty()) {
    args.insert(args.end(), {"-c", "c:"});
  } else {
    args.insert(args.end(), {"-c", "imgmount a \"" + o.floppyImage + "\" -t floppy", "-c", "a:"});
  }
  // "call" brings control back after the batch file, so that "exit" runs and closes DOSBox.
  args.insert(args.end(), {"-c", std::string("call ") + c + kBatchName, "-c", "exit"});

  const std::string logPath = home.Path("dosbox.log");
  const pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own lets the parent kill DOSBox together with whatever it started.
    setpgid(0, 0);
    setenv("HOME", home.path.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("dosbox", argv.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test process; 127 is the status looked for after the wait.
    _exit(127);
  }
  // Bounded: a run that hangs DOSBox is killed with its whole group.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
  int status = 0;
  // Zero means still running; once the child has ended, this call also reaps it and fills
  // `status`.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // Covers a child that has not yet reached its setpgid, when the group does not exist.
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
  result.dumped = ParseDosDump(dump, result.dump);
  if (!result.dumped) result.log += "\ndump: " + dump.substr(0, 400);
  // Removed so that a later run in the same directory cannot take this run's dump or output for
  // its own.
  for (const char* name : {kFixerName, kRunnerName, kBatchName, kDumpName, kOutName}) {
    unlink((o.dir + "/" + name).c_str());
  }
  return result;
}
