// The released ARM programs, run under qemu-user on a pseudo-terminal: the
// same outcomes, screens, files and exit codes as the native program, the
// same tables with qemu-user before the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "expected_screen.h"
#include "magazine_fixture.h"
#include "outcomes.h"
#include "pty_session.h"
#include "run_texts.h"
#include "screen_compare.h"
#include "system_tests.h"

namespace {

struct Target {
  const char* name;
  const char* emulator;
  const char* program;  // as scripts/release ships it
};

const Target kTargets[] = {
    {"Aarch64", "qemu-aarch64", QUORVA8_AARCH64_FIX},
    {"Armhf", "qemu-arm", QUORVA8_ARMHF_FIX},
};

// The runs as an unprivileged user need a copy they can reach; one
// directory for both programs, removed at exit.
std::string CopyForAll(const Target& target) {
  static const std::string dir = [] {
    char path[] = "/tmp/quorva8-qemu-XXXXXX";
    if (!mkdtemp(path)) throw std::runtime_error("mkdtemp");
    chmod(path, 0755);
    static const std::string made = path;
    std::atexit([] { std::filesystem::remove_all(made); });
    return made;
  }();
  const std::string copy = dir + "/" + target.name;
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(target.program, copy);
    chmod(copy.c_str(), 0755);
  }
  return copy;
}


// The shared tables on each program: every outcome, a second run, standard
// output caught (the report goes to it and the screen to the terminal on
// these systems as well).
SystemUnderTest UnderQemu(const Target& target) {
  SystemUnderTest system = TerminalSystem(target.name);
  // The runs as an unprivileged user need a copy they can reach.
  system.run = [target](const RunRequest& request) {
    RunOptions options;
    options.wrapper = {target.emulator};
    options.program = request.asNobody ? CopyForAll(target) : target.program;
    return RunOnTerminal(request, options);
  };
  return system;
}

std::vector<SystemUnderTest> Systems() {
  std::vector<SystemUnderTest> all;
  for (const Target& t : kTargets) all.push_back(UnderQemu(t));
  return all;
}

INSTANTIATE_TEST_SUITE_P(Qemu, SystemOutcome,
                         testing::Combine(testing::ValuesIn(Systems()), testing::ValuesIn(AllOutcomes())),
                         SystemOutcomeName);
INSTANTIATE_TEST_SUITE_P(Qemu, SystemRun, testing::ValuesIn(Systems()), SystemTestName);

// Files longer than 2 GiB open, and their size reads, on the 32-bit system
// too: file positions are 64-bit on every Linux. (Sparse: no disk is used.)
TEST(Qemu, FilesLongerThanTwoGibibytes) {
  constexpr off_t kLong = off_t{3} << 30;
  for (const Target& target : kTargets) {
    TempDir dir;
    Magazine before;
    before.WriteTo(dir);
    for (const char* name : {kInfo, kPatch}) {
      ASSERT_EQ(truncate(dir.Path(name).c_str(), kLong), 0) << name;
    }
    RunOptions options;
    options.dir = dir.path;
    options.wrapper = {target.emulator};
    options.program = target.program;
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 0) << target.name;
    EXPECT_TRUE(ScreenMatches(RunScreen(), run.screen)) << target.name;
    for (const TableRow& row : kTable) {
      const int fd = open(dir.Path(row.target).c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      std::string got(row.length, '\0');
      EXPECT_EQ(pread(fd, got.data(), row.length, row.position), static_cast<ssize_t>(row.length));
      close(fd);
      EXPECT_TRUE(got == before.patch.substr(row.source, row.length))
          << target.name << ": " << row.target << " at " << row.position;
    }
  }
}

}  // namespace
