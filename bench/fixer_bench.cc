// Figures for a full run of the fixer on a pseudo-terminal, beside four dd
// calls that make the same copies, and for PatchBlock alone at lengths that
// take one chunk or two. Prints; asserts nothing.
//   fixer-bench PROGRAM PROBE [RUNS]
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The time starts before the fork and ends after the child is reaped and the terminal drained. An
// exit code of -1 means that a signal ended the child.
struct Run {
  double ms = 0;
  long terminalBytes = 0;
  int exitCode = -1;
};

// The seed fixes the content: std::mt19937 gives the same sequence for the same seed, so every
// benchmark run copies the same bytes.
void WriteRandom(const fs::path& path, size_t size, unsigned stream) {
  std::mt19937 gen(stream);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

// The sizes follow the patch table. FIXING.DAT is exactly 21 + 62424 + 44636 + 768 + 27910 =
// 135759 bytes, and the two targets are longer than their last written byte (901423 and 27910), so
// patching never makes them grow and each run finds the same files.
void MakeMagazine(const fs::path& dir) {
  fs::create_directories(dir);
  WriteRandom(dir / "DIR8.DAT", 901500, 1);
  WriteRandom(dir / "QUORVA8.EXE", 30000, 2);
  WriteRandom(dir / "FIXING.DAT", 135759, 3);
}

void MakeProbeFiles(const fs::path& dir) {
  fs::create_directories(dir);
  // A header of 21 bytes, then 65535, the longest block the probe accepts.
  WriteRandom(dir / "source.bin", 21 + 65535, 4);
  WriteRandom(dir / "target.bin", 65535, 5);
}

// For the child after a fork. It leaves through _exit, because exit would flush the copy of the
// parent's stdio buffers and print pending lines twice. The chdir comes first, so a relative
// program path would be looked up from `dir`; main passes absolute ones.
[[noreturn]] void Exec(const fs::path& dir, const std::vector<std::string>& argv) {
  if (chdir(dir.c_str()) != 0) _exit(127);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

using Environment = std::vector<std::pair<const char*, const char*>>;

// What the terminal says of itself is the benchmark's choice, not its
// caller's terminal's: 16 colours unless `env` says otherwise.
void SetTerminalEnvironment(const Environment& env) {
  for (const char* name : {"COLORTERM", "NO_COLOR"}) unsetenv(name);
  if (const char* term = getenv("TERM"); term && std::string(term) == "dumb") unsetenv("TERM");
  // Set last, so that a TERM=dumb asked for by `env` survives the removal above.
  for (const auto& [name, value] : env) setenv(name, value, 1);
}

// On an 80x25 pseudo-terminal; standard output and error to /dev/null. With
// `peakKiB`, the run is traced so that its memory can be read at its exit.
Run RunOnPty(const fs::path& dir, const std::vector<std::string>& argv, long* peakKiB = nullptr,
             const Environment& env = {}) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // Standard input stays the pseudo-terminal. forkpty also made it the controlling terminal, so
    // what the program writes to /dev/tty still arrives at the master and is counted.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    SetTerminalEnvironment(env);
    // Makes the coming exec stop the child with SIGTRAP, which gives the loop below its chance to
    // ask for the exit event.
    if (peakKiB) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    Exec(dir, argv);
  }
  Run run;
  // Without this, drain would block in read whenever the child is alive but silent, and waitpid
  // would not be reached.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  auto drain = [&] {
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) run.terminalBytes += n;
  };
  int status = 0;
  for (;;) {
    drain();
    // An untraced child is polled, so that the terminal keeps being emptied while it runs: a
    // writer facing a full terminal buffer would wait and not exit. A traced child is waited for,
    // since its stops drive the loop.
    const pid_t got = waitpid(pid, &status, peakKiB ? 0 : WNOHANG);
    if (got == 0) {
      // The exit is noticed after the sleep, so a measured time can be too long by something on
      // the order of 0.2 ms.
      usleep(200);
      continue;
    }
    if (WIFSTOPPED(status)) {
      // ptrace puts the event number above the low 16 bits of the status; an ordinary signal stop
      // has 0 there.
      const int event = status >> 16;
      if (event == PTRACE_EVENT_EXIT) {
        // Still whole at its exit: the high-water mark of its own memory.
        std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(proc, line);) {
          // Skips the six characters of "VmHWM:"; strtol passes over the blanks and stops at the
          // unit, so "VmHWM:    1234 kB" gives 1234.
          if (line.starts_with("VmHWM:")) *peakKiB = std::strtol(line.c_str() + 6, nullptr, 10);
        }
      } else if (WSTOPSIG(status) == SIGTRAP && event == 0) {
        // The stop at exec is a plain SIGTRAP without an event. From here on the child also stops
        // just before it exits, while its /proc entry still shows its memory.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
      }
      // SIGTRAP comes from the tracing and would kill the child if passed on; other signals are
      // delivered as they would be without a tracer.
      const int sig = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
      continue;
    }
    break;
  }
  // Fetches what the child wrote between the last drain and its exit; the master must still be
  // open for it.
  drain();
  close(master);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The counterpart of RunOnPty without a terminal. It waits in waitpid instead of polling, so no
