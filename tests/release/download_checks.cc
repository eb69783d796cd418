#include "download_checks.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "downloads.h"
#include "magazine_fixture.h"
#include "release_presets.h"

namespace fs = std::filesystem;

namespace {

const std::string kVersion = QUORVA8_VERSION;
constexpr char kName[] = "quorva8-fix";

std::string CommitDay(long commitTime) {
  char day[16];
  const time_t t = commitTime;
  std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&t));
  return day;
}

// The files below a directory, by their paths from it.
std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
  }
  return files;
}

std::set<std::string> TextNames(const Download& row) {
  return {row.texts.readme, row.texts.licence, row.texts.notice, row.texts.changes};
}

// Every entry of a zip dated at the commit, to the two seconds a zip keeps
// (zip rounds an odd second up).
void ExpectZipDatedAtTheCommit(const Unpacked& u) {
  char when[32];
  const time_t t = (u.commitTime + 1) & ~1L;
  std::strftime(when, sizeof when, "%Y%m%d.%H%M%S", std::gmtime(&t));
  const CommandOutput times = Shell("unzip -Z -T " + Quote(u.archive) + " | awk '/^-/ {print $7}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{when}) << u.archive;
}

// The names of a zip's entries, each once.
std::set<std::string> ZipNames(const Unpacked& u) {
  const CommandOutput list = Shell("unzip -Z1 " + Quote(u.archive));
  EXPECT_EQ(list.status, 0) << u.archive;
  const std::vector<std::string> names = Lines(list.text);
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(names.size(), unique.size()) << u.archive << " holds a name twice";
  return unique;
}

// The exit codes a text lists: the first word of each line of a list of
// codes, "150+" as it stands.
std::set<std::string> ListedCodes(const std::string& text) {
  std::set<std::string> codes;
  static const std::regex code("^  (\\d+\\+?) +\\S.*$");
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, code)) codes.insert(m[1]);
  }
  return codes;
}

// The exit codes the help of the Linux program that runs here gives.
std::set<std::string> HelpCodes(const std::string& clone) {
  const Download* native = nullptr;
  for (const Download& row : kDownloads) {
    if (std::string(row.pack) == "linux" && !*row.emulator) native = &row;
  }
  if (!native) {
    ADD_FAILURE() << "no Linux download runs here without an emulator, to ask its help";
    return {};
  }
  const std::string program = clone + "/build-release/" + kName + "-" + (native->system + 6);
  const CommandOutput help = Shell(Quote(program) + " --help </dev/null 2>/dev/null");
  EXPECT_EQ(help.status, 0) << program;
  std::string text = help.text;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const std::set<std::string> codes = ListedCodes(text);
  EXPECT_TRUE(codes.count("0") && codes.count("255")) << "no exit codes in the help:\n" << text;
  return codes;
}

// A read-me lists each exit code the program's own help gives.
void ExpectEveryCodeOfTheHelp(const Unpacked& u) {
  const std::set<std::string> listed = ListedCodes(u.Text(u.row.texts.readme));
  for (const std::string& code : HelpCodes(u.clone)) {
    EXPECT_TRUE(listed.count(code)) << ArchiveName(u.row) << "'s " << u.row.texts.readme
                                    << " does not list exit code " << code << " that --help gives";
  }
}

// The notice of a program that holds the libraries of its row: each named
// with the Debian package it came from, at the version installed here,
// with that package's source, its copyright file and the texts of the
// licences.
void ExpectNoticeOfLibraries(const Unpacked& u, bool noAt) {
  const std::string& notice = u.Text(u.row.texts.notice);
  const char* program = u.row.program;
  EXPECT_NE(FirstLine(notice).find(kVersion), std::string::npos) << FirstLine(notice);
  EXPECT_NE(FirstLine(notice).find(program), std::string::npos) << FirstLine(notice);
  for (const char* file : u.row.libraries.files) {
    const Package p = PackageOf(u.row.libraries.find(u.row.libraries.compiler, file));
    EXPECT_TRUE(Contains(notice, "Debian package: " + BareName(p.name) + " " + p.version + " ("))
        << file << " comes from " << p.name << " " << p.version << ", which the notice does not name";
    EXPECT_TRUE(Contains(notice, "apt-get source " + p.source + "=" + p.sourceVersion + "\n"))
        << "no source named for " << p.name << ": " << p.source << " " << p.sourceVersion;
    EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/doc/" + BareName(p.name) + "/copyright")))
        << "the notice does not hold the copyright file of " << p.name;
  }
  for (const char* licence : u.row.libraries.licences) {
    EXPECT_TRUE(Contains(notice, ReadFileBytes(std::string("/usr/share/common-licenses/") + licence)))
        << "the notice does not hold the text of " << licence;
  }
  const std::string own = notice.substr(0, notice.find("====="));
  if (noAt) {
    EXPECT_FALSE(Contains(own, "@")) << "a placeholder left in the notice";
  } else {
    EXPECT_FALSE(std::regex_search(own, std::regex("@[A-Z_]+@"))) << "a placeholder left in the notice";
  }
}

}  // namespace

