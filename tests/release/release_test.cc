// The downloads, as scripts/release makes them in two fresh clones of this
// commit (what is not committed is not tested), the second on a tmpfs of its
// own, set up as a group's shared directory: the same bytes both times,
// whatever the file system's directory order and directory sizes and
// whatever modes its directories hand down; static Linux programs that run
// with an empty environment; each archive and package holding what the
// README's Download table says, where it should: the program, its read-me,
// the licence, the notice of the libraries in it, this version's changes;
// BUILDINFO naming the toolchains installed here. The releases run without
// DEBFULLNAME and DEBEMAIL, so their maintainer is the placeholder. The
// second clone has a change that is not committed, in a file no download
// holds: its release must say so, and differ from the first in that alone.
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_table.h"
#include "downloads.h"
#include "magazine_fixture.h"
#include "run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = QUORVA8_SOURCE_DIR;
const std::string kVersion = QUORVA8_VERSION;
constexpr char kName[] = "quorva8-fix";
// The packages' maintainer when the releaser sets neither DEBFULLNAME nor
// DEBEMAIL.
constexpr char kUnsetMaintainer[] = "quorva8-fix authors <maintainer-unset@quorva8-fix.invalid>";

using Output = CommandOutput;
Output Shell(const std::string& command) { return RunCommand(command); }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A text of a zip as a Linux text: each CR LF a LF. Fails the test for a
// line end without its CR.
std::string FromCrLf(const std::string& text, const std::string& name) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (i == 0 || text[i - 1] != '\r') {
        ADD_FAILURE() << name << ": a line end without CR at byte " << i;
        return out;
      }
      out.back() = '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trimmed(const std::string& line) {
  const size_t from = line.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  return line.substr(from, line.find_last_not_of(" \t\r\n") - from + 1);
}

constexpr char kDefaultAcl[] = "system.posix_acl_default";

// Gives a directory the default ACL user::rwx, group::rwx, other::---, in
// the kernel's own form (a version, then tag, permissions and id for each
// entry), as a group's shared directory may have it. Below it what a program
// makes no longer goes through its umask: a file made by redirection is
// 0660, a directory 0770.
bool SetGroupDefaultAcl(const std::string& dir) {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  constexpr uint16_t kOwner = 0x01, kGroup = 0x04, kOther = 0x20;
  constexpr uint32_t kNoId = ~0u;
  const struct {
    uint32_t version;
    Entry entries[3];
  } acl = {2, {{kOwner, 7, kNoId}, {kGroup, 7, kNoId}, {kOther, 0, kNoId}}};
  return setxattr(dir.c_str(), kDefaultAcl, &acl, sizeof acl, 0) == 0;
}

// Two clones, each with its dist/ made by scripts/release, side by side. The
// first is under the current directory (ctest's: this test's build
// directory), on the build's own disk rather than on a /tmp that may itself
// be a tmpfs. As root the second is on a tmpfs mounted for it, in a mount
// namespace of this process's own: only this process and the releases it
// starts see it, and it goes away with the process, however that ends. Its
// top directory is set-group-ID with a default ACL, as a group's shared
// directory is, so that every directory below it is set-group-ID and
// nothing made there takes the umask. In the second clone the README has a
// line that is not committed.
class Releases : public testing::Environment {
 public:
  static inline std::string work, distA, distB, cloneA, cloneB;
  static inline std::string logA, logB;  // what each release said
  static inline long commitTime = 0;
  static inline bool onTmpfs = false;  // the second clone on its own tmpfs
  // Why the releases could not be made, "" when they were: every test
  // fails with it (see Release below).
  static inline std::string failure;

  void SetUp() override { failure = Make(); }
  void TearDown() override {
    if (onTmpfs) umount2(cloneB.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!work.empty()) fs::remove_all(work, ignored);
  }

 private:
  static std::string Make() {
    const auto why = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    std::string dir = fs::current_path() / "quorva8-release-XXXXXX";
    if (!mkdtemp(dir.data())) return why(dir);
    work = dir;
    cloneA = work + "/a";
    cloneB = work + "/b";
    distA = cloneA + "/dist";
    distB = cloneB + "/dist";
    if (geteuid() == 0) {
      if (unshare(CLONE_NEWNS) != 0) return why("unshare(CLONE_NEWNS)");
      // Private, so that the mount does not spread back to the machine's own namespace.
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return why("making / private (in a chroot, / must be a mount point)");
      }
      if (!fs::create_directory(cloneB)) return "cannot make " + cloneB;
      if (mount("quorva8-release", cloneB.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2g,mode=2775") != 0) {
        return why("mounting a tmpfs on " + cloneB);
      }
      onTmpfs = true;
      if (!SetGroupDefaultAcl(cloneB)) return why("a default ACL on " + cloneB);
    }
    for (const std::string& clone : {cloneA, cloneB}) {
      const Output cloned = Shell("git clone -q " + Quote(kSource) + " " + Quote(clone) + " 2>&1");
      if (cloned.status != 0) return "git clone " + kSource + " " + clone + ": " + cloned.text;
    }
    if (Shell("echo '<!-- a line not committed -->' >>" + Quote(cloneB + "/README.md")).status != 0) {
      return "cannot change " + cloneB + "/README.md";
    }
    const Output built = Shell("unset DEBFULLNAME DEBEMAIL; cd " + Quote(work) +
                               " && (cd a && exec bash scripts/release >../a.log 2>&1) & pa=$!;"
                               " (cd " + Quote(work) + "/b && exec bash scripts/release >../b.log 2>&1);"
                               " b=$?; wait $pa && exit $b");
    logA = ReadFileBytes(work + "/a.log");
    logB = ReadFileBytes(work + "/b.log");
    if (built.status != 0) {
      return "scripts/release failed; the end of what each said:\n" +
             Shell("tail -n 30 " + Quote(work + "/a.log") + " " + Quote(work + "/b.log")).text;
    }
    commitTime = std::stol(Shell("git -C " + Quote(cloneA) + " log -1 --format=%ct").text);
    return "";
  }
};

const auto* const kReleases = testing::AddGlobalTestEnvironment(new Releases);

// A test of what the releases made: when they could not be made, it fails
// with the cause, so that a release that never happened is no passing run.
template <class Base>
class NeedsReleases : public Base {
 protected:
  void SetUp() override {
    if (!Releases::failure.empty()) FAIL() << "no release to test: " << Releases::failure;
  }
};
using Release = NeedsReleases<testing::Test>;

std::string CommitDay() {
  char day[16];
  const time_t t = Releases::commitTime;
  std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&t));
  return day;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The Debian package that holds a file, as dpkg names it, and what dpkg
