// The web page in a browser, through driver.mjs: one node process (and one
// browser: Chromium, Firefox or WebKit) for many runs. Each command is a
// line of JSON; the answer, read here into the one result, is the screen as
// the page showed it (its rows' text and each cell's colours from a
// screenshot) in the one dump form of every system, the exit code, the
// bell's tones, and what else the page did in the result's `web`.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "run_result.h"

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

  // The command's answer; `web.answered` false, and `web.error` why, when
  // the driver gave none.
  RunResult Send(const std::string& json);

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  std::string origin_;
  std::string startError_;
};

// A JSON string literal.
std::string Json(const std::string& text);