std::string Unpacked::Build() const { return clone + "/build-release/" + preset.preset; }

const std::string& Unpacked::Text(const char* name) const {
  static const std::string none;
  const auto it = texts.find(name);
  if (it == texts.end()) {
    ADD_FAILURE() << "no text " << name << " read";
    return none;
  }
  return it->second;
}

// --- what its archive holds -------------------------------------------------

void CheckTarball(const Unpacked& u) {
  const std::string base = fs::path(u.tree).filename();
  // Names, modes, owners: "mode owner/group name", in the archive's order,
  // which is the names' (tar's --sort=name).
  std::map<std::string, std::string> entries = {{u.row.program, "-rwxr-xr-x"},
                                                {std::string(u.row.program) + ".1", "-rw-r--r--"}};
  for (const std::string& text : TextNames(u.row)) entries[text] = "-rw-r--r--";
  std::vector<std::string> want = {"drwxr-xr-x 0/0 " + base + "/"};
  for (const auto& [file, mode] : entries) want.push_back(mode + " 0/0 " + base + "/" + file);
  const CommandOutput list = Shell("tar -tvzf " + Quote(u.archive) + " | awk '{print $1, $2, $6}'");
  ASSERT_EQ(list.status, 0);
  EXPECT_EQ(Lines(list.text), want);
  // Every entry dated at the commit.
  const CommandOutput times = Shell("tar --full-time -tvzf " + Quote(u.archive) + " | awk '{print $4}' | sort -u");
  EXPECT_EQ(Lines(times.text), std::vector<std::string>{CommitDay(u.commitTime)});
  // The man page, dated and versioned.
  EXPECT_EQ(FirstLine(ReadFileBytes(u.tree + "/" + u.row.program + ".1")),
            ".TH QUORVA8-FIX 1 \"" + CommitDay(u.commitTime) + "\" \"quorva8-fix " + kVersion + "\" \"User Commands\"");
}

void CheckZipOfProgram(const Unpacked& u) {
  std::set<std::string> want = TextNames(u.row);
  want.insert(u.row.program);
  EXPECT_EQ(ZipNames(u), want);
  ExpectZipDatedAtTheCommit(u);
}

void CheckZipOfFiles(const Unpacked& u) {
  const std::string files = u.Build() + "/" + u.preset.files;
  std::set<std::string> want = FilesUnder(files);
  EXPECT_TRUE(want.count(u.row.readmeNames)) << "no " << u.row.readmeNames << " in " << files;
  EXPECT_TRUE(want.count(u.row.program)) << "no " << u.row.program << " in " << files;
  const std::set<std::string> texts = TextNames(u.row);
  want.insert(texts.begin(), texts.end());
  EXPECT_EQ(ZipNames(u), want);
  ExpectZipDatedAtTheCommit(u);
}

// --- how its program is checked --------------------------------------------

void CheckElfProgram(const Unpacked& u) {
  const std::string program = u.tree + "/" + u.row.program;
  const std::string machine = Shell("readelf -h " + Quote(program)).text;
  EXPECT_NE(machine.find(u.row.machine), std::string::npos) << machine;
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
  const std::string emulator =
      *u.row.emulator ? FirstLine(Shell(std::string("command -v ") + u.row.emulator).text) + " " : "";
  const CommandOutput run = Shell("cd " + Quote(magazine.path) + " && setsid env -i " + emulator + Quote(program) +
                                  " </dev/null 2>&1 >" + Quote(magazine.Path("out")));
  EXPECT_EQ(run.status, 0) << run.text;
  EXPECT_NE(run.text.find("\nAll Done !\n"), std::string::npos) << run.text;
  EXPECT_EQ(ReadFileBytes(magazine.Path("out")), "");
  EXPECT_EQ(CheckRowsApplied(magazine, before, 4), "");
}

