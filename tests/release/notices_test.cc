// The notices' step (scripts/lib/release-notices.sh) on made-up library
// facts, without a release: a library an npm package gives, which no
// download holds yet, named with its own version, licence and licence
// file; a package only the build uses left out; a library the facts do not
// name stops the step, saying what to add. The release test checks the
// notices of the Debian libraries the downloads hold.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "magazine_fixture.h"
#include "run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = QUORVA8_SOURCE_DIR;

// The notices' functions, in the tree, on facts of the test's own: what
// they print on standard output and standard error.
CommandOutput Notices(const std::string& script) {
  return RunCommand("cd '" + kSource +
                    "' && bash -c 'set -euo pipefail; shopt -s inherit_errexit;"
                    " source scripts/lib/release.sh; source scripts/lib/release-notices.sh; " +
                    script + "' 2>&1");
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

constexpr char kFacts[] =
    "# made up\n"
    "Library: tiny\n"
    "Npm: tiny\n"
    "Title: tiny, a made-up library of the page\n"
    "Licence: MIT\n"
    "Terms:\n"
    " Licence: the MIT licence, as its LICENSE says.\n"
    " .\n"
    " Nothing else is asked.\n";

constexpr char kLicence[] = "Copyright (c) tiny's authors\n\nPermission is granted.\n";

// A page whose package-lock.json installs PACKAGE for it and a tool only
// its build uses.
void MakePage(const std::string& dir, const std::string& package) {
  Write(dir + "/package-lock.json",
        R"({"name": "page", "lockfileVersion": 3, "packages": {
             "": {"name": "page", "dependencies": {")" + package + R"(": "2.0.1"}},
             "node_modules/)" + package + R"(": {"version": "2.0.1"},
             "node_modules/buildtool": {"version": "1.0.0", "dev": true}}})");
  Write(dir + "/node_modules/" + package + "/package.json",
        R"({"name": ")" + package + R"(", "version": "2.0.1", "license": "MIT"})");
  Write(dir + "/node_modules/" + package + "/LICENSE", kLicence);
}

TEST(Notices, NameAnNpmPackageWithItsOwnVersionLicenceAndLicenceFile) {
  TempDir dir;
  Write(dir.Path("libraries"), kFacts);
  MakePage(dir.Path("page"), "tiny");
  const CommandOutput notice = Notices("read_libraries " + dir.Path("libraries") + "; lines=$(npm_libraries " +
                                dir.Path("page") + "); third_party_notices 9.9.9 quorva8-fix.js LICENSE.txt \"$lines\"");
  ASSERT_EQ(notice.status, 0) << notice.text;
  const std::string& text = notice.text;
  EXPECT_EQ(text.rfind("quorva8-fix 9.9.9: the third-party notices of quorva8-fix.js\n", 0), 0u) << text;
  for (const char* part : {"\n1. tiny, a made-up library of the page\n",
                           "\nIn quorva8-fix.js: the npm package tiny\n",
                           "\nnpm package: tiny 2.0.1 (licence: MIT)\nIts source:\n    npm pack tiny@2.0.1\n",
                           "\nLicence: the MIT licence, as its LICENSE says.\n\nNothing else is asked.\n",
                           "\nThe licence of the npm package tiny@2.0.1 (its LICENSE)\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << text;
  }
  EXPECT_NE(text.find(std::string("=\n") + kLicence), std::string::npos) << "no licence file in:\n" << text;
  EXPECT_EQ(text.find("buildtool"), std::string::npos) << "a package only the build uses:\n" << text;

  const CommandOutput summary = Notices("read_libraries " + dir.Path("libraries") + "; lines=$(npm_libraries " +
                                 dir.Path("page") + "); linked_summary \"$lines\"; built_using \"$lines\"");
  ASSERT_EQ(summary.status, 0) << summary.text;
  EXPECT_EQ(summary.text, "tiny (MIT): npm package tiny@2.0.1\n") << "an npm package is no Debian source";
}

// A library the facts do not name stops the step, saying what to add.
TEST(Notices, StopAtALibraryTheFactsDoNotName) {
  TempDir dir;
  Write(dir.Path("libraries"), kFacts);
  MakePage(dir.Path("page"), "other");
  const CommandOutput npm = Notices("read_libraries " + dir.Path("libraries") + "; npm_libraries " + dir.Path("page"));
  EXPECT_NE(npm.status, 0) << npm.text;
  EXPECT_NE(npm.text.find("no notice is known for the npm package other: add it to packaging/libraries"),
            std::string::npos)
      << npm.text;

  const CommandOutput debian = Notices("read_libraries " + dir.Path("libraries") +
                                "; libraries_of \"$(realpath \"$(g++ -print-file-name=libstdc++.a)\")\"");
  EXPECT_NE(debian.status, 0) << debian.text;
  EXPECT_NE(debian.text.find("which gives the program "), std::string::npos) << debian.text;
  EXPECT_NE(debian.text.find("libstdc++.a: add it to packaging/libraries"), std::string::npos) << debian.text;
}

}  // namespace
