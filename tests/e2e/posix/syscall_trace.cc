/*
 * Turns one traced run into a list of calls in log order, so that an index into the list tells
 * which call came first. TraceRun keeps strace's log in a temporary directory of its own, apart
 * from the one the program works in, and Parse keeps the lines it can tie to a file.
 */
#include "syscall_trace.h"

#include <fstream>
#include <stdexcept>

#include "magazine_fixture.h"
#include "pty_session.h"
#include "strace_command.h"

namespace {

constexpr char kTerminal[] = "/dev/tty";

std::string BaseName(const std::string& path) {
  // The terminal keeps its full path, the form callers compare with; "/x/FIXING.DAT" becomes
  // "FIXING.DAT".
  if (path == kTerminal) return path;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// With -y every descriptor is followed by its path: "read(3</x/FIXING.DAT>, ...".
// An open names its file as the first quoted argument.
bool Parse(const std::string& line, Syscall& call) {
  const size_t paren = line.find('(');
  // Lines in "+++" and "---" are strace's notes on exits and signals, not calls.
  if (paren == std::string::npos || line.starts_with("+++") || line.starts_with("---")) return false;
  call.name = line.substr(0, paren);
  call.line = line;
  if (call.name == "openat") {
    const size_t open = line.find('"', paren);
    const size_t close = line.find('"', open + 1);
    call.file = BaseName(line.substr(open + 1, close - open - 1));
  } else {
    const size_t open = line.find('<', paren);
    const size_t close = line.find('>', open);
    // A call that shows no descriptor path cannot be tied to a file and is dropped.
    if (open == std::string::npos || close == std::string::npos) return false;
    call.file = BaseName(line.substr(open + 1, close - open - 1));
  }
  return true;
}

}  // namespace

std::vector<Syscall> TraceRun(const std::string& dir) {
  TempDir logDir;
  const std::string log = logDir.Path("strace.log");
  RunOptions options;
  options.dir = dir;
  options.wrapper = StraceCommand({.paths = {kPatch, kInfo, kProgram, kTerminal},
                                   .log = log,
                                   .descriptorPaths = true,
                                   .stringLimit = 64});
  const RunResult run = RunProgram(options);
  // A failed run may have stopped early, and its list would lack calls without showing it.
  if (run.exitCode != 0) throw std::runtime_error("traced run failed: " + run.err);
  std::ifstream in(log);
  std::vector<Syscall> calls;
  for (std::string line; std::getline(in, line);) {
    Syscall call;
    if (Parse(line, call)) calls.push_back(call);
  }
  return calls;
}