void CheckPeProgram(const Unpacked& u) {
  // A PE program for x86-64 that needs no DLL beyond the system's own.
  const std::string path = u.tree + "/" + u.row.program;
  const std::string program = ReadFileBytes(path);
  ASSERT_GT(program.size(), 0x100u);
  EXPECT_EQ(program.substr(0, 2), "MZ");
  const CommandOutput dlls =
      Shell("x86_64-w64-mingw32-objdump -p " + Quote(path) + " | sed -n 's/^\\tDLL Name: //p' | sort");
  EXPECT_FALSE(dlls.text.empty()) << "no DLL named: not a program objdump reads";
  for (const std::string& dll : Lines(dlls.text)) {
    EXPECT_TRUE(dll == "KERNEL32.dll" || dll == "msvcrt.dll") << "needs " << dll;
  }
  EXPECT_NE(Shell("file " + Quote(path)).text.find("PE32+ executable (console) x86-64"), std::string::npos);
}

void CheckDosCom(const Unpacked& u) {
  EXPECT_TRUE(ReadFileBytes(u.tree + "/" + u.row.program) == ReadFileBytes(u.Build() + "/" + u.preset.program))
      << u.row.program << " is not the program its build made";
}

void CheckPage(const Unpacked& u) {
  const std::string files = u.Build() + "/" + u.preset.files;
  for (const std::string& name : FilesUnder(files)) {
    EXPECT_TRUE(ReadFileBytes(u.tree + "/" + name) == ReadFileBytes(files + "/" + name)) << name;
  }
}

// --- its notice --------------------------------------------------------------

void CheckNoticeOfLibraries(const Unpacked& u) { ExpectNoticeOfLibraries(u, true); }

void CheckNoticeOfNoLibrary(const Unpacked& u) {
  // The notice says the program holds no library, and the link map
  // agrees: nothing of the system's was loaded.
  const std::string& notice = u.Text(u.row.texts.notice);
  EXPECT_TRUE(Contains(notice, std::string(u.row.program) + " holds no code of any library")) << notice;
  const std::string map = ReadFileBytes(u.Build() + "/" + u.preset.links);
  ASSERT_FALSE(map.empty()) << u.Build() << "/" << u.preset.links;
  EXPECT_FALSE(std::regex_search(map, std::regex("(^|\n)(LOAD )?/[^\n]*(\\.a\\(|\\.o\n)")))
      << "the program links a file of the system";
}

// The page's notice: the program links emscripten's C library, C++
// library and compiler run-time, all of Debian's emscripten package, at the
// version installed here; the npm packages it bundles are named with their
// versions, so an "@" is no placeholder here; and the page's font, with
// its package and licence.
void CheckNoticeOfEmscripten(const Unpacked& u) {
  ExpectNoticeOfLibraries(u, false);
  const std::string& notice = u.Text(u.row.texts.notice);
  for (const Package& p : LibraryPackages(u.row)) EXPECT_EQ(p.name, "emscripten");
  for (const char* library : {"libc", "libc++", "libc++abi", "libcompiler_rt"}) {
    EXPECT_TRUE(std::regex_search(notice.substr(0, notice.find("=====")),
                                  std::regex(std::string("[\\s,]") + std::regex_replace(library, std::regex("\\+"), "\\+") +
                                             "(-[a-z]+)*\\.a[,\n]")))
        << "the notice does not name " << library << "'s archive";
  }
  // The screen's font, made from fonts-pc's: its package, its licence and
  // the file of the download that holds it.
  const Package font = PackageOf("/usr/share/fonts/pc/Px_IBM_VGA9.ttf");
  EXPECT_TRUE(Contains(notice, "Debian package: " + BareName(font.name) + " " + font.version + " ("))
      << "the notice does not name the font's package, " << font.name << " " << font.version;
  EXPECT_TRUE(Contains(notice, "In vga9x16.woff2")) << "the notice does not name the font's file, vga9x16.woff2";
  EXPECT_TRUE(Contains(notice, "(CC BY-SA 4.0)")) << "the notice does not name the font's licence";
  EXPECT_TRUE(Contains(notice, ReadFileBytes("/usr/share/doc/" + BareName(font.name) + "/copyright")))
      << "the notice does not hold the font's licence, fonts-pc's copyright file";
}

