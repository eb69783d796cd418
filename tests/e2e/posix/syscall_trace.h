// The system calls a run of the program makes on its files and its terminal,
// read from strace's log.
#pragma once

#include <string>
#include <vector>

struct Syscall {
  std::string name;  // "openat", "read", ...
  std::string file;  // base name: "DIR8.DAT", ..., or "/dev/tty"
  std::string line;  // the whole log line
};

// Runs the program in `dir` under strace, tracing only calls on the three
// magazine files and the terminal.
std::vector<Syscall> TraceRun(const std::string& dir);