// says of it.
struct Package {
  std::string name;       // as dpkg -S names it, with :arch for a package of several
  std::string version;
  std::string source;     // its source package
  std::string sourceVersion;
};

std::string DpkgField(const std::string& package, const std::string& field) {
  return Shell("dpkg-query -W -f='${" + field + "}' " + Quote(package)).text;
}

Package PackageOf(const std::string& file) {
  Package p;
  const std::string real = Trimmed(Shell("realpath -e " + Quote(file)).text);
  std::string owner = FirstLine(Shell("dpkg-query -S " + Quote(real) + " 2>/dev/null").text);
  if (owner.empty()) owner = FirstLine(Shell("dpkg-query -S " + Quote(real.substr(real.rfind("/usr/", 0) == 0 ? 4 : 0)) + " 2>/dev/null").text);
  p.name = owner.substr(0, owner.find(": "));
  if (p.name.empty()) {
    ADD_FAILURE() << "no package holds " << file;
    return p;
  }
  p.version = DpkgField(p.name, "Version");
  p.source = DpkgField(p.name, "source:Package");
  p.sourceVersion = DpkgField(p.name, "source:Version");
  return p;
}

std::string BareName(const std::string& package) { return package.substr(0, package.find(':')); }

// The package of a program found on PATH, and of a file its compiler links.
Package PackageOfCommand(const std::string& command) {
  return PackageOf(Trimmed(Shell("command -v " + Quote(command)).text));
}
Package PackageOfLinked(const std::string& compiler, const std::string& file) {
  return PackageOf(Trimmed(Shell(compiler + " -print-file-name=" + file).text));
}


std::string TarName(const Linux& l) { return std::string(kName) + "-" + kVersion + "-linux-" + l.arch; }
std::string DebName(const Linux& l) { return std::string(kName) + "_" + kVersion + "_" + l.debArch + ".deb"; }

// The libraries the static Linux programs hold, by a file of each, and the
// licences whose texts their notice carries.
const char* const kLinuxLibraries[] = {"libc.a", "libstdc++.a", "libgcc.a"};
const char* const kLinuxLicences[] = {"LGPL-2.1", "GPL-3"};

constexpr char kMingwCompiler[] = "x86_64-w64-mingw32-g++-posix";
const char* const kWindowsLibraries[] = {"libstdc++.a", "libgcc.a", "libmingwex.a", "libpthread.a"};
const char* const kWindowsLicences[] = {"GPL-3"};


std::string ZipName(const Zip& z) { return std::string(kName) + "-" + kVersion + "-" + z.system + ".zip"; }

std::string WebZipName() { return std::string(kName) + "-" + kVersion + "-web.zip"; }
std::string SourceName() { return std::string(kName) + "-" + kVersion + "-source.tar.gz"; }

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// The files below a directory, by their paths from it.
std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
  }
  return files;
}

// The files of an archive or package, directories left out: a package's
// by their installed paths.
std::set<std::string> ArchiveFiles(const std::string& path) {
  std::string command;
  if (path.size() > 7 && path.compare(path.size() - 7, 7, ".tar.gz") == 0) {
    command = "tar -tvzf " + Quote(path) + " | awk '$1 !~ /^d/ {print $6}'";
  } else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0) {
    command = "unzip -Z1 " + Quote(path) + " | grep -v '/$'";
  } else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".deb") == 0) {
    command = "dpkg-deb -c " + Quote(path) + " | awk '$1 !~ /^d/ {print $6}' | sed 's/^\\.//'";
  } else {
    ADD_FAILURE() << path << " is no archive";
    return {};
  }
  const Output list = Shell(command);
  EXPECT_EQ(list.status, 0) << command;
  const std::vector<std::string> lines = Lines(list.text);
  return {lines.begin(), lines.end()};
}

bool IsArchive(const std::string& name) {
  for (const char* end : {".tar.gz", ".zip", ".deb"}) {
    const std::string e = end;
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// CHANGELOG.md's section for this version, without its heading and the
// blank lines around it; empty unless it is the newest section.
std::vector<std::string> ChangesSection() {
  std::vector<std::string> section;
  bool in = false, seen = false;
  for (const std::string& line : Lines(ReadFileBytes(Releases::cloneA + "/CHANGELOG.md"))) {
    if (line.rfind("## ", 0) == 0) {
      if (seen) break;
      seen = true;
      in = line == "## " + kVersion;
      continue;
    }
    if (in) section.push_back(line);
  }
  while (!section.empty() && section.back().empty()) section.pop_back();
  while (!section.empty() && section.front().empty()) section.erase(section.begin());
  return section;
}

// A text's words, with the bullets, backticks and line breaks of its form
// taken away, so that Markdown and a Debian changelog can be compared.
std::string Words(const std::vector<std::string>& lines) {
  std::string words;
  for (const std::string& line : lines) {
    std::string text = Trimmed(line);
    if (text.rfind("- ", 0) == 0 || text.rfind("* ", 0) == 0) text = "* " + text.substr(2);
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    if (!text.empty()) words += (words.empty() ? "" : " ") + text;
  }
  return words;
}

// The changes a download holds are CHANGELOG.md's section for this version.
void ExpectChangesOfThisVersion(const std::string& changes, const std::string& what) {
  const std::vector<std::string> section = ChangesSection();
  ASSERT_FALSE(section.empty()) << "CHANGELOG.md's newest section is not ## " << kVersion;
  std::vector<std::string> lines = Lines(changes);
  EXPECT_NE(FirstLine(changes).find(kVersion), std::string::npos) << what << ": " << FirstLine(changes);
  lines.erase(lines.begin());
  EXPECT_EQ(Words(lines), Words(section)) << what;
}

// The notice of a program that holds the libraries of FILES, as its
// compiler links them: each named with the Debian package it came from, at
// the version installed here, with that package's source, its copyright
// file and the texts of the licences.
void ExpectNoticeOfLibraries(const std::string& notice, const std::string& program, const std::string& compiler,
                             const std::vector<std::string>& files, const std::vector<std::string>& licences) {
  EXPECT_NE(FirstLine(notice).find(kVersion), std::string::npos) << FirstLine(notice);
  EXPECT_NE(FirstLine(notice).find(program), std::string::npos) << FirstLine(notice);
  for (const std::string& file : files) {
    const Package p = PackageOfLinked(compiler, file);
    EXPECT_TRUE(Contains(notice, "Debian package: " + BareName(p.name) + " " + p.version + " ("))
        << file << " comes from " << p.name << " " << p.version << ", which the notice does not name";
    EXPECT_TRUE(Contains(notice, "apt-get source " + p.source + "=" + p.sourceVersion + "\n"))
        << "no source named for " << p.name << ": " << p.source << " " << p.sourceVersion;
    EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/doc/" + BareName(p.name) + "/copyright")))
        << "the notice does not hold the copyright file of " << p.name;
  }
  for (const std::string& licence : licences) {
    EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/common-licenses/" + licence)))
        << "the notice does not hold the text of " << licence;
  }
  EXPECT_FALSE(Contains(notice.substr(0, notice.find("=====")), "@")) << "a placeholder left in the notice";
}

// The page's notice: the program links emscripten's C library, C++
// library and compiler run-time, all of Debian's emscripten package, at the
// version installed here.
void ExpectNoticeOfEmscripten(const std::string& notice) {
  const std::string libraries = Trimmed(Shell("em-config CACHE").text) + "/sysroot/lib/wasm32-emscripten/";
  const Package p = PackageOf(libraries + "libcompiler_rt.a");
  EXPECT_EQ(p.name, "emscripten");
  EXPECT_TRUE(Contains(notice, "Debian package: emscripten " + p.version + " (")) << notice.substr(0, 2000);
  EXPECT_TRUE(Contains(notice, "apt-get source " + p.source + "=" + p.sourceVersion + "\n"));
  for (const char* library : {"libc", "libc++", "libc++abi", "libcompiler_rt"}) {
    EXPECT_TRUE(std::regex_search(notice.substr(0, notice.find("=====")),
                                  std::regex(std::string("[\\s,]") + std::regex_replace(library, std::regex("\\+"), "\\+") +
                                             "(-[a-z]+)*\\.a[,\n]")))
        << "the notice does not name " << library << "'s archive";
  }
  EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/doc/emscripten/copyright")));
  EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/common-licenses/Apache-2.0")));
}

// The exit codes the program's help gives, and those a read-me lists:
// the first word of each line of a list of codes, "150+" as it stands.
std::set<std::string> ListedCodes(const std::string& text) {
  std::set<std::string> codes;
  static const std::regex code("^  (\\d+\\+?) +\\S.*$");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, code)) codes.insert(m[1]);
  }
  return codes;
}

