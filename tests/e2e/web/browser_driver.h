// The web page in a browser, through driver.mjs: one node process (and one
// browser: Chromium, Firefox or WebKit) for many runs. Each command is a line of JSON; the
// answer, read here, is the screen as the page showed it (its rows' text and
// each cell's colours from a screenshot) in the one dump form of every
// system, with what else the page did.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "screen_dump.h"

struct WebRun {
  bool answered = false;  // the driver came to "end"
  std::string error;      // what the driver could not do
  int exitCode = -1;      // -1: #screen never carried data-exit-code
  std::string report;     // data-report; "" when there was none
  std::string status;     // what the page said to the reader
  int statements = 0;     // "statement-end" events of the last run
  int tones = 0;
  int flashes = 0;
  int copies = 0;              // copies the browser made of what was selected
  int permissionRequests = 0;  // the folder's permission asked for
  std::vector<std::pair<std::string, int>> calls;  // the file calls made, by kind
  ScreenDump screen;  // Shows::kTerminal: each colour as RGB, no palette index
  std::vector<std::string> requests;
  std::vector<std::string> changed;  // names whose bytes the run changed
  std::vector<std::string> created;  // names the run made, or took away
  std::vector<std::pair<std::string, std::string>> downloads;  // name, where saved
  std::vector<std::pair<std::string, size_t>> sample;          // name, size
  std::vector<std::string> faults;  // what the page did that it must not
  std::vector<std::string> steps;   // what the page said after each step of a choice
  std::vector<std::string> layout;  // "NAME focus ID shift X", "NAME fault WHAT"
  std::vector<std::string> installability;  // what Chromium finds missing to install the page
  std::vector<std::string> axe;     // "PHASE ran", "PHASE RULE NODES" for each violation
  std::string said;                 // the whole answer, for a failure's message

  int Calls(const std::string& kind) const;
};

class BrowserDriver {
 public:
  // Serves `pageDir` from 127.0.0.1 and starts the browser: "chromium",
  // "firefox" or "webkit".
  explicit BrowserDriver(const std::string& pageDir, const std::string& engine = "chromium");
  ~BrowserDriver();
  BrowserDriver(const BrowserDriver&) = delete;
  BrowserDriver& operator=(const BrowserDriver&) = delete;

  // "" once the driver is up; otherwise what it said instead.
  const std::string& StartError() const { return startError_; }
  // Where the page is served: http://127.0.0.1:PORT.
  const std::string& Origin() const { return origin_; }

  WebRun Send(const std::string& json);

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  std::string origin_;
  std::string startError_;
};

// A JSON string literal.
std::string Json(const std::string& text);
