// The in-process adapter: the run itself (RunFixer, as main makes it) in
// this process, over the scripted file system and doubles of the console's
// backend and of the process. The screen is the console's own model; the
// report is caught as standard output; the exit is a C++ exception the
// adapter catches. A request's fault goes to the scripted file system.
#pragma once

#include <cstdint>
#include <string>

#include "expected_screen.h"
#include "run_result.h"
#include "scripted_files.h"
#include "system_tests.h"

struct InProcessOptions {
  ConsoleStart console;  // the screen's size and the attribute under the cursor
  int breakAt = 0;       // Ctrl-C noted by the end of write statement n; 0 for none
  // Set up the scripted file system after it is loaded from the directory.
  std::function<void(ScriptedFiles&)> script;
};

// The request in its directory under the rules of `rules`' system: the directory is
// loaded into a scripted file system, the run made, what it changed written
// back. `files`, if given, is left as the run left it; with no directory in
// the request, the run is made on `files` as they stand. The request's words
// are asked of the command line first, as main asks them; watched, every
// file call and statement drawn is what the run touched.
RunResult RunInProcess(const SystemRules& rules, const RunRequest& request,
                       const InProcessOptions& options = {}, ScriptedFiles* files = nullptr);

// The request's words asked of the command line, and what the program
// answered on standard output, as main would: {Request, output}.
std::string AnswerInProcess(const std::vector<std::string>& words, int* request);

SystemUnderTest InProcessSystem(const SystemRules& rules);