// sleep enters the time.
double Plain(const fs::path& dir, const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    Exec(dir, argv);
  }
  int status;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
  double median, low, high;
};

// Sorts its own copy and needs at least one value, which main ensures by running at least once.
// With 25 values the median is the one at index 12; with an even count it is the upper of the
// middle two.
Spread SpreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front(), ms.back()};
}

std::string Show(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "median %7.2f ms  (min %.2f, max %.2f)", s.median, s.low, s.high);
  return text;
}

// System calls by kind, from strace's log of one run.
struct Calls {
  int dataReads = 0, dataWrites = 0, terminalWrites = 0, others = 0;
  std::map<std::string, int> otherNames;
};

// Runs the program under strace, whose -y option prints the path behind each descriptor, as in
// read(3</tmp/x/FIXING.DAT>, ...). Those paths sort the calls into file data, terminal and the
// rest.
Calls CountCalls(const fs::path& dir, const std::vector<std::string>& argv,
                 const std::vector<std::string>& sources, const std::vector<std::string>& targets) {
  const fs::path log = fs::temp_directory_path() / ("fixer-bench-" + std::to_string(getpid()) + ".log");
  std::vector<std::string> traced = {"strace", "-y", "-o", log.string()};
  traced.insert(traced.end(), argv.begin(), argv.end());
  RunOnPty(dir, traced);
  Calls calls;
  std::ifstream in(log);
  auto on = [](const std::string& line, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      // The slash and the closing bracket make the whole file name match, not a part of a longer
      // one.
      if (line.find("/" + n + ">") != std::string::npos) return true;
    }
    return false;
  };
  for (std::string line; std::getline(in, line);) {
    const size_t paren = line.find('(');
    // Lines starting with "+++" or "---" tell of exits and signals, not calls.
    if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) continue;
    const std::string name = line.substr(0, paren);
    if (name == "read" && on(line, sources)) {
      ++calls.dataReads;
    } else if (name == "write" && on(line, targets)) {
      ++calls.dataWrites;
    } else if (name == "write" && line.find("</dev/tty>") != std::string::npos) {
      ++calls.terminalWrites;
    } else {
      ++calls.others;
      ++calls.otherNames[name];
    }
  }
  fs::remove(log);
  return calls;
}

std::string Others(const Calls& c) {
  std::string text;
  for (const auto& [name, n] : c.otherNames) text += " " + name + " " + std::to_string(n) + ",";
  // Drops the comma after the last name.
  if (!text.empty()) text.pop_back();
  return text;
}

