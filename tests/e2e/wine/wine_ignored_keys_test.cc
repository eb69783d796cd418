// The keys the "Press any key" wait must not take for a key: a modifier or
// a lock key pressed alone, as a reader does who reaches for Shift, toggles
// Caps Lock or Num Lock, or brushes the Windows key. In a console window of
// the fixer's own on an X display of this test program's own (Xvfb), as
// the Windows habits are tested: each key leaves the window waiting, then a
// letter closes it with the run's own code.
#include <unistd.h>

#include <gtest/gtest.h>

#include "magazine_fixture.h"
#include "pty_session.h"
#include "wine_session.h"

namespace {

const auto* const kWine = testing::AddGlobalTestEnvironment(new Wine(Display::kVirtual));

const std::string kPrompt = "Press any key to close this window.";

// console-probe's names, each pressed and released alone.
const std::vector<std::string> kIgnoredKeys = {
    "shift", "right-shift", "ctrl",      "right-ctrl", "alt",        "right-alt",
    "win",   "right-win",   "caps-lock", "num-lock",   "scroll-lock"};

bool Said(const std::string& probeOutput, const std::string& line) {
  return probeOutput.find("\n" + line + "\n") != std::string::npos;
}

TEST(OwnConsoleWait, ModifiersAndLockKeysAloneLeaveItWaiting) {
  TempDir dir;
  Magazine().WriteTo(dir);
  unlink(dir.Path(kPatch).c_str());  // a report and exit code 2: an end with another code shows
  std::string keys;
  for (const std::string& key : kIgnoredKeys) keys += key + ",";
  RunOptions options;
  options.dir = dir.path;
  options.wrapper = {"wine", kProbeExe, "--own-console", kPrompt, "--limit", "20", "--press",
                     keys + "x"};
  options.program = WindowsPath(kFixExe);
  const RunResult run = RunWine(options);
  ASSERT_FALSE(run.timedOut);
  // Without a window on the screen the wait would prove nothing.
  ASSERT_TRUE(Said(run.err, "window 1 visible 1")) << "has wine no display?\n" << run.err;
  EXPECT_TRUE(Said(run.err, "prompt 1"));
  EXPECT_TRUE(Said(run.err, "waiting 1"));
  for (const std::string& key : kIgnoredKeys) {
    EXPECT_TRUE(Said(run.err, "after " + key + " running 1")) << key << " ended the wait";
  }
  EXPECT_TRUE(Said(run.err, "after x running 0")) << "the letter did not end it";
  EXPECT_TRUE(Said(run.err, "exit 2"));
  EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
