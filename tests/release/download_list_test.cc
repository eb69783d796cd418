// The one list of the systems the release ships: CMakePresets.json's
// release presets, each with its download's data (what scripts/release
// builds and packs). Whatever else names the systems is held to it here,
// without a release: the presets' builds, the README's Download table, the
// release test's own tables (downloads.h) and docs/design.md's builds. A system added to one of
// them and not the others fails here, naming where it is missing.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_table.h"
#include "downloads.h"
#include "release_presets.h"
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

// The downloads as scripts/lib/downloads.cmake reads them from the
// presets, by their fields' names (release_presets.h, made at configure
// time from the same data).
std::vector<PresetDownload> Downloads() {
  return {std::begin(kPresetDownloads), std::end(kPresetDownloads)};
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
std::vector<std::string> FilesOf(const PresetDownload& d) {
  const std::string base = std::string(kName) + "-" + kVersion + "-" + d.system;
  if (std::string(d.pack) == "linux") return {base + ".tar.gz", std::string(kName) + "_" + kVersion + "_" + d.debianArchitecture + ".deb"};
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
  for (const PresetDownload& d : Downloads()) {
    described.insert(d.preset);
    EXPECT_TRUE(builds.count(d.preset)) << "CMakePresets.json: no build preset " << d.preset;
    EXPECT_TRUE(std::string(d.pack) == "linux" || std::string(d.pack) == "zip") << d.preset << ": no way to pack \"" << d.pack << "\"";
    if (std::string(d.pack) == "linux") {
      EXPECT_TRUE(*d.debianArchitecture) << d.preset << ": a .deb with no architecture";
    }
  }
  EXPECT_EQ(release, described) << "release presets without a download's data, or the reverse";
}

// The release test has a row for each download the presets describe, and
// only those, each packed as the row expects, its program by the name the
// row checks; each system once, since the test's instances are named by it.
TEST(Systems, ReleaseTestHasARowForEveryDownload) {
  const auto packed = [](const std::string& pack, const std::string& debArch, const std::string& program) {
    return pack + (debArch.empty() ? "" : " " + debArch) + ", " + program.substr(program.rfind('/') + 1);
  };
  std::map<std::string, std::string> presets, rows;
  for (const PresetDownload& d : Downloads()) presets[d.system] = packed(d.pack, d.debianArchitecture, d.program);
  for (const Download& row : kDownloads) {
    EXPECT_TRUE(rows.emplace(row.system, packed(row.pack, row.debArch, row.program)).second)
        << "tests/release/downloads.h has two rows for " << row.system;
  }
  EXPECT_EQ(presets, rows) << "CMakePresets.json's downloads (left) and tests/release/downloads.h's rows (right)";
}

// The README's Download table has a row for each download's files, and
// for nothing else but the source, BUILDINFO and SHA256SUMS.
TEST(Systems, ReadmeTableNamesEveryDownload) {
  std::set<std::string> table, presets = {std::string(kName) + "-" + kVersion + "-source.tar.gz", "BUILDINFO",
                                          "SHA256SUMS"};
  for (const ReadmeDownload& row : ReadmeDownloads(ReadFileBytes(kSource + "/README.md"))) table.insert(row.file);
  for (const PresetDownload& d : Downloads()) {
    for (const std::string& file : FilesOf(d)) presets.insert(file);
  }
  EXPECT_EQ(table, presets) << "the README's Download table (left) and CMakePresets.json's downloads (right)";
}

// Every preset but the release's (which docs/design.md names as a kind) is
// named in docs/design.md's part on the builds, or, a system's own, in that
// system's page of docs/ by the preset's name (docs/windows.md names
// `windows`), so that a new system's build is documented with the system.
TEST(Systems, DocsNameEveryBuild) {
  const std::string design = ReadFileBytes(kSource + "/docs/design.md");
  const size_t from = design.find("\n## Builds and systems\n");
  ASSERT_NE(from, std::string::npos) << "docs/design.md has no part on the builds and systems";
  const std::string part = design.substr(from, design.find("\n## ", from + 1) - from);
  for (const std::string& name : Presets("configure")) {
    if (name.rfind("release-", 0) == 0) continue;
    const std::string quoted = "`" + name + "`";
    if (part.find(quoted) != std::string::npos) continue;
    const std::string page = kSource + "/docs/" + name + ".md";
    EXPECT_TRUE(std::filesystem::exists(page) && ReadFileBytes(page).find(quoted) != std::string::npos)
        << "neither docs/design.md's part on the builds nor docs/" << name << ".md names the preset " << name;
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

// A made-up CMakePresets.json of one release preset with DATA as its
// download, and what the presets' reader made of it.
CommandOutput ReadDownloads(const TempDir& dir, const std::string& data, const std::string& then = "") {
  const std::string file = dir.Path("CMakePresets.json");
  WriteFileBytes(file, R"({"version": 6, "configurePresets": [{"name": "release-x", "vendor": {"quorva8-fix/download": )" +
                           data + "}}]}");
  return RunCommand("cd '" + kSource + "' && cmake -P scripts/lib/downloads.cmake '" + file + "' 2>&1" + then);
}

constexpr char kLeastData[] =
    R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r", "toolchain": ["g++"]})";

// The presets' reader refuses what the release could not pack as meant: a
// field it does not know (a typing error), a download without a field it
// needs, a value of another type, a value that would not stay one line of
// the release's reading.
TEST(Systems, DownloadsReaderRefusesWhatItCannotPack) {
  const std::string least = kLeastData;
  const std::string open = least.substr(0, least.size() - 1);  // to add a field
  const struct {
    std::string data;
    const char* error;
  } cases[] = {
      {open + R"(, "strp": true})", "no download field \"strp\""},
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "toolchain": ["g++"]})",
       "has no \"readme\""},
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r"})",
       "has no \"toolchain\""},
      {open + R"(, "strip": "yes"})", "\"strip\" is true or false, not STRING"},
      {open + R"(, "words": 64})", "\"words\" is a string, not NUMBER"},
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r", "toolchain": "g++"})",
       "\"toolchain\" is a list of strings, not STRING"},
      {R"({"system": "x", "pack": "zip", "program": "p", "links": "m", "texts": "txt", "readme": "r", "toolchain": ["g++ gcc"]})",
       "\"toolchain\" is a list of strings of one word each"},
      {open + R"(, "words": "two\nlines"})", "holds a quote, a backslash, a tab or a line end"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const CommandOutput out = ReadDownloads(dir, c.data);
    EXPECT_NE(out.status, 0) << c.data;
    // CMake folds its messages: the words, one space between them.
    std::string words;
    std::istringstream in(out.text);
    for (std::string word; in >> word;) words += word + " ";
    EXPECT_NE(words.find(c.error), std::string::npos) << c.data << ":\n" << out.text;
  }
}