std::set<std::string> HelpCodes() {
  const Linux& native = kLinux[0];
  const std::string program = Releases::cloneA + "/build-release/" + kName + "-" + native.arch;
  const Output help = Shell(Quote(program) + " --help </dev/null 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  std::string text = help.text;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const std::set<std::string> codes = ListedCodes(text);
  EXPECT_TRUE(codes.count("0") && codes.count("255")) << "no exit codes in the help:\n" << text;
  return codes;
}

void ExpectEveryCodeOfTheHelp(const std::string& readme, const std::string& what) {
  const std::set<std::string> listed = ListedCodes(readme);
  for (const std::string& code : HelpCodes()) {
    EXPECT_TRUE(listed.count(code)) << what << " does not list exit code " << code << " that --help gives";
  }
}

// The same bytes from both clones, but for BUILDINFO's word on the
// change the second did not commit.
TEST_F(Release, TwoRunsOnOneCommitGiveTheSameBytes) {
  EXPECT_EQ(Listing(Releases::distA), Listing(Releases::distB));
  // SHA256SUMS but for BUILDINFO's line.
  const auto downloadSums = [](const std::string& dist) {
    std::string sums;
    for (const std::string& line : Lines(ReadFileBytes(dist + "/SHA256SUMS"))) {
      if (line.size() <= 66 || line.substr(66) != "BUILDINFO") sums += line + "\n";
    }
    return sums;
  };
  const std::string sums = downloadSums(Releases::distA);
  EXPECT_EQ(sums, downloadSums(Releases::distB));
  const std::string file = Releases::work + "/SHA256SUMS-but-BUILDINFO";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr) << file;
  std::fputs(sums.c_str(), f);
  std::fclose(f);
  // The sums of one run hold for the files of the other, and for its own.
  for (const std::string& dist : {Releases::distA, Releases::distB}) {
    const Output check = Shell("cd " + Quote(dist) + " && sha256sum --strict -c " + Quote(file) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.text;
  }
  std::string buildinfo = ReadFileBytes(Releases::distA + "/BUILDINFO");
  const std::string committed = "\nTree: as committed\n";
  ASSERT_NE(buildinfo.find(committed), std::string::npos) << buildinfo;
  buildinfo.replace(buildinfo.find(committed), committed.size(), "\nTree: with changes not committed\n");
  EXPECT_TRUE(ReadFileBytes(Releases::distB + "/BUILDINFO") == buildinfo)
      << "the second BUILDINFO is not the first with its Tree line alone changed";
}

// A release from a tree with a change that is not committed says so, on
// its standard error and in BUILDINFO; one from the commit as it is says
// nothing of the kind.
TEST_F(Release, SaysWhenTheTreeHasChangesNotCommitted) {
  constexpr char kWarning[] = "warning: changes not committed; this dist/ is not the commit's";
  EXPECT_TRUE(Contains(Releases::logB, kWarning)) << Releases::logB;
  EXPECT_FALSE(Contains(Releases::logA, kWarning)) << Releases::logA;
  EXPECT_TRUE(Contains(ReadFileBytes(Releases::distB + "/BUILDINFO"), "\nTree: with changes not committed\n"));
  EXPECT_TRUE(Contains(ReadFileBytes(Releases::distA + "/BUILDINFO"), "\nTree: as committed\n"));
}

// What makes the comparison above worth having: the two trees on different
// file systems, which list a directory's entries in different orders and give
// directories different sizes, the second one's directories set-group-ID and
// with a default ACL.
TEST_F(Release, SecondRunIsOnAnotherFileSystemInAGroupDirectory) {
  if (!Releases::onTmpfs) {
    GTEST_SKIP() << "not root, so no tmpfs for the second clone: both runs were on one file system "
                    "and the cross-file-system check was skipped";
  }
  struct statfs a, b;
  ASSERT_EQ(statfs(Releases::distA.c_str(), &a), 0) << std::strerror(errno);
  ASSERT_EQ(statfs(Releases::distB.c_str(), &b), 0) << std::strerror(errno);
  EXPECT_EQ(b.f_type, TMPFS_MAGIC) << "the second run's dist/ is not on the tmpfs";
  EXPECT_NE(a.f_type, b.f_type) << "the first run's tree (" << Releases::cloneA
                                << ") is on a tmpfs too: build in a directory on a disk";
  struct stat dist;
  ASSERT_EQ(stat(Releases::distB.c_str(), &dist), 0) << std::strerror(errno);
  EXPECT_TRUE(dist.st_mode & S_ISGID) << "the second run's dist/ is not set-group-ID";
  EXPECT_GT(getxattr(Releases::distB.c_str(), kDefaultAcl, nullptr, 0), 0) << "the second run's dist/ has no default ACL";
}

TEST_F(Release, DistHoldsEveryDownloadAndItsSums) {
  std::set<std::string> want = {"SHA256SUMS", "BUILDINFO"};
  for (const Linux& l : kLinux) {
    want.insert(TarName(l) + ".tar.gz");
    want.insert(DebName(l));
  }
  for (const Zip& z : kZips) {
    want.insert(ZipName(z));
  }
  want.insert(WebZipName());
  want.insert(SourceName());
  EXPECT_EQ(Listing(Releases::distA), want);
  // Every file but the sums themselves is in the sums, once.
  std::set<std::string> summed;
  for (const std::string& line : Lines(ReadFileBytes(Releases::distA + "/SHA256SUMS"))) {
    ASSERT_GT(line.size(), 66u) << line;
    summed.insert(line.substr(66));
  }
  want.erase("SHA256SUMS");
  EXPECT_EQ(summed, want);
}

// The README says what each download holds, exactly: each file of dist/
// has its row, and each archive and package holds the files its row
// names, no more.
TEST_F(Release, ReadmeSaysExactlyWhatEachDownloadHolds) {
  const std::vector<ReadmeDownload> rows = ReadmeDownloads(ReadFileBytes(Releases::cloneA + "/README.md"));
  std::set<std::string> named;
  for (const ReadmeDownload& row : rows) {
    EXPECT_TRUE(named.insert(row.file).second) << row.file << " has two rows";
    if (!fs::exists(Releases::distA + "/" + row.file)) continue;  // said below
    if (row.file == SourceName()) {
      // "every file of the release's commit": the clone's, under the folder.
      EXPECT_EQ(row.holds, std::set<std::string>{}) << "the source's row names its folder alone";
    } else if (IsArchive(row.file)) {
      EXPECT_EQ(ArchiveFiles(Releases::distA + "/" + row.file), row.holds) << "what " << row.file << " holds";
    }
  }
  EXPECT_EQ(named, Listing(Releases::distA)) << "the files of the README's Download table, and of dist/";
}

// BUILDINFO's paragraphs: each field's value, a field of several lines as
// its lines.
using Paragraph = std::map<std::string, std::vector<std::string>>;

std::vector<Paragraph> Paragraphs(const std::string& text) {
  std::vector<Paragraph> paragraphs(1);
  std::string field;
  for (const std::string& line : Lines(text)) {
    if (line.empty()) {
      paragraphs.emplace_back();
    } else if (line[0] == ' ') {
      paragraphs.back()[field].push_back(line.substr(1));
    } else {
      field = line.substr(0, line.find(':'));
      const std::string value = Trimmed(line.substr(line.find(':') + 1));
      paragraphs.back()[field];
      if (!value.empty()) paragraphs.back()[field].push_back(value);
    }
  }
  return paragraphs;
}

std::string Versioned(const Package& p) { return p.name + " (= " + p.version + ")"; }

bool Lists(const Paragraph& p, const std::string& field, const std::string& value) {
  const auto it = p.find(field);
  return it != p.end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

// BUILDINFO says what built each file: the commit, its time, and the
// packages of the compilers and libraries installed here, each at the
// version installed.
TEST_F(Release, BuildinfoNamesTheToolchainsInstalledHere) {
  const std::string text = ReadFileBytes(Releases::distA + "/BUILDINFO");
  ASSERT_FALSE(text.empty());
  // Every package named is at the version dpkg says is installed.
  static const std::regex versioned("^ (\\S+) \\(= (\\S+)\\)$");
  size_t packages = 0;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (!std::regex_match(line, m, versioned)) continue;
    ++packages;
    EXPECT_EQ(DpkgField(m[1], "Version"), m[2]) << m[1] << " is not installed at the version BUILDINFO gives";
  }
  EXPECT_GT(packages, 20u) << text;

  const std::vector<Paragraph> paragraphs = Paragraphs(text);
  const Paragraph& release = paragraphs.front();
  EXPECT_EQ(release.at("Source"), std::vector<std::string>{kName});
  EXPECT_EQ(release.at("Version"), std::vector<std::string>{kVersion});
  EXPECT_EQ(release.at("Commit"),
            std::vector<std::string>{Trimmed(Shell("git -C " + Quote(Releases::cloneA) + " rev-parse HEAD").text)});
  EXPECT_EQ(release.at("Tree"), std::vector<std::string>{"as committed"});
  EXPECT_EQ(release.at("Source-Date-Epoch"), std::vector<std::string>{std::to_string(Releases::commitTime)});
  for (const char* tool : {"tar", "gzip", "zip", "dpkg-deb", "cmake"}) {
    EXPECT_TRUE(Lists(release, "Tools", Versioned(PackageOfCommand(tool)))) << tool;
  }

  // The paragraph of each system's files, its compiler and what it links.
  const auto paragraphOf = [&](const std::string& file) -> const Paragraph* {
    for (const Paragraph& p : paragraphs) {
      if (Lists(p, "Files", file)) return &p;
    }
    ADD_FAILURE() << "no paragraph for " << file;
    return nullptr;
  };
  for (const Linux& l : kLinux) {
    const Paragraph* p = paragraphOf(TarName(l) + ".tar.gz");
    if (!p) continue;
    EXPECT_TRUE(Lists(*p, "Files", DebName(l)));
    EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand(l.compiler)))) << l.arch;
    for (const char* library : kLinuxLibraries) {
      EXPECT_TRUE(Lists(*p, "Linked", Versioned(PackageOfLinked(l.compiler, library)))) << l.arch << " " << library;
    }
  }
  if (const Paragraph* p = paragraphOf(ZipName(kZips[0]))) {
    EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand(kMingwCompiler))));
    for (const char* library : kWindowsLibraries) {
      EXPECT_TRUE(Lists(*p, "Linked", Versioned(PackageOfLinked(kMingwCompiler, library)))) << library;
    }
  }
  if (const Paragraph* p = paragraphOf(WebZipName())) {
    EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand("em++"))));
    EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand("wasm-opt"))));
    EXPECT_TRUE(Lists(*p, "Linked", Versioned(PackageOfCommand("em++")))) << "emscripten's libraries";
  }
  if (const Paragraph* p = paragraphOf(ZipName(kZips[1]))) {
    EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand("i686-linux-gnu-g++"))));
    EXPECT_TRUE(p->at("Linked").empty()) << "the DOS program links no library";
  }
}

