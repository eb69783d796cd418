// The downloads, as scripts/release makes them in two fresh clones of this
// commit (what is not committed is not tested), the second on a tmpfs of its
// own, set up as a group's shared directory: the same bytes both times,
// whatever the file system's directory order and directory sizes and
// whatever modes its directories hand down; static Linux programs that run
// with an empty environment; each archive and package holding what the
// README's Download table says, where it should: the program, its read-me,
// the licence, the notice of the libraries in it, this version's changes;
// BUILDINFO naming the toolchains installed here. Each download is checked
// by its row of downloads.h, with the checks the row names. The releases run without
// DEBFULLNAME and DEBEMAIL, so their maintainer is the placeholder. The
// second clone has a change that is not committed, in a file no download
// holds: its release must say so, and differ from the first in that alone.
// The second runs in a time zone far from UTC, which no date of a download
// may follow.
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

#include "download_checks.h"
#include "download_table.h"
#include "downloads.h"
#include "magazine_fixture.h"
#include "release_presets.h"
#include "run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = QUORVA8_SOURCE_DIR;
const std::string kVersion = QUORVA8_VERSION;
constexpr char kName[] = "quorva8-fix";
// The packages' maintainer when the releaser sets neither DEBFULLNAME nor
// DEBEMAIL.
constexpr char kUnsetMaintainer[] = "quorva8-fix authors <maintainer-unset@quorva8-fix.invalid>";
// The second release's time zone: UTC+14, as far ahead of UTC as any place
// is, so that a date taken in local time is another day. A POSIX TZ string,
// which needs no time zone database.
constexpr char kSecondTimeZone[] = "<+14>-14";

using Output = CommandOutput;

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
                               " (cd " + Quote(work) + "/b && TZ=" + Quote(kSecondTimeZone) +
                               " exec bash scripts/release >../b.log 2>&1);"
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

std::string SourceName() { return std::string(kName) + "-" + kVersion + "-source.tar.gz"; }

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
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

// The changes a download holds are CHANGELOG.md's section for this version.
void ExpectChangesOfThisVersion(const std::string& changes, const std::string& what) {
  const std::vector<std::string> section = ChangesSection(Releases::cloneA);
  ASSERT_FALSE(section.empty()) << "CHANGELOG.md's newest section is not ## " << kVersion;
  std::vector<std::string> lines = Lines(changes);
  EXPECT_NE(FirstLine(changes).find(kVersion), std::string::npos) << what << ": " << FirstLine(changes);
  lines.erase(lines.begin());
  EXPECT_EQ(Words(lines), Words(section)) << what;
}

// A test of each download, its row of downloads.h its parameter, named by
// its system.
using EachDownload = NeedsReleases<testing::TestWithParam<Download>>;