// Every field is in each download by its name, one the data leaves out as
// its empty value, so that the release reads any field without knowing
// which a preset gives; the release's own reader (download, in
// scripts/lib/release-build.sh) stops at a name that no download has.
TEST(Systems, DownloadsReaderGivesEveryFieldByName) {
  TempDir dir;
  const CommandOutput json =
      ReadDownloads(dir, kLeastData, " | jq -c '.[0] | [.preset, .system, .strip, .files, .toolchain, .npm]'");
  ASSERT_EQ(json.status, 0) << json.text;
  EXPECT_EQ(json.text, "[\"release-x\",\"x\",false,\"\",[\"g++\"],\"\"]\n");
  const std::string read =
      "cd '" + kSource + "' && bash -c 'set -euo pipefail; source scripts/lib/release-build.sh;"
      " DOWNLOADS=$(cmake -P scripts/lib/downloads.cmake " + dir.Path("CMakePresets.json") + ");"
      " download release-x ";
  const CommandOutput fields = RunCommand(read + "system strip toolchain files; echo \"$system|$strip|$toolchain|$files\"' 2>&1");
  EXPECT_EQ(fields.status, 0) << fields.text;
  EXPECT_EQ(fields.text, "x||g++|\n");
  const CommandOutput unknown = RunCommand(read + "system sytem' 2>&1");
  EXPECT_NE(unknown.status, 0) << unknown.text;
  EXPECT_NE(unknown.text.find("the download of release-x has no field sytem"), std::string::npos) << unknown.text;
}

}  // namespace
