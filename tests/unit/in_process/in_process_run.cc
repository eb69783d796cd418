/*
 * Makes a whole run inside the test process by defining the console backend and process functions
 * that the program calls. RunInProcess loads the scripted files, resets the shared state below,
 * and drives the same steps as main until ProcessExit throws. The backend functions meanwhile
 * count statements and bells and catch the output, from which the result is built. That state is
 * global, so runs must follow one another, never overlap.
 */
#include "in_process_run.h"

#include <stdexcept>

#include "core/console.h"
#include "core/io_status.h"
#include "core/run_end.h"
#include "core/seams/console_backend.h"
#include "core/seams/process.h"
#include "fixer/command_line.h"
#include "fixer/run_fixer.h"

namespace {

// How the process ended: thrown by ProcessExit, caught by the adapter.
struct ProcessEnded {
  uint8_t code;
};

InProcessOptions Options;
std::string Output;
int Presents = 0;
int Bells = 0;

}  // namespace

// --- the console's backend: a screen nobody sees, Ctrl-C at a statement ----

void BackendStart(TextScreen& screen) {
  screen.Reset(Options.console.cols, Options.console.rows, Options.console.attr);
}

void BackendPresent(TextScreen& screen) {
  ++Presents;
  Bells += static_cast<int>(screen.TakeEvents().bells);
}

// Equality keeps the break pending only from statement n until the next one is drawn: with breakAt
// 3, while Presents is 3. The test for above 0 stops a poll before the first statement from
// matching when no break is wanted.
bool BackendTakeBreak() { return Options.breakAt > 0 && Presents == Options.breakAt; }

void BackendDiscardTypeAhead() {}

void BackendEnd(TextScreen& screen) { Bells += static_cast<int>(screen.TakeEvents().bells); }

// --- the process: standard output caught, the exit thrown -----------------

void ProcessStart() {}

CommandLine ProcessCommandLine(int argc, char** argv) {
  // Drops the program's name: argc 3 leaves two words. An argc of 0 gives an empty command line
  // rather than a count of -1.
  return argc < 1 ? CommandLine{} : CommandLine{argc - 1, argv + 1};
}

void WriteStandardOutput(const char* text, uint16_t length) { Output.append(text, length); }

const Text kStandardLineEnd = "\n";

// Throwing means the caller never regains control, as with a real exit, while the test process
// lives on.
void ProcessExit(uint8_t code) { throw ProcessEnded{code}; }

// ---------------------------------------------------------------------------

RunResult RunInProcess(const SystemRules& rules, const RunRequest& request,
                       const InProcessOptions& options, ScriptedFiles* files) {
  ScriptedFiles own;
  ScriptedFiles& fs = files ? *files : own;
  fs.rules = &rules;
  // Without a directory the files given are the run's, as they stand.
  if (!request.dir.empty()) fs.LoadFrom(request.dir);
  if (request.fault) fs.faults.push_back(*request.fault);
  // Runs after the loading and the request's fault, so a script can measure the loaded files, for
  // instance to set the room left on the disk.
  if (options.script) options.script(fs);
  UseScriptedFiles(&fs);
  Options = options;
  Output.clear();
  Presents = 0;
  Bells = 0;
  TakeIoStatus();  // what a run before this one left

  RunResult result;
  // Holds pointers into request.args, whose strings must stay unchanged while the command line is
  // in use.
  std::vector<const char*> words;
  for (const std::string& w : request.args) words.push_back(w.c_str());
  try {
    // As main makes it: the words asked of the command line first.
    const Request asked = RequestOf(CommandLine{static_cast<int>(words.size()), words.data()});
    if (asked != Request::kRun) {
      AnswerRequest(asked);
      // Leaves the try block by the exception; without it an answered request would fall through
      // into a full run.
      EndRun(0);
    }
    ConsoleStart();
    RunFixer();
    EndRun(0);
  } catch (const ProcessEnded& end) {
    result.exitCode = end.code;
  }
  // Gathered before EndOfRun and SaveTo, so the list stops at the run's exit.
  if (request.watch) {
    for (const MemoryCall& call : fs.calls) {
      result.touched.push_back(std::string(OperationName(call.op)) + " " + call.file);
    }
    if (Presents > 0) result.touched.push_back(std::to_string(Presents) + " statements drawn");
  }
  fs.EndOfRun();
  // The file system may be the local one, which dies on return, so the global pointer to it is
  // cleared first.
  UseScriptedFiles(nullptr);
  if (!request.dir.empty()) fs.SaveTo(request.dir);
  result.out = Output;
  result.bells = Bells;
  result.screen = BytesDumpOf(ConsoleScreen());
  return result;
}

// Asks only the command line: no files are loaded and no console is started. There is no catch
// here, so this relies on AnswerRequest returning instead of exiting.
std::string AnswerInProcess(const std::vector<std::string>& words, int* request) {
  std::vector<const char*> line;
  for (const std::string& w : words) line.push_back(w.c_str());
  const Request asked = RequestOf(CommandLine{static_cast<int>(line.size()), line.data()});
  *request = static_cast<int>(asked);
  Output.clear();
  AnswerRequest(asked);
  return Output;
}

// The run keeps a reference to the rules, and the system a pointer, so they must outlive the
// returned object.
SystemUnderTest InProcessSystem(const SystemRules& rules) {
  SystemUnderTest s;
  s.name = "InMemory" + rules.name;
  s.rules = &rules;
  s.run = [&rules](const RunRequest& request) {
    ScriptedFiles files;
    RunResult run = RunInProcess(rules, request, {}, &files);
    // The fault was made: its call came.
    if (const std::optional<FileFault>& fault = request.fault) {
      // Counts the calls with the fault's operation and file; a fault on the 2nd read of a file
      // came only if at least two such reads were made.
      int made = 0;
      for (const MemoryCall& c : files.calls) made += c.op == fault->op && c.file == fault->file;
      run.faultCame = made >= fault->nth;
    }
    return run;
  };
  s.faultWays = [](const FileFault& fault) {
    FaultWays ways;
    if (fault.error == Error::kInterrupted) {
      ways.cannot =
          "the scripted file system stands below POSIX's backend, whose RetryInterrupted "
          "(retry_posix.h) makes a call cut short by a signal again: the in-process run links "
          "no system's backend, so the shared file services never see such a call";
    }
    return ways;
  };
  s.catchesStdout = true;  // the report is caught, never drawn
  return s;
}
