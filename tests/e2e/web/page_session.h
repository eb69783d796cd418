// The web adapter: a run of the page in a browser (browser_driver.h) from
// the one request, the one file fault made by the page's hooks
// (test_page.js) at the browser's call that the file operation makes, and
// the shared tables' web. The magazine's directory goes into the
// origin-private file system, the page runs on it as on a folder the reader
// picked, and its files come back byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_driver.h"
#include "file_faults.h"
#include "outcomes.h"
#include "run_result.h"
#include "system_tests.h"

// The suite's one Chromium, for every test of the process (ctest runs each
// group of tests in a process of its own, side by side). A machine where it
// does not start fails every test, loudly.
BrowserDriver& Chromium();

// One call the page makes of the browser's file system for the program, and
// its n-th time in a run: "getFileHandle", "queryPermission", "getFile",
// "createWritable", "write", "close".
using BrowserCall = SystemCall;

// The web's row (system_rules.h).
const SystemRules& WebRules();

// The browser's calls a file operation of a normal run makes, in order, as
// the web's row says: an open gets the handle and asks whether the page may
// write; a size or a read gets the file; a target's first write makes its
// writer, then each writes; the close of a target closes its writer. None
// for a call the web does not make.
std::vector<BrowserCall> BrowserCallsOf(const NormalCall& call);

// A fault as the page's hooks make it: the browser call fails with a
// DOMException of that name, or (cut >= 0) gets FIXING.DAT ending at that
// byte.
struct PageFault {
  BrowserCall call;
  std::string error;
  int64_t cut = -1;
};
std::string Describe(const PageFault& fault);
// The way's name in a test's: "getFile3NotReadableError", "getFile2Nothing".
std::string PageFaultName(const PageFault& fault);

// Every way the hooks make a fault of the vocabulary: at each browser call of
// its operation, with each DOMException name the page takes for its error; a
// read that moves nothing sees FIXING.DAT end where the read starts. None
// where the web cannot give it (CanFail). The web's ways in the shared table
// of faults (SystemUnderTest::faultWays), RunRequest::faultWay choosing one.
std::vector<PageFault> PageFaultsOf(const FileFault& fault);

// The break keys, and keys with Ctrl that are none: Ctrl-Alt-C, and AltGr+C
// as Windows gives it (Ctrl and Alt held, the character the layout makes).
enum class BreakKey { kCtrlC, kCtrlBreak, kCtrlAltC, kAltGrC };

// A run of the page: the one request, and what only a page can be asked for.
struct PageRun {
  RunRequest request = {};
  // How the hooks make the request's fault; its first way when unset. Set
  // with no fault in the request for one the vocabulary has no words for.
  std::optional<PageFault> fault = {};
  // A key event with Ctrl (`key`) at the end of write statement n, before
  // the page takes in the next events.
  int breakAtStatement = 0;
  BreakKey key = BreakKey::kCtrlC;  // for each break of the run
  // The browser call waits until the key is pressed for real.
  std::optional<BrowserCall> holdForKey = {};
  // Each statement made this slow, and the key pressed for real at the
  // page's first turn of the event loop after statement
  // `pressAfterStatement`, which waits for it.
  int slowStatementsMs = 0;
  int pressAfterStatement = 0;
  // "Run again" pressed this often after the run, on the same directory.
  int again = 0;
  // The folder's right to write not given until the page asks for it, and
  // taken back before each "Run again".
  bool askPermission = false;
  bool revokeBeforeAgain = false;
  // Each key pressed also asks the browser to copy, the screen's text
  // selected.
  bool copyKeys = false;
};

// The run in the page, its files back in the request's directory.
RunResult RunPage(BrowserDriver& browser, const PageRun& run);

// What every answer must show: the driver's answer, nothing the page must
// not do, no request to another origin than `origin`, no file made or
// taken away.
testing::AssertionResult Clean(const RunResult& run, const std::string& origin);

// How the page says a run ended that must end as `outcome`: data-report
// exactly with a report, the screen flashing with the bell, the statements
// drawn, and the words for it.
std::string PageEndFaults(const RunResult& run, const Outcome& outcome);

// The shared tables' web: the page in Chromium, on the origin-private
// directory a picked folder stands for.
SystemUnderTest WebSystem();
