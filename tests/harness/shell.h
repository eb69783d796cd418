// The shell, for the tools a test drives as a user would (chattr, mkfs.fat,
// mcopy, wine's own).
#pragma once

#include <string>

#include "magazine_fixture.h"

// Runs `command` with sh -c: its exit code, -1 if it did not exit.
int Shell(const std::string& command);

// A name in `dir` made immutable (chattr +i) while the object lives, when
// the tests run as root: root opens a read-only file for writing all the
// same, an immutable one not (under wine or DOSBox as well, where the program
// then sees access denied). Nothing for a null name or another user. Made
// writable again before the directory goes.
struct Immutable {
  Immutable(const TempDir& dir, const char* name);
  ~Immutable();
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  std::string path;
  bool ok = false;  // chattr +i worked
};
