/*
 * Runs a shell command through popen, reading its output to the end before pclose collects the
 * exit status.
 */
#include "run_command.h"

#include <sys/wait.h>

#include <cstdio>

CommandOutput RunCommand(const std::string& command) {
  CommandOutput out;
  // If popen fails, the defaults are returned: status -1 and empty text.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.text.append(buf, n);
    const int status = pclose(p);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}