// --- its read-me -------------------------------------------------------------

void CheckLinuxReadme(const Unpacked& u) {
  // For this archive's folder.
  const std::string base = fs::path(u.tree).filename();
  EXPECT_TRUE(Contains(u.Text(u.row.texts.readme), "/" + base + "/" + u.row.program))
      << "the read-me does not say how to run this archive's program";
  ExpectEveryCodeOfTheHelp(u);
}

void CheckWindowsReadme(const Unpacked& u) {
  // cmd runs a program of the current folder by its name, PowerShell
  // only with .\ before it: the read-me shows both.
  const std::string& readme = u.Text(u.row.texts.readme);
  EXPECT_TRUE(Contains(readme, "  quorva8-fix ")) << readme;
  EXPECT_TRUE(Contains(readme, "  .\\quorva8-fix ")) << readme;
  ExpectEveryCodeOfTheHelp(u);
}

void CheckDosReadme(const Unpacked& u) {
  // The memory the DOS figures measured, in the same words.
  std::smatch figure;
  const std::string dos = ReadFileBytes(u.clone + "/docs/dos.md");
  ASSERT_TRUE(std::regex_search(dos, figure, std::regex("\n\\| memory \\|[^\n]*\\| (about [0-9]+ KiB) \\|")))
      << "no memory figure in docs/dos.md's DOS figures";
  const std::string& readme = u.Text(u.row.texts.readme);
  EXPECT_TRUE(Contains(readme, figure[1])) << u.row.texts.readme << " does not ask for " << figure[1] << ":\n"
                                           << readme;
  ExpectEveryCodeOfTheHelp(u);
}

// --- what they share ---------------------------------------------------------

std::string LinkedByCompiler(const char* compiler, const char* file) {
  return Trimmed(Shell(std::string(compiler) + " -print-file-name=" + file).text);
}

std::string InEmscriptenCache(const char*, const char* file) {
  return Trimmed(Shell("em-config CACHE").text) + "/sysroot/lib/wasm32-emscripten/" + file;
}

CommandOutput Shell(const std::string& command) { return RunCommand(command); }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Trimmed(const std::string& line) {
  const size_t from = line.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  return line.substr(from, line.find_last_not_of(" \t\r\n") - from + 1);
}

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

std::string DpkgField(const std::string& package, const std::string& field) {
  return Shell("dpkg-query -W -f='${" + field + "}' " + Quote(package)).text;
}

Package PackageOf(const std::string& file) {
  Package p;
  const std::string real = Trimmed(Shell("realpath -e " + Quote(file)).text);
  std::string owner = FirstLine(Shell("dpkg-query -S " + Quote(real) + " 2>/dev/null").text);
  if (owner.empty()) {
    owner = FirstLine(Shell("dpkg-query -S " + Quote(real.substr(real.rfind("/usr/", 0) == 0 ? 4 : 0)) + " 2>/dev/null").text);
  }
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

Package PackageOfCommand(const std::string& command) {
  return PackageOf(Trimmed(Shell("command -v " + Quote(command)).text));
}

std::string BareName(const std::string& package) { return package.substr(0, package.find(':')); }

std::vector<Package> LibraryPackages(const Download& row) {
  std::vector<Package> packages;
  for (const char* file : row.libraries.files) {
    packages.push_back(PackageOf(row.libraries.find(row.libraries.compiler, file)));
  }
  return packages;
}

std::vector<std::string> ChangesSection(const std::string& clone) {
  std::vector<std::string> section;
  bool in = false, seen = false;
  for (const std::string& line : Lines(ReadFileBytes(clone + "/CHANGELOG.md"))) {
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

std::string ArchiveName(const Download& row) {
  return std::string(kName) + "-" + kVersion + "-" + row.system + (std::string(row.pack) == "linux" ? ".tar.gz" : ".zip");
}

std::string DebName(const Download& row) { return std::string(kName) + "_" + kVersion + "_" + row.debArch + ".deb"; }

std::vector<std::string> FilesOf(const Download& row) {
  if (std::string(row.pack) == "linux") return {ArchiveName(row), DebName(row)};
  return {ArchiveName(row)};
}

const PresetDownload* PresetOf(const Download& row) {
  for (const PresetDownload& p : kPresetDownloads) {
    if (std::string(p.system) == row.system) return &p;
  }
  return nullptr;
}
