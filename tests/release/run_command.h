// A command of the shell, with what it printed, for the release's tests.
#pragma once

#include <string>

struct CommandOutput {
  int status = -1;   // the exit code, -1 if it did not exit
  std::string text;  // standard output
};

// sh -c COMMAND, its standard output kept.
CommandOutput RunCommand(const std::string& command);