std::string Command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The same four copies as the fixer, with dd.
constexpr char kDdScript[] =
    "set -e\n"
    "c='conv=notrunc,fsync iflag=skip_bytes,count_bytes oflag=seek_bytes status=none bs=65536'\n"
    "dd if=FIXING.DAT of=DIR8.DAT skip=21 seek=778849 count=62424 $c\n"
    "dd if=FIXING.DAT of=DIR8.DAT skip=62445 seek=841273 count=44636 $c\n"
    "dd if=FIXING.DAT of=DIR8.DAT skip=107081 seek=900655 count=768 $c\n"
    "dd if=FIXING.DAT of=QUORVA8.EXE skip=107849 seek=0 count=27910 $c\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fixer-bench PROGRAM PROBE [RUNS]\n");
    return 2;
  }
  // Made absolute because the children change directory before they execute it.
  const std::string program = fs::absolute(argv[1]).string();
  const std::string probe = fs::absolute(argv[2]).string();
  // Text that is not a number gives 0 from atoi, and so one run.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 25;
  const fs::path work = fs::temp_directory_path() / ("fixer-bench-" + std::to_string(getpid()));
  const fs::path magazine = work / "magazine";
  MakeMagazine(magazine);
  std::ofstream(magazine / "dd-fix.sh") << kDdScript;

  std::printf("== full run, 80x25 pseudo-terminal, %d runs each\n", runs);
  std::vector<double> fixer, dd;
  Run last;
  // Fixer and dd take turns, so that a change in the machine's load during the benchmark falls on
  // both series.
  for (int i = 0; i < runs; ++i) {
    last = RunOnPty(magazine, {program});
    fixer.push_back(last.ms);
    dd.push_back(Plain(magazine, {"sh", "dd-fix.sh"}));
  }
  const Spread f = SpreadOf(fixer), d = SpreadOf(dd);
  std::printf("wall time, fixer        %s  exit %d\n", Show(f).c_str(), last.exitCode);
  std::printf("wall time, 4 x dd       %s\n", Show(d).c_str());
  std::printf("ratio fixer / dd        %.2f\n", f.median / d.median);
  const Calls c = CountCalls(magazine, {program}, {"FIXING.DAT"}, {"DIR8.DAT", "QUORVA8.EXE"});
  std::printf("file data reads         %d   (aim: 4)\n", c.dataReads);
  std::printf("file data writes        %d   (aim: 4)\n", c.dataWrites);
  std::printf("terminal writes         %d   (aim: at most 89, one per write statement)\n", c.terminalWrites);
  std::printf("other system calls      %d  :%s\n", c.others, Others(c).c_str());
  std::printf("bytes to the terminal   %ld   (aim: at most 1500)\n", last.terminalBytes);
  const struct {
    const char* label;
    Environment env;
  } styles[] = {
      {"24-bit, COLORTERM=truecolor", {{"COLORTERM", "truecolor"}}},
      {"NO_COLOR=1", {{"NO_COLOR", "1"}}},
      {"TERM=dumb", {{"TERM", "dumb"}}},
  };
  for (const auto& style : styles) {
    const Run styled = RunOnPty(magazine, {program}, nullptr, style.env);
    std::printf("  %-28s %ld  exit %d\n", style.label, styled.terminalBytes, styled.exitCode);
  }
  long peak = 0;
  // A run of its own, so that the tracing stops do not slow the timed ones.
  RunOnPty(magazine, {program}, &peak);
  std::printf("peak resident memory    %ld KiB   (aim: at most 4096)\n", peak);
  std::printf("binary size             %ju bytes\n", static_cast<uintmax_t>(fs::file_size(program)));
  std::printf("dynamic dependencies\n%s", Command("ldd '" + program + "' 2>&1 | sed 's/^/    /'").c_str());

  std::printf("\n== PatchBlock alone, %d runs each\n", runs);
  std::printf("%8s  %-40s %6s %6s %6s %8s\n", "length", "wall time", "reads", "writes", "other", "peak KiB");
  const fs::path probeDir = work / "probe";
  MakeProbeFiles(probeDir);
  // 63001 bytes fill one chunk exactly; 63002 leaves a second chunk of 1 byte, and 65535 one of
  // 2534.
  for (const char* length : {"1", "63001", "63002", "65535"}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) ms.push_back(Plain(probeDir, {probe, length}));
    const Calls pc = CountCalls(probeDir, {probe, length}, {"source.bin"}, {"target.bin"});
    long probePeak = 0;
    RunOnPty(probeDir, {probe, length}, &probePeak);
    std::printf("%8s  %-40s %6d %6d %6d %8ld\n", length, Show(SpreadOf(ms)).c_str(), pc.dataReads,
                pc.dataWrites, pc.others, probePeak);
  }
  fs::remove_all(work);
  return 0;
}