std::string InstanceName(const testing::TestParamInfo<Download>& info) {
  std::string name = info.param.system;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The rows packed as the presets' "pack" says, each with its files.
std::vector<Download> RowsPacked(const std::string& pack) {
  std::vector<Download> rows;
  for (const Download& row : kDownloads) {
    if (row.pack == pack) rows.push_back(row);
  }
  return rows;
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
  std::set<std::string> want = {"SHA256SUMS", "BUILDINFO", SourceName()};
  for (const Download& row : kDownloads) {
    for (const std::string& file : FilesOf(row)) want.insert(file);
  }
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

// The packages a package depends on, and theirs, as installed here: what
// installing it installs.
std::set<std::string> InstalledWith(const std::string& package) {
  const Output tree = Shell("apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts"
                            " --no-breaks --no-replaces --no-enhances " + Quote(package) + " 2>/dev/null");
  std::set<std::string> packages;
  for (const std::string& line : Lines(tree.text)) {
    if (!line.empty() && line[0] != ' ' && line[0] != '<') packages.insert(line);
  }
  return packages;
}

// BUILDINFO says what built each file: the commit, its time, and the
// packages of the compilers and libraries installed here, each at the
// version installed; for each download, the toolchain its preset names,
// which installs every compiler its build ran.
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

  // The paragraph of each download's files: its preset's toolchain, its
  // compilers, what it links.
  for (const Download& row : kDownloads) {
    const Paragraph* p = nullptr;
    for (const Paragraph& paragraph : paragraphs) {
      if (Lists(paragraph, "Files", FilesOf(row).front())) p = &paragraph;
    }
    if (!p) {
      ADD_FAILURE() << "no paragraph for " << FilesOf(row).front();
      continue;
    }
    for (const std::string& file : FilesOf(row)) EXPECT_TRUE(Lists(*p, "Files", file)) << file;
    const PresetDownload* preset = PresetOf(row);
    ASSERT_NE(preset, nullptr) << row.system;
    std::set<std::string> installed;
    std::istringstream toolchain(preset->toolchain);
    for (std::string package; toolchain >> package;) {
      EXPECT_TRUE(Lists(*p, "Toolchain", package + " (= " + DpkgField(package, "Version") + ")"))
          << row.system << ": BUILDINFO does not name " << package << ", its preset's toolchain";
      const std::set<std::string> with = InstalledWith(package);
      installed.insert(with.begin(), with.end());
    }
    EXPECT_FALSE(installed.empty()) << row.system << ": no toolchain";
    for (const std::string& compiler : p->count("Compiler") ? p->at("Compiler") : std::vector<std::string>{}) {
      const std::string package = BareName(compiler.substr(0, compiler.find(' ')));
      EXPECT_TRUE(installed.count(package) || installed.count(compiler.substr(0, compiler.find(' '))))
          << row.system << ": its build ran " << package << ", which its preset's toolchain (" << preset->toolchain
          << ") does not install";
    }
    for (const char* command : row.compilers) {
      EXPECT_TRUE(Lists(*p, "Compiler", Versioned(PackageOfCommand(command)))) << row.system << " " << command;
    }
    if (row.libraries.files.empty()) {
      EXPECT_TRUE(p->at("Linked").empty()) << row.system << " links no library";
    }
    for (const Package& library : LibraryPackages(row)) {
      EXPECT_TRUE(Lists(*p, "Linked", Versioned(library))) << row.system << " " << library.name;
    }
  }
}

// Without DEBFULLNAME and DEBEMAIL, the release says that its maintainer
// is unset, and the packages name the placeholder.
TEST_F(Release, SaysWhenItsMaintainerIsUnset) {
  EXPECT_TRUE(Contains(Releases::logA, "warning: DEBFULLNAME and DEBEMAIL not set: the packages' maintainer is \"" +
                                          std::string(kUnsetMaintainer) + "\""))
      << Releases::logA;
  for (const Download& row : RowsPacked("linux")) {
    // One field asked for: dpkg-deb gives its value alone.
    EXPECT_EQ(Shell("dpkg-deb -f " + Quote(Releases::distA + "/" + DebName(row)) + " Maintainer").text,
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


// Each download holds what its row says: its texts in its style, the
// licence, this version's changes, a read-me for this version that names
// its program; and its row's own checks of its archive, its program, its
// notice and its read-me.
class Downloads : public EachDownload {};

TEST_P(Downloads, HoldWhatTheirRowSays) {
  const Download& row = GetParam();
  const PresetDownload* preset = PresetOf(row);
  ASSERT_NE(preset, nullptr) << "no release preset describes the download of " << row.system;
  const std::string archive = Releases::distA + "/" + ArchiveName(row);
  const std::string dir = Releases::work + "/unpack-" + row.system;
  fs::create_directories(dir);
  const bool tarball = std::string(row.pack) == "linux";
  const std::string unpack = tarball ? "tar -xzf " + Quote(archive) + " -C " + Quote(dir)
                                     : "unzip -q " + Quote(archive) + " -d " + Quote(dir);
  ASSERT_EQ(Shell(unpack).status, 0) << unpack;
  Unpacked u{row, *preset, Releases::cloneA, archive, tarball ? dir + "/" + std::string(kName) + "-" + kVersion + "-" + row.system : dir,
             Releases::commitTime, {}};

  for (const char* name : {row.texts.readme, row.texts.licence, row.texts.notice, row.texts.changes}) {
    const std::string bytes = ReadFileBytes(u.tree + "/" + name);
    std::string& text = u.texts[name] = row.texts.crlf ? FromCrLf(bytes, name) : bytes;
    ASSERT_FALSE(text.empty()) << name;
    if (row.texts.dosType) {
      for (const std::string& line : Lines(text)) {
        EXPECT_LT(line.size(), 80u) << name << ": " << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](unsigned char c) { return c >= 32 && c < 127; }))
            << name << ": not ASCII: " << line;
      }
    }
  }
  const std::string& readme = u.Text(row.texts.readme);
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_TRUE(Contains(readme, row.readmeNames)) << "the read-me does not name " << row.readmeNames;
  EXPECT_FALSE(Contains(readme, "@")) << "a placeholder left in the read-me";
  EXPECT_TRUE(u.Text(row.texts.licence) == ReadFileBytes(Releases::cloneA + "/LICENSE"));
  ExpectChangesOfThisVersion(u.Text(row.texts.changes), ArchiveName(row) + "'s " + row.texts.changes);

  row.archive(u);
  row.check(u);
  row.notice(u);
  if (row.readme) row.readme(u);
}

INSTANTIATE_TEST_SUITE_P(Release, Downloads, testing::ValuesIn(kDownloads), InstanceName);

// Every entry of every zip of the second release, made in a time zone 14
// hours ahead of UTC, dated at the commit in UTC, as the first's are (each
// row's archive check): a zip keeps a date and time without its zone,
// which zip takes in local time, so that without TZ=UTC the dates would
// follow whoever made the release.
TEST_F(Release, ZipEntriesAreDatedAtTheCommitInUtcInAnyTimeZone) {
  char when[32];
  const time_t t = (Releases::commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const std::vector<Download> zips = RowsPacked("zip");
  ASSERT_FALSE(zips.empty()) << "no zip among the downloads";
  for (const Download& row : zips) {
    const std::string zip = Releases::distB + "/" + ArchiveName(row);
    const Output times = Shell("unzip -Z -T " + Quote(zip) + " | awk '/^-/ {print $7}' | sort -u");
    ASSERT_EQ(times.status, 0) << zip;
    ASSERT_FALSE(times.text.empty()) << zip << " has no entry";
    for (const std::string& date : Lines(times.text)) {
      EXPECT_EQ(date, when) << zip << ", made with TZ=" << kSecondTimeZone << ": an entry dated " << date
                            << ", not at the commit in UTC (" << when
                            << "): the zip's dates follow the time zone the release was made in";
    }
  }
}

// A Linux program's .deb, as Debian's tools would make it.
class LinuxPackage : public EachDownload {
 protected:
  void SetUp() override {
    EachDownload::SetUp();
    dir_ = Releases::work + "/package-" + GetParam().system;
    fs::create_directories(dir_);
  }
  std::string dir_;
};

TEST_P(LinuxPackage, PackageInstallsProgramManPageAndDocumentsWhereDebianPutsThem) {
  const Download& row = GetParam();
  const std::string deb = Releases::distA + "/" + DebName(row);
  const Output fields = Shell("dpkg-deb -f " + Quote(deb) + " Package Version Architecture");
  EXPECT_EQ(fields.text, std::string("Package: quorva8-fix\nVersion: ") + kVersion +
                             "\nArchitecture: " + row.debArch + "\n");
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
  const std::string base = dir_ + "/" + std::string(kName) + "-" + kVersion + "-" + row.system;
  ASSERT_EQ(Shell("tar -xzf " + Quote(Releases::distA + "/" + ArchiveName(row)) + " -C " + Quote(dir_)).status, 0);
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
  EXPECT_EQ(Words({changelog.begin() + 1, changelog.end() - 1}), Words(ChangesSection(Releases::cloneA)));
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
  for (const Package& p : LibraryPackages(row)) {
    EXPECT_TRUE(Contains(copyright, ": " + BareName(p.name) + " " + p.version + ", from "))
        << p.name << " " << p.version << " is not named:\n" << copyright;
  }
  EXPECT_FALSE(Contains(copyright, "@")) << "a placeholder left in the copyright file";
  // Built-Using names the source of each library at its version.
  const std::string using_ = Shell("dpkg-deb -f " + Quote(deb) + " Built-Using").text;
  for (const Package& p : LibraryPackages(row)) {
    EXPECT_TRUE(Contains(using_, p.source + " (= " + p.sourceVersion + ")")) << using_;
  }
}

// Not one tag, not even lintian's information and pedantic ones, and no
// override that is not needed.
TEST_P(LinuxPackage, LintianFindsNothingToMend) {
  const Output lintian = Shell("lintian --display-info --pedantic --fail-on error,warning,info,pedantic " +
                             Quote(Releases::distA + "/" + DebName(GetParam())) +
                             " 2>&1 | grep -v 'running with root privileges'");
  EXPECT_EQ(lintian.text, "");
}

// Installed-Size is what dpkg-gencontrol itself counts for the package's
// files (every directory among them), as a package built by Debian's tools
// would say.
TEST_P(LinuxPackage, InstalledSizeIsWhatDpkgGencontrolCounts) {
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

INSTANTIATE_TEST_SUITE_P(Release, LinuxPackage, testing::ValuesIn(RowsPacked("linux")), InstanceName);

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
  for (const Download& row : RowsPacked("linux")) {
    const std::string base = std::string(kName) + "-" + kVersion + "-" + row.system;
    const std::string notice = Shell("tar -xzOf " + Quote(Releases::distA + "/" + ArchiveName(row)) + " " +
                                     Quote(base + "/" + row.texts.notice)).text;
    EXPECT_TRUE(Contains(notice, SourceName())) << row.system << ": the notice does not name the source archive";
  }
}

}  // namespace