// Without DEBFULLNAME and DEBEMAIL, the release says that its maintainer
// is unset, and the packages name the placeholder.
TEST_F(Release, SaysWhenItsMaintainerIsUnset) {
  EXPECT_TRUE(Contains(Releases::logA, "warning: DEBFULLNAME and DEBEMAIL not set: the packages' maintainer is \"" +
                                          std::string(kUnsetMaintainer) + "\""))
      << Releases::logA;
  for (const Linux& l : kLinux) {
    // One field asked for: dpkg-deb gives its value alone.
    EXPECT_EQ(Shell("dpkg-deb -f " + Quote(Releases::distA + "/" + DebName(l)) + " Maintainer").text,
              std::string(kUnsetMaintainer) + "\n");
  }
}

// The maintainer as the releaser's DEBFULLNAME and DEBEMAIL give it, put
// into the control file as it stands: characters a substitution would take
// for its own are the name's, and what would make another field is refused.
TEST_F(Release, MaintainerComesFromDebfullnameAndDebemail) {
  const struct {
    const char* debfullname;  // nullptr: not set
    const char* debemail;
    const char* maintainer;   // the control file's; nullptr: refused
    const char* warning;      // the start of what it says on standard error; "" for nothing
  } cases[] = {
      {"Ada Lovelace", "ada@example.org", "Ada Lovelace <ada@example.org>", ""},
      {nullptr, "Ada Lovelace <ada@example.org>", "Ada Lovelace <ada@example.org>", ""},
      {"Ada", "Someone Else <ada@example.org>", "Ada <ada@example.org>", ""},
      {"Ada & Co/Sons \\1", "ada@example.org", "Ada & Co/Sons \\1 <ada@example.org>", ""},
      {nullptr, nullptr, kUnsetMaintainer, "warning: DEBFULLNAME and DEBEMAIL not set"},
      {"", "", kUnsetMaintainer, "warning: DEBFULLNAME and DEBEMAIL not set"},
      {nullptr, "ada@example.org", "quorva8-fix authors <ada@example.org>", "warning: DEBFULLNAME not set"},
      {"Ada Lovelace", nullptr, "Ada Lovelace <maintainer-unset@quorva8-fix.invalid>", "warning: DEBEMAIL not set"},
      {"Ada\nDepends: evil", "ada@example.org", nullptr, "DEBFULLNAME is not a name"},
      {"Ada <x@y.org>", "ada@example.org", nullptr, "DEBFULLNAME is not a name"},
      {"Ada", "not an address", nullptr, "DEBEMAIL is not a mail address"},
      {"Ada", "ada@example.org\nDepends: evil", nullptr, "DEBEMAIL is not a mail address"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::pair<const char*, const char*> variables[] = {{"DEBFULLNAME", c.debfullname}, {"DEBEMAIL", c.debemail}};
    for (const auto& [variable, value] : variables) {
      if (value) {
        setenv(variable, value, 1);
      } else {
        unsetenv(variable);
      }
    }
    const Output made = Shell("cd " + Quote(Releases::cloneA) +
                              " && bash -c 'set -euo pipefail; source scripts/lib/release.sh;"
                              " m=$(release_maintainer); fill packaging/control.in MAINTAINER \"$m\"' 2>" +
                              Quote(dir.Path("err")));
    unsetenv("DEBFULLNAME");
    unsetenv("DEBEMAIL");
    const std::string what = std::string("DEBFULLNAME=") + (c.debfullname ? c.debfullname : "(unset)") +
                             " DEBEMAIL=" + (c.debemail ? c.debemail : "(unset)");
    const std::string err = ReadFileBytes(dir.Path("err"));
    if (!c.maintainer) {
      EXPECT_NE(made.status, 0) << what << "\n" << made.text;
      EXPECT_EQ(made.text, "") << what;
    } else {
      EXPECT_EQ(made.status, 0) << what << "\n" << err;
      std::vector<std::string> maintainers;
      for (const std::string& line : Lines(made.text)) {
        if (line.rfind("Maintainer:", 0) == 0) maintainers.push_back(line);
      }
      EXPECT_EQ(maintainers, std::vector<std::string>{std::string("Maintainer: ") + c.maintainer}) << what;
      EXPECT_EQ(Lines(made.text).size(), Lines(ReadFileBytes(Releases::cloneA + "/packaging/control.in")).size())
          << what << ": the control file has lines it should not\n" << made.text;
    }
    if (*c.warning) {
      EXPECT_EQ(err.rfind(c.warning, 0), 0u) << what << ": " << err;
    } else {
      EXPECT_EQ(err, "") << what;
    }
  }
}

// Every read-me lists each exit code the program's own help gives.
TEST_F(Release, EveryReadmeListsTheExitCodesOfTheHelp) {
  const TempDir dir;
  ASSERT_EQ(Shell("tar -xzf " + Quote(Releases::distA + "/" + TarName(kLinux[0]) + ".tar.gz") + " -C " +
                  Quote(dir.path)).status, 0);
  ExpectEveryCodeOfTheHelp(ReadFileBytes(dir.path + "/" + TarName(kLinux[0]) + "/README"), "the Linux README");
  for (const Zip& z : kZips) {
    const Output readme = Shell("unzip -p " + Quote(Releases::distA + "/" + ZipName(z)) + " " + z.readme);
    ExpectEveryCodeOfTheHelp(FromCrLf(readme.text, z.readme), ZipName(z) + "'s " + z.readme);
  }
}

class LinuxDownload : public NeedsReleases<testing::TestWithParam<Linux>> {
 protected:
  void SetUp() override {
    NeedsReleases::SetUp();
    dir_ = Releases::work + "/unpack-" + GetParam().arch;
    fs::create_directories(dir_);
  }
  std::string dir_;
};

TEST_P(LinuxDownload, ArchiveHoldsProgramManPageReadmeLicenceNoticeAndChanges) {
  const Linux& l = GetParam();
  const std::string base = TarName(l);
  const std::string tarball = Releases::distA + "/" + base + ".tar.gz";
  // Names, modes, owners: "mode owner/group name", sorted.
  const Output list = Shell("tar -tvzf " + Quote(tarball) + " | awk '{print $1, $2, $6}'");
  ASSERT_EQ(list.status, 0);
  EXPECT_EQ(Lines(list.text), (std::vector<std::string>{
                                  "drwxr-xr-x 0/0 " + base + "/",
                                  "-rw-r--r-- 0/0 " + base + "/CHANGES",
                                  "-rw-r--r-- 0/0 " + base + "/LICENSE",
                                  "-rw-r--r-- 0/0 " + base + "/README",
                                  "-rw-r--r-- 0/0 " + base + "/THIRD-PARTY-NOTICES",
                                  "-rwxr-xr-x 0/0 " + base + "/quorva8-fix",
                                  "-rw-r--r-- 0/0 " + base + "/quorva8-fix.1",
                              }));
  // Every entry dated at the commit.
  const Output times = Shell("tar --full-time -tvzf " + Quote(tarball) + " | awk '{print $4}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{CommitDay()});

  ASSERT_EQ(Shell("tar -xzf " + Quote(tarball) + " -C " + Quote(dir_)).status, 0);
  const std::string tree = dir_ + "/" + base;
  EXPECT_TRUE(ReadFileBytes(tree + "/LICENSE") == ReadFileBytes(Releases::cloneA + "/LICENSE"));
  // The read-me for Linux, for this archive's folder, nothing of the
  // template left.
  const std::string readme = ReadFileBytes(tree + "/README");
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_TRUE(Contains(readme, "/" + base + "/quorva8-fix")) << "the read-me does not say how to run this archive's program";
  EXPECT_FALSE(Contains(readme, "@")) << "a placeholder left in the read-me";
  ExpectChangesOfThisVersion(ReadFileBytes(tree + "/CHANGES"), base + "/CHANGES");
  ExpectNoticeOfLibraries(ReadFileBytes(tree + "/THIRD-PARTY-NOTICES"), "quorva8-fix", l.compiler,
                          {std::begin(kLinuxLibraries), std::end(kLinuxLibraries)},
                          {std::begin(kLinuxLicences), std::end(kLinuxLicences)});
  EXPECT_EQ(FirstLine(ReadFileBytes(tree + "/quorva8-fix.1")),
            ".TH QUORVA8-FIX 1 \"" + CommitDay() + "\" \"quorva8-fix " + kVersion + "\" \"User Commands\"");
  const std::string machine = Shell("readelf -h " + Quote(tree + "/quorva8-fix")).text;
  EXPECT_NE(machine.find(l.machine), std::string::npos) << machine;
}

TEST_P(LinuxDownload, ProgramIsStaticStrippedAndRunsWithAnEmptyEnvironment) {
  const Linux& l = GetParam();
  const std::string base = TarName(l);
  ASSERT_EQ(Shell("tar -xzf " + Quote(Releases::distA + "/" + base + ".tar.gz") + " -C " + Quote(dir_)).status, 0);
  const std::string program = dir_ + "/" + base + "/quorva8-fix";
  const std::string headers = Shell("readelf -lS " + Quote(program)).text;
  EXPECT_EQ(headers.find("INTERP"), std::string::npos) << "asks for a dynamic loader";
  // A static PIE keeps a dynamic section, to relocate itself; no library.
  const std::string dynamic = Shell("readelf -d " + Quote(program)).text;
  EXPECT_EQ(dynamic.find("(NEEDED)"), std::string::npos) << "needs a library: " << dynamic;
  EXPECT_EQ(headers.find(" .symtab "), std::string::npos) << "not stripped";
  EXPECT_NE(headers.find(" .text "), std::string::npos) << headers;

  // In a magazine directory, with no variable at all and no terminal: the
  // whole job done, the screen's rows on standard error.
  TempDir magazine;
  Magazine before;
  before.WriteTo(magazine);
  // env -i takes PATH away too: the emulator by its full name.
  const std::string emulator = *l.emulator ? FirstLine(Shell(std::string("command -v ") + l.emulator).text) + " " : "";
  const Output run = Shell("cd " + Quote(magazine.path) + " && setsid env -i " + emulator + Quote(program) +
                         " </dev/null 2>&1 >" + Quote(magazine.Path("out")));
  EXPECT_EQ(run.status, 0) << run.text;
  EXPECT_NE(run.text.find("\nAll Done !\n"), std::string::npos) << run.text;
  EXPECT_EQ(ReadFileBytes(magazine.Path("out")), "");
  EXPECT_EQ(CheckRowsApplied(magazine, before, 4), "");
}

TEST_P(LinuxDownload, PackageInstallsProgramManPageAndDocumentsWhereDebianPutsThem) {
  const Linux& l = GetParam();
  const std::string deb = Releases::distA + "/" + DebName(l);
  const Output fields = Shell("dpkg-deb -f " + Quote(deb) + " Package Version Architecture");
  EXPECT_EQ(fields.text, std::string("Package: quorva8-fix\nVersion: ") + kVersion +
                             "\nArchitecture: " + l.debArch + "\n");
  const Output files = Shell("dpkg-deb -c " + Quote(deb) + " | awk '$1 !~ /^d/ {print $1, $2, $6}'");
  EXPECT_EQ(Lines(files.text), (std::vector<std::string>{
                                   "-rwxr-xr-x root/root ./usr/bin/quorva8-fix",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/README",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/THIRD-PARTY-NOTICES.gz",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/changelog.gz",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/copyright",
                                   "-rw-r--r-- root/root ./usr/share/lintian/overrides/quorva8-fix",
                                   "-rw-r--r-- root/root ./usr/share/man/man1/quorva8-fix.1.gz",
                               }));

  const std::string root = dir_ + "/root";
  ASSERT_EQ(Shell("dpkg -x " + Quote(deb) + " " + Quote(root)).status, 0);
  const std::string base = dir_ + "/" + TarName(l);
  ASSERT_EQ(Shell("tar -xzf " + Quote(Releases::distA + "/" + TarName(l) + ".tar.gz") + " -C " + Quote(dir_)).status, 0);
  const std::string doc = root + "/usr/share/doc/quorva8-fix/";
  EXPECT_TRUE(ReadFileBytes(root + "/usr/bin/quorva8-fix") == ReadFileBytes(base + "/quorva8-fix"))
      << "not the archive's program";
  EXPECT_TRUE(Shell("gzip -dc " + Quote(root + "/usr/share/man/man1/quorva8-fix.1.gz")).text ==
              ReadFileBytes(base + "/quorva8-fix.1"))
      << "not the archive's man page";
  EXPECT_TRUE(ReadFileBytes(doc + "README") == ReadFileBytes(base + "/README")) << "not the archive's read-me";
  EXPECT_TRUE(Shell("gzip -dc " + Quote(doc + "THIRD-PARTY-NOTICES.gz")).text ==
              ReadFileBytes(base + "/THIRD-PARTY-NOTICES"))
      << "not the archive's notice";

  // This version's changes as Debian's changelog, signed by the placeholder.
  const std::vector<std::string> changelog = Lines(Shell("gzip -dc " + Quote(doc + "changelog.gz")).text);
  ASSERT_GT(changelog.size(), 3u);
  EXPECT_EQ(changelog.front(), "quorva8-fix (" + kVersion + ") unstable; urgency=medium");
  EXPECT_EQ(changelog.back().rfind(" -- " + std::string(kUnsetMaintainer) + "  ", 0), 0u) << changelog.back();
  EXPECT_EQ(Words({changelog.begin() + 1, changelog.end() - 1}), Words(ChangesSection()));
  for (auto line = changelog.begin() + 1; line != changelog.end() - 1; ++line) {
    EXPECT_LE(line->size(), 80u) << "too long for lintian: " << *line;
  }

  // The copyright file in Debian's machine-readable form: the MIT licence
  // for everything, as LICENSE has it, and each library in the program with
  // its package at the version installed here.
  const std::string copyright = ReadFileBytes(doc + "copyright");
  EXPECT_EQ(FirstLine(copyright), "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
  std::string holder, licence;
  for (const std::string& line : Lines(ReadFileBytes(Releases::cloneA + "/LICENSE"))) {
    if (line.rfind("Copyright (c) ", 0) == 0) holder = line.substr(14);
    if (!licence.empty() || line.rfind("Permission", 0) == 0) licence += " " + (line.empty() ? "." : line) + "\n";
  }
  ASSERT_FALSE(holder.empty() || licence.empty()) << "LICENSE is not the MIT licence";
  EXPECT_TRUE(Contains(copyright, "\nFiles: *\nCopyright: " + holder + "\nLicense: Expat\n" + licence)) << copyright;
  for (const char* library : kLinuxLibraries) {
    const Package p = PackageOfLinked(l.compiler, library);
    EXPECT_TRUE(Contains(copyright, ": " + BareName(p.name) + " " + p.version + ", from "))
        << library << " from " << p.name << " " << p.version << " is not named:\n" << copyright;
  }
  EXPECT_FALSE(Contains(copyright, "@")) << "a placeholder left in the copyright file";
  // Built-Using names the source of each library at its version.
  const std::string using_ = Shell("dpkg-deb -f " + Quote(deb) + " Built-Using").text;
  for (const char* library : kLinuxLibraries) {
    const Package p = PackageOfLinked(l.compiler, library);
    EXPECT_TRUE(Contains(using_, p.source + " (= " + p.sourceVersion + ")")) << using_;
  }
}

// Not one tag, not even lintian's information and pedantic ones, and no
// override that is not needed.
TEST_P(LinuxDownload, LintianFindsNothingToMend) {
  const Output lintian = Shell("lintian --display-info --pedantic --fail-on error,warning,info,pedantic " +
                             Quote(Releases::distA + "/" + DebName(GetParam())) +
                             " 2>&1 | grep -v 'running with root privileges'");
  EXPECT_EQ(lintian.text, "");
}

// Installed-Size is what dpkg-gencontrol itself counts for the package's
// files (every directory among them), as a package built by Debian's tools
// would say.
TEST_P(LinuxDownload, InstalledSizeIsWhatDpkgGencontrolCounts) {
  const std::string deb = Releases::distA + "/" + DebName(GetParam());
  const std::string root = dir_ + "/installed";
  ASSERT_EQ(Shell("dpkg-deb -x " + Quote(deb) + " " + Quote(root)).status, 0);
  // The least source tree dpkg-gencontrol asks for.
  const std::string source = dir_ + "/gencontrol";
  fs::create_directories(source + "/debian");
  const Output made = Shell(
      "cd " + Quote(source) +
      " && printf 'Source: quorva8-fix\\nMaintainer: A <a@example.org>\\n\\n"
      "Package: quorva8-fix\\nArchitecture: all\\nDescription: d\\n d\\n' >debian/control"
      " && printf 'quorva8-fix (1.0) unstable; urgency=medium\\n\\n  * c\\n\\n"
      " -- A <a@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\\n' >debian/changelog"
      " && dpkg-gencontrol -P" + Quote(root) + " -O 2>&1");
  ASSERT_EQ(made.status, 0) << made.text;
  std::string counted;
  for (const std::string& line : Lines(made.text)) {
    if (line.rfind("Installed-Size: ", 0) == 0) counted = line.substr(16);
  }
  ASSERT_FALSE(counted.empty()) << made.text;
  EXPECT_EQ(Trimmed(Shell("dpkg-deb -f " + Quote(deb) + " Installed-Size").text), counted);
}

INSTANTIATE_TEST_SUITE_P(Release, LinuxDownload, testing::ValuesIn(kLinux),
                         [](const auto& info) { return std::string(info.param.arch); });

class ZipDownload : public NeedsReleases<testing::TestWithParam<Zip>> {};

TEST_P(ZipDownload, HoldsProgramReadmeLicenceNoticeAndChangesInCrLf) {
  const Zip& z = GetParam();
  const std::string zip = Releases::distA + "/" + ZipName(z);
  const Output list = Shell("unzip -Z1 " + Quote(zip));
  ASSERT_EQ(list.status, 0);
  const std::vector<std::string> names = Lines(list.text);
  const std::set<std::string> texts = {z.readme, z.licence, z.notice, z.changes};
  std::set<std::string> want = texts;
  want.insert(z.program);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  EXPECT_EQ(names.size(), want.size());
  // Every entry dated at the commit, to the two seconds a zip keeps (zip
  // rounds an odd second up).
  char when[32];
  const time_t t = (Releases::commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const Output times = Shell("unzip -Z -T " + Quote(zip) + " | awk '/^-/ {print $7}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{when});

  const std::string dir = Releases::work + "/unzip-" + z.system;
  ASSERT_EQ(Shell("unzip -q " + Quote(zip) + " -d " + Quote(dir)).status, 0);
  std::map<std::string, std::string> text;
  for (const std::string& name : texts) {
    text[name] = FromCrLf(ReadFileBytes(dir + "/" + name), name);
    ASSERT_FALSE(text[name].empty()) << name;
    if (z.dos) {
      // What DOS's TYPE shows as it is: code page 437's ASCII, lines that
      // do not wrap on an 80-column screen.
      for (const std::string& line : Lines(text[name])) {
        EXPECT_LT(line.size(), 80u) << name << ": " << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](unsigned char c) { return c >= 32 && c < 127; }))
            << name << ": not ASCII: " << line;
      }
    }
  }
  const std::string& readme = text[z.readme];
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_TRUE(Contains(readme, z.program)) << "the read-me does not name the program";
  EXPECT_FALSE(Contains(readme, "@")) << "a placeholder left in the read-me";
  EXPECT_TRUE(text[z.licence] == ReadFileBytes(Releases::cloneA + "/LICENSE"));
  ExpectChangesOfThisVersion(text[z.changes], ZipName(z) + "'s " + z.changes);

  const std::string program = ReadFileBytes(dir + "/" + z.program);
  if (z.dos) {
    EXPECT_TRUE(program == ReadFileBytes(Releases::cloneA + "/build-release/release-dos/QFIX8.COM"));
    // The notice says the program holds no library, and the link map
    // agrees: nothing of the system's was loaded.
    EXPECT_TRUE(Contains(text[z.notice], "QFIX8.COM holds no code of any library")) << text[z.notice];
    const std::string map = ReadFileBytes(Releases::cloneA + "/build-release/release-dos/QFIX8.map");
    ASSERT_FALSE(map.empty());
    EXPECT_FALSE(std::regex_search(map, std::regex("(^|\n)(LOAD )?/[^\n]*(\\.a\\(|\\.o\n)")))
        << "the DOS program links a file of the system";
  } else {
    // A PE program for x86-64 that needs no DLL beyond the system's own.
    ASSERT_GT(program.size(), 0x100u);
    EXPECT_EQ(program.substr(0, 2), "MZ");
    const Output dlls = Shell("x86_64-w64-mingw32-objdump -p " + Quote(dir + "/" + z.program) +
                            " | sed -n 's/^\\tDLL Name: //p' | sort");
    for (const std::string& dll : Lines(dlls.text)) {
      EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll") << "needs " << dll;
    }
    EXPECT_NE(Shell("file " + Quote(dir + "/" + z.program)).text.find("PE32+ executable (console) x86-64"),
              std::string::npos);
    ExpectNoticeOfLibraries(text[z.notice], z.program, kMingwCompiler,
                            {std::begin(kWindowsLibraries), std::end(kWindowsLibraries)},
                            {std::begin(kWindowsLicences), std::end(kWindowsLicences)});
    // cmd runs a program of the current folder by its name, PowerShell
    // only with .\ before it: the read-me shows both.
    EXPECT_TRUE(Contains(readme, "  quorva8-fix ")) << readme;
    EXPECT_TRUE(Contains(readme, "  .\\quorva8-fix ")) << readme;
  }
}

INSTANTIATE_TEST_SUITE_P(Release, ZipDownload, testing::ValuesIn(kZips),
                         [](const auto& info) { return std::string(info.param.dos ? "Dos" : "Windows"); });

// The DOS read-me asks for the memory the DOS figures measured.
TEST_F(Release, DosReadmeAsksForTheMemoryMeasured) {
  std::smatch figure;
  const std::string figures = ReadFileBytes(Releases::cloneA + "/docs/dos.md");
  ASSERT_TRUE(std::regex_search(figures, figure, std::regex("\n\\| memory \\|[^\n]*\\| [0-9,]+ paragraphs, ([0-9,]+) bytes \\|")))
      << "no memory figure in docs/dos.md's DOS figures";
  const std::string dos = FromCrLf(Shell("unzip -p " + Quote(Releases::distA + "/" + ZipName(kZips[1])) + " README.TXT").text,
                                   "README.TXT");
  EXPECT_TRUE(Contains(dos, figure[1])) << "README.TXT does not ask for " << figure[1] << " bytes:\n" << dos;
}

// The web page's zip: the page's files as the release built them, beside
// its read-me, the licence, the notice and the changes in CR LF, every entry
// dated at the commit.
// The source archive is the commit: every file git holds, byte for byte,
// under the release's folder, and nothing else; and the Linux notices point
// to it for the relinking they offer.
TEST_F(Release, SourceArchiveIsTheCommit) {
  const std::string folder = std::string(kName) + "-" + kVersion + "/";
  std::set<std::string> want;
  for (const std::string& file : Lines(Shell("git -C " + Quote(Releases::cloneA) + " ls-files").text)) {
    if (!file.empty()) want.insert(folder + file);
  }
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(ArchiveFiles(Releases::distA + "/" + SourceName()), want);
  const std::string unpacked = Releases::work + "/unpack-source";
  fs::create_directories(unpacked);
  ASSERT_EQ(Shell("tar -xzf " + Quote(Releases::distA + "/" + SourceName()) + " -C " + Quote(unpacked)).status, 0);
  for (const std::string& file : want) {
    EXPECT_TRUE(ReadFileBytes(unpacked + "/" + file) ==
                ReadFileBytes(Releases::cloneA + "/" + file.substr(folder.size())))
        << file << " is not the commit's";
  }
  const Linux& l = kLinux[0];
  const std::string notice =
      Shell("tar -xzOf " + Quote(Releases::distA + "/" + TarName(l) + ".tar.gz") + " " +
            Quote(TarName(l) + "/THIRD-PARTY-NOTICES")).text;
  EXPECT_TRUE(Contains(notice, SourceName())) << "the notice does not name the source archive";
}

TEST_F(Release, WebZipHoldsThePageReadmeLicenceNoticeAndChanges) {
  const std::string zip = Releases::distA + "/" + WebZipName();
  const std::string page = Releases::cloneA + "/build-release/release-web/page";
  std::set<std::string> want = FilesUnder(page);
  ASSERT_TRUE(want.count("index.html")) << "no page in " << page;
  const std::set<std::string> texts = {"README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "CHANGES.txt"};
  want.insert(texts.begin(), texts.end());
  const Output list = Shell("unzip -Z1 " + Quote(zip));
  ASSERT_EQ(list.status, 0);
  const std::vector<std::string> names = Lines(list.text);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  char when[32];
  const time_t t = (Releases::commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const Output times = Shell("unzip -Z -T " + Quote(zip) + " | awk '/^-/ {print $7}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{when});

  const std::string dir = Releases::work + "/unzip-web";
  ASSERT_EQ(Shell("unzip -q " + Quote(zip) + " -d " + Quote(dir)).status, 0);
  for (const std::string& name : FilesUnder(page)) {
    EXPECT_TRUE(ReadFileBytes(dir + "/" + name) == ReadFileBytes(page + "/" + name)) << name;
  }
  std::map<std::string, std::string> text;
  for (const std::string& name : texts) {
    text[name] = FromCrLf(ReadFileBytes(dir + "/" + name), name);
    ASSERT_FALSE(text[name].empty()) << name;
  }
  const std::string& readme = text["README.txt"];
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_NE(readme.find("index.html"), std::string::npos) << "the read-me does not name the page";
  EXPECT_FALSE(Contains(readme, "@")) << "a placeholder left in the read-me";
  EXPECT_TRUE(text["LICENSE.txt"] == ReadFileBytes(Releases::cloneA + "/LICENSE"));
  ExpectChangesOfThisVersion(text["CHANGES.txt"], WebZipName() + "'s CHANGES.txt");
  // emscripten's libraries, by files its link takes for the page.
  ExpectNoticeOfEmscripten(text["THIRD-PARTY-NOTICES.txt"]);
}

}  // namespace
