// The one list of the systems the release ships: CMakePresets.json's
// release presets, each with its download's data (what scripts/release
// builds and packs). Whatever else names the systems is held to it here,
// without a release: the presets' builds, the README's Download table, the
// release test's own tables (downloads.h) and docs/design.md's builds. A system added to one of
// them and not the others fails here, naming where it is missing.
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_table.h"
#include "downloads.h"
#include "magazine_fixture.h"
#include "run_command.h"

namespace {

const std::string kSource = QUORVA8_SOURCE_DIR;
const std::string kVersion = QUORVA8_VERSION;
constexpr char kName[] = "quorva8-fix";

std::string InSource(const std::string& command, int* status = nullptr) {
  const CommandOutput out = RunCommand("cd '" + kSource + "' && " + command);
  if (status) *status = out.status;
  return out.text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A download as scripts/lib/downloads.cmake reads it from the presets.
struct Download {
  std::string preset, system, pack, debianArchitecture;
};

std::vector<Download> Downloads() {
  int status = -1;
  const std::string text = InSource("cmake -P scripts/lib/downloads.cmake 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  std::vector<Download> downloads;
  for (const std::string& line : Lines(text)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    fields.resize(13);
    // preset|system|pack|program|files|links|strip|texts|readme|debianArchitecture|...
    downloads.push_back({fields[0], fields[1], fields[2], fields[9]});
  }
  EXPECT_FALSE(downloads.empty()) << "no release preset describes a download";
  return downloads;
}

// The names of the presets of one kind, as cmake lists them.
std::set<std::string> Presets(const std::string& kind) {
  int status = -1;
  const std::string text = InSource("cmake --list-presets=" + kind + " 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  std::set<std::string> names;
  for (const std::string& line : Lines(text)) {
    const size_t open = line.find("  \"");
    if (open != 0) continue;
    names.insert(line.substr(3, line.find('"', 3) - 3));
  }
  return names;
}

// The files a download gives dist/.
std::vector<std::string> FilesOf(const Download& d) {
  const std::string base = std::string(kName) + "-" + kVersion + "-" + d.system;
  if (d.pack == "linux") return {base + ".tar.gz", std::string(kName) + "_" + kVersion + "_" + d.debianArchitecture + ".deb"};
  return {base + ".zip"};
}

// Every release preset is a download, and every download is built by a
// build preset of its name.
TEST(Systems, EveryReleasePresetIsADownloadWithItsBuild) {
  std::set<std::string> release, described;
  for (const std::string& name : Presets("configure")) {
    if (name.rfind("release-", 0) == 0) release.insert(name);
  }
  const std::set<std::string> builds = Presets("build");
  for (const Download& d : Downloads()) {
    described.insert(d.preset);
    EXPECT_TRUE(builds.count(d.preset)) << "CMakePresets.json: no build preset " << d.preset;
    EXPECT_TRUE(d.pack == "linux" || d.pack == "zip") << d.preset << ": no way to pack \"" << d.pack << "\"";
    if (d.pack == "linux") {
      EXPECT_FALSE(d.debianArchitecture.empty()) << d.preset << ": a .deb with no architecture";
    }
  }
  EXPECT_EQ(release, described) << "release presets without a download's data, or the reverse";
}

// The release test expects each download the presets describe, and only
// those, each packed as it expects.
TEST(Systems, ReleaseTestExpectsEveryDownload) {
  std::map<std::string, std::string> presets, test;
  for (const Download& d : Downloads()) presets[d.system] = d.pack == "linux" ? "linux " + d.debianArchitecture : d.pack;
  for (const Linux& l : kLinux) test[std::string("linux-") + l.arch] = std::string("linux ") + l.debArch;
  for (const Zip& z : kZips) test[z.system] = "zip";
  test[kWebSystem] = "zip";
  EXPECT_EQ(presets, test) << "CMakePresets.json's downloads (left) and tests/release/downloads.h's (right)";
}

// The README's Download table has a row for each download's files, and
// for nothing else but the source, BUILDINFO and SHA256SUMS.
TEST(Systems, ReadmeTableNamesEveryDownload) {
  std::set<std::string> table, presets = {std::string(kName) + "-" + kVersion + "-source.tar.gz", "BUILDINFO",
                                          "SHA256SUMS"};
  for (const ReadmeDownload& row : ReadmeDownloads(ReadFileBytes(kSource + "/README.md"))) table.insert(row.file);
  for (const Download& d : Downloads()) {
    for (const std::string& file : FilesOf(d)) presets.insert(file);
  }
  EXPECT_EQ(table, presets) << "the README's Download table (left) and CMakePresets.json's downloads (right)";
}

// docs/design.md's part on the builds names every preset but the
// release's, which it names as a kind.
TEST(Systems, DesignNamesEveryBuild) {
  const std::string design = ReadFileBytes(kSource + "/docs/design.md");
  const size_t from = design.find("\n## Builds and systems\n");
  ASSERT_NE(from, std::string::npos) << "docs/design.md has no part on the builds and systems";
  const std::string part = design.substr(from, design.find("\n## ", from + 1) - from);
  for (const std::string& name : Presets("configure")) {
    if (name.rfind("release-", 0) == 0) continue;
    EXPECT_NE(part.find("`" + name + "`"), std::string::npos) << "docs/design.md does not name the preset " << name;
  }
}

// The table reader itself, on a made-up table: the one check that it does
// not pass a table it cannot read.
TEST(Systems, ReadmeDownloadTableIsReadAsWritten) {
  const std::vector<ReadmeDownload> rows = ReadmeDownloads(
      "# x\n\n## Download\n\n| File | For | What it holds |\n|---|---|---|\n"
      "| `p-{a,b}.tar.gz` | both | `p-{a,b}/` with `prog` (the program), `README`; `/abs` |\n"
      "| `SUMS` | all | the sums of `p-a.tar.gz` |\n\n## Next\n\n| `q.zip` | - | `x` |\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].file, "p-a.tar.gz");
  EXPECT_EQ(rows[0].holds, (std::set<std::string>{"p-a/prog", "p-a/README", "/abs"}));
  EXPECT_EQ(rows[1].file, "p-b.tar.gz");
  EXPECT_EQ(rows[1].holds, (std::set<std::string>{"p-b/prog", "p-b/README", "/abs"}));
  EXPECT_EQ(rows[2].file, "SUMS");
}

// The presets' reader refuses what the release could not pack as meant: a
// field it does not know (a typing error), a download without a field it
// needs.
TEST(Systems, DownloadsReaderRefusesWhatItCannotPack) {
  const struct {
    const char* data;
    const char* error;
  } cases[] = {
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r", "strp": true})",
       "no download field \"strp\""},
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt"})", "has no \"readme\""},
      {R"({"system": "x|y", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r"})",
       "holds a | or a line end"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string file = dir.Path("CMakePresets.json");
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, R"({"version": 6, "configurePresets": [{"name": "release-x", "vendor": {"quorva8-fix/download": %s}}]})",
                 c.data);
    std::fclose(f);
    int status = -1;
    const std::string out = InSource("cmake -P scripts/lib/downloads.cmake '" + file + "' 2>&1", &status);
    EXPECT_NE(status, 0) << c.data;
    // CMake folds its messages: the words, one space between them.
    std::string words;
    std::istringstream in(out);
    for (std::string word; in >> word;) words += word + " ";
    EXPECT_NE(words.find(c.error), std::string::npos) << c.data << ":\n" << out;
  }
}

}  // namespace
