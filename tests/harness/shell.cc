/*
 * Runs shell commands and holds a file immutable for an object's lifetime.
 */
#include "shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Immutable::Immutable(const TempDir& dir, const char* name) : path(name ? dir.Path(name) : "") {
  // `ok` stays false unless chattr succeeded, so the destructor undoes only what was done here.
  if (!path.empty() && geteuid() == 0) ok = Shell("chattr +i '" + path + "'") == 0;
}

Immutable::~Immutable() {
  if (ok) Shell("chattr -i '" + path + "'");
}
