// The Windows build under wine: one wine prefix for a test program, the
// programs run on a pseudo-terminal through console-probe.exe, and the
// console buffer it prints read back against the PC screen.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "pty_session.h"

inline const std::string kFixExe = QUORVA8_WINDOWS_FIX;
inline const std::string kProbeExe = QUORVA8_WINDOWS_PROBE;

std::string WindowsPath(const std::string& unixPath);

// One wine prefix for the whole test program, its server kept up between
// runs. A machine where wine does not start fails here, loudly.
class Wine : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string prefix_;
};

// The console's cells against the PC screen: the glyph, and the attribute
// byte itself, which the Windows console keeps as the PC did.
testing::AssertionResult ConsoleMatches(PcScreen want, const std::string& probeOutput);

// The fixer in `dir` under the probe, on a pseudo-terminal.
RunOptions UnderWine(const TempDir& dir, bool sendCtrlC = false, const std::string& startAttr = "");
