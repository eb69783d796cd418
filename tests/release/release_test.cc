// The downloads, as scripts/release makes them in two fresh clones of this
// commit (what is not committed is not tested), the second on a tmpfs of its
// own, set up as a group's shared directory: the same bytes both times,
// whatever the file system's directory order and directory sizes and
// whatever modes its directories hand down; static Linux programs that run
// with an empty environment; each archive and package holding what it
// should, where it should.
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "magazine_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = QUORVA8_SOURCE_DIR;
const std::string kVersion = QUORVA8_VERSION;
constexpr char kName[] = "quorva8-fix";

struct Output {
  int status = -1;  // the exit code, -1 if it did not exit
  std::string text;  // standard output
};

Output Shell(const std::string& command) {
  Output out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.text.append(buf, n);
    const int status = pclose(p);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
// nothing made there takes the umask.
class Release : public testing::Environment {
 public:
  static inline std::string work, distA, distB, cloneA, cloneB;
  static inline long commitTime = 0;
  static inline bool hasDos = false;
  static inline bool onTmpfs = false;  // the second clone on its own tmpfs

  void SetUp() override {
    std::string dir = fs::current_path() / "quorva8-release-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr) << dir << ": " << std::strerror(errno);
    work = dir;
    cloneA = work + "/a";
    cloneB = work + "/b";
    distA = cloneA + "/dist";
    distB = cloneB + "/dist";
    if (geteuid() == 0) {
      ASSERT_EQ(unshare(CLONE_NEWNS), 0) << "unshare(CLONE_NEWNS): " << std::strerror(errno);
      // Private, so that the mount does not spread back to the machine's own namespace.
      ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
          << "making / private (in a chroot, / must be a mount point): " << std::strerror(errno);
      ASSERT_TRUE(fs::create_directory(cloneB));
      ASSERT_EQ(mount("quorva8-release", cloneB.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2g,mode=2775"), 0)
          << "mounting a tmpfs on " << cloneB << ": " << std::strerror(errno);
      onTmpfs = true;
      ASSERT_TRUE(SetGroupDefaultAcl(cloneB)) << "a default ACL on " << cloneB << ": " << std::strerror(errno);
    }
    for (const std::string& clone : {cloneA, cloneB}) {
      ASSERT_EQ(Shell("git clone -q " + Quote(kSource) + " " + Quote(clone)).status, 0);
    }
    const Output built = Shell("cd " + Quote(work) +
                             " && (cd a && exec bash scripts/release >../a.log 2>&1) & pa=$!;"
                             " (cd " + Quote(work) + "/b && exec bash scripts/release >../b.log 2>&1);"
                             " b=$?; wait $pa && exit $b");
    ASSERT_EQ(built.status, 0) << Shell("cat " + Quote(work) + "/a.log " + Quote(work) + "/b.log").text;
    commitTime = std::stol(Shell("git -C " + Quote(cloneA) + " log -1 --format=%ct").text);
    hasDos = fs::exists(cloneA + "/scripts/build-dos");
  }
  void TearDown() override {
    if (onTmpfs) umount2(cloneB.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!work.empty()) fs::remove_all(work, ignored);
  }
};

const auto* const kRelease = testing::AddGlobalTestEnvironment(new Release);

std::string CommitDay() {
  char day[16];
  const time_t t = Release::commitTime;
  std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&t));
  return day;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Linux {
  const char* arch;       // in the archive's name
  const char* debArch;    // in the package's
  const char* emulator;   // "" on this machine
  const char* machine;    // as readelf names it
};

const Linux kLinux[] = {
    {"x86_64", "amd64", "", "Advanced Micro Devices X86-64"},
    {"aarch64", "arm64", "qemu-aarch64", "AArch64"},
    {"armhf", "armhf", "qemu-arm", "ARM"},
};

void PrintTo(const Linux& l, std::ostream* os) { *os << l.arch; }

std::string TarName(const Linux& l) { return std::string(kName) + "-" + kVersion + "-linux-" + l.arch; }
std::string DebName(const Linux& l) { return std::string(kName) + "_" + kVersion + "_" + l.debArch + ".deb"; }

struct Zip {
  const char* system;
  const char* program;
  const char* readme;
  bool dos;
};

const Zip kZips[] = {
    {"windows-x86_64", "quorva8-fix.exe", "README.txt", false},
    {"dos", "QFIX8.COM", "README.TXT", true},
};

void PrintTo(const Zip& z, std::ostream* os) { *os << z.system; }

std::string ZipName(const Zip& z) { return std::string(kName) + "-" + kVersion + "-" + z.system + ".zip"; }

std::string WebZipName() { return std::string(kName) + "-" + kVersion + "-web.zip"; }

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(Release, TwoRunsOnOneCommitGiveTheSameBytes) {
  EXPECT_EQ(Listing(Release::distA), Listing(Release::distB));
  EXPECT_EQ(ReadFileBytes(Release::distA + "/SHA256SUMS"), ReadFileBytes(Release::distB + "/SHA256SUMS"));
  // The sums of one run hold for the files of the other, and for its own.
  for (const std::string& dist : {Release::distA, Release::distB}) {
    const Output check = Shell("cd " + Quote(dist) + " && sha256sum --strict -c " +
                             Quote(Release::distA + "/SHA256SUMS") + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.text;
  }
}

// What makes the comparison above worth having: the two trees on different
// file systems, which list a directory's entries in different orders and give
// directories different sizes, the second one's directories set-group-ID and
// with a default ACL.
TEST(Release, SecondRunIsOnAnotherFileSystemInAGroupDirectory) {
  if (!Release::onTmpfs) {
    GTEST_SKIP() << "not root, so no tmpfs for the second clone: both runs were on one file system "
                    "and the cross-file-system check was skipped";
  }
  struct statfs a, b;
  ASSERT_EQ(statfs(Release::distA.c_str(), &a), 0) << std::strerror(errno);
  ASSERT_EQ(statfs(Release::distB.c_str(), &b), 0) << std::strerror(errno);
  EXPECT_EQ(b.f_type, TMPFS_MAGIC) << "the second run's dist/ is not on the tmpfs";
  EXPECT_NE(a.f_type, b.f_type) << "the first run's tree (" << Release::cloneA
                                << ") is on a tmpfs too: build in a directory on a disk";
  struct stat dist;
  ASSERT_EQ(stat(Release::distB.c_str(), &dist), 0) << std::strerror(errno);
  EXPECT_TRUE(dist.st_mode & S_ISGID) << "the second run's dist/ is not set-group-ID";
  EXPECT_GT(getxattr(Release::distB.c_str(), kDefaultAcl, nullptr, 0), 0) << "the second run's dist/ has no default ACL";
}

TEST(Release, DistHoldsEveryDownloadAndItsSums) {
  std::set<std::string> want = {"SHA256SUMS"};
  for (const Linux& l : kLinux) {
    want.insert(TarName(l) + ".tar.gz");
    want.insert(DebName(l));
  }
  for (const Zip& z : kZips) {
    if (!z.dos || Release::hasDos) want.insert(ZipName(z));
  }
  want.insert(WebZipName());
  EXPECT_EQ(Listing(Release::distA), want);
  // Every file but the sums themselves is in the sums, once.
  std::set<std::string> summed;
  for (const std::string& line : Lines(ReadFileBytes(Release::distA + "/SHA256SUMS"))) {
    ASSERT_GT(line.size(), 66u) << line;
    summed.insert(line.substr(66));
  }
  want.erase("SHA256SUMS");
  EXPECT_EQ(summed, want);
}

class LinuxDownload : public testing::TestWithParam<Linux> {
 protected:
  void SetUp() override {
    dir_ = Release::work + "/unpack-" + GetParam().arch;
    fs::create_directories(dir_);
  }
  std::string dir_;
};

TEST_P(LinuxDownload, ArchiveHoldsProgramManPageAndReadme) {
  const Linux& l = GetParam();
  const std::string base = TarName(l);
  const std::string tarball = Release::distA + "/" + base + ".tar.gz";
  // Names, modes, owners: "mode owner/group name", sorted.
  const Output list = Shell("tar -tvzf " + Quote(tarball) + " | awk '{print $1, $2, $6}'");
  ASSERT_EQ(list.status, 0);
  EXPECT_EQ(Lines(list.text), (std::vector<std::string>{
                                  "drwxr-xr-x 0/0 " + base + "/",
                                  "-rw-r--r-- 0/0 " + base + "/README.md",
                                  "-rwxr-xr-x 0/0 " + base + "/quorva8-fix",
                                  "-rw-r--r-- 0/0 " + base + "/quorva8-fix.1",
                              }));
  // Every entry dated at the commit.
  const Output times = Shell("tar --full-time -tvzf " + Quote(tarball) + " | awk '{print $4}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{CommitDay()});

  ASSERT_EQ(Shell("tar -xzf " + Quote(tarball) + " -C " + Quote(dir_)).status, 0);
  const std::string tree = dir_ + "/" + base;
  EXPECT_TRUE(ReadFileBytes(tree + "/README.md") == ReadFileBytes(Release::cloneA + "/README.md"));
  EXPECT_EQ(FirstLine(ReadFileBytes(tree + "/quorva8-fix.1")),
            ".TH QUORVA8-FIX 1 \"" + CommitDay() + "\" \"quorva8-fix " + kVersion + "\" \"User Commands\"");
  const std::string machine = Shell("readelf -h " + Quote(tree + "/quorva8-fix")).text;
  EXPECT_NE(machine.find(l.machine), std::string::npos) << machine;
}

TEST_P(LinuxDownload, ProgramIsStaticStrippedAndRunsWithAnEmptyEnvironment) {
  const Linux& l = GetParam();
  const std::string base = TarName(l);
  ASSERT_EQ(Shell("tar -xzf " + Quote(Release::distA + "/" + base + ".tar.gz") + " -C " + Quote(dir_)).status, 0);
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

TEST_P(LinuxDownload, PackageInstallsProgramAndManPageWhereDebianPutsThem) {
  const Linux& l = GetParam();
  const std::string deb = Release::distA + "/" + DebName(l);
  const Output fields = Shell("dpkg-deb -f " + Quote(deb) + " Package Version Architecture");
  EXPECT_EQ(fields.text, std::string("Package: quorva8-fix\nVersion: ") + kVersion +
                             "\nArchitecture: " + l.debArch + "\n");
  const Output files = Shell("dpkg-deb -c " + Quote(deb) + " | awk '$1 !~ /^d/ {print $1, $2, $6}'");
  EXPECT_EQ(Lines(files.text), (std::vector<std::string>{
                                   "-rwxr-xr-x root/root ./usr/bin/quorva8-fix",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/changelog.gz",
                                   "-rw-r--r-- root/root ./usr/share/doc/quorva8-fix/copyright",
                                   "-rw-r--r-- root/root ./usr/share/lintian/overrides/quorva8-fix",
                                   "-rw-r--r-- root/root ./usr/share/man/man1/quorva8-fix.1.gz",
                               }));

  const std::string root = dir_ + "/root";
  ASSERT_EQ(Shell("dpkg -x " + Quote(deb) + " " + Quote(root)).status, 0);
  const std::string base = dir_ + "/" + TarName(l);
  ASSERT_EQ(Shell("tar -xzf " + Quote(Release::distA + "/" + TarName(l) + ".tar.gz") + " -C " + Quote(dir_)).status, 0);
  EXPECT_TRUE(ReadFileBytes(root + "/usr/bin/quorva8-fix") == ReadFileBytes(base + "/quorva8-fix"))
      << "not the archive's program";
  EXPECT_TRUE(Shell("gzip -dc " + Quote(root + "/usr/share/man/man1/quorva8-fix.1.gz")).text ==
              ReadFileBytes(base + "/quorva8-fix.1"))
      << "not the archive's man page";
  EXPECT_EQ(FirstLine(Shell("gzip -dc " + Quote(root + "/usr/share/doc/quorva8-fix/changelog.gz")).text),
            "quorva8-fix (" + kVersion + ") unstable; urgency=medium");
}

TEST_P(LinuxDownload, LintianFindsNothingToMend) {
  const Output lintian = Shell("lintian --fail-on error,warning " + Quote(Release::distA + "/" + DebName(GetParam())) +
                             " 2>&1 | grep -v 'running with root privileges'");
  EXPECT_EQ(lintian.text, "");
}

INSTANTIATE_TEST_SUITE_P(Release, LinuxDownload, testing::ValuesIn(kLinux),
                         [](const auto& info) { return std::string(info.param.arch); });

class ZipDownload : public testing::TestWithParam<Zip> {};

TEST_P(ZipDownload, HoldsProgramAndReadmeInCrLf) {
  const Zip& z = GetParam();
  if (z.dos && !Release::hasDos) GTEST_SKIP() << "no DOS program in this tree yet";
  const std::string zip = Release::distA + "/" + ZipName(z);
  const Output list = Shell("unzip -Z1 " + Quote(zip));
  ASSERT_EQ(list.status, 0);
  const std::vector<std::string> names = Lines(list.text);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{z.readme, z.program}));
  EXPECT_EQ(names.size(), 2u);
  // Every entry dated at the commit, to the two seconds a zip keeps (zip
  // rounds an odd second up).
  char when[32];
  const time_t t = (Release::commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const Output times = Shell("unzip -Z -T " + Quote(zip) + " | awk '/^-/ {print $7}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{when});

  const std::string dir = Release::work + "/unzip-" + z.system;
  ASSERT_EQ(Shell("unzip -q " + Quote(zip) + " -d " + Quote(dir)).status, 0);
  const std::string readme = ReadFileBytes(dir + "/" + z.readme);
  ASSERT_FALSE(readme.empty());
  for (size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && readme[at - 1] == '\r') << "a line end without CR at byte " << at;
  }
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_NE(readme.find(z.program), std::string::npos) << "the read-me does not name the program";

  const std::string program = ReadFileBytes(dir + "/" + z.program);
  if (z.dos) {
    EXPECT_TRUE(program == ReadFileBytes(Release::cloneA + "/build-dos/QFIX8.COM"));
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
  }
}

INSTANTIATE_TEST_SUITE_P(Release, ZipDownload, testing::ValuesIn(kZips),
                         [](const auto& info) { return std::string(info.param.dos ? "Dos" : "Windows"); });

// The web page's zip: the page's files as scripts/build-web made them, beside
// a read-me in CR LF, every entry dated at the commit.
TEST(Release, WebZipHoldsThePageAndReadme) {
  const std::string zip = Release::distA + "/" + WebZipName();
  const std::string page = Release::cloneA + "/build-web";
  std::set<std::string> want = Listing(page);
  ASSERT_TRUE(want.count("index.html")) << "no page in " << page;
  want.insert("README.txt");
  const Output list = Shell("unzip -Z1 " + Quote(zip));
  ASSERT_EQ(list.status, 0);
  const std::vector<std::string> names = Lines(list.text);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  char when[32];
  const time_t t = (Release::commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const Output times = Shell("unzip -Z -T " + Quote(zip) + " | awk '/^-/ {print $7}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{when});

  const std::string dir = Release::work + "/unzip-web";
  ASSERT_EQ(Shell("unzip -q " + Quote(zip) + " -d " + Quote(dir)).status, 0);
  for (const std::string& name : Listing(page)) {
    EXPECT_TRUE(ReadFileBytes(dir + "/" + name) == ReadFileBytes(page + "/" + name)) << name;
  }
  const std::string readme = ReadFileBytes(dir + "/README.txt");
  ASSERT_FALSE(readme.empty());
  for (size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && readme[at - 1] == '\r') << "a line end without CR at byte " << at;
  }
  EXPECT_NE(FirstLine(readme).find(kVersion), std::string::npos) << FirstLine(readme);
  EXPECT_NE(readme.find("index.html"), std::string::npos) << "the read-me does not name the page";
}

}  // namespace
