// The checks a row of downloads.h names for its download (what its
// archive holds, its program, its notice, its read-me), and what they and
// the release test share: the shell, the Debian package of a file, this
// version's changes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "run_command.h"

struct Download;
struct PresetDownload;

// A download as a release made it, unpacked for its row's checks.
struct Unpacked {
  const Download& row;
  const PresetDownload& preset;  // its release preset's data
  std::string clone;             // the clone whose release made it
  std::string archive;           // the .tar.gz or .zip, in the clone's dist/
  std::string tree;              // the folder of its files, unpacked
  long commitTime;               // the commit's time, every date's
  std::map<std::string, std::string> texts;  // its texts by name, each line end LF

  std::string Build() const;               // its build directory: build-release/PRESET of the clone
  const std::string& Text(const char* name) const;
};

using Check = void (*)(const Unpacked&);

// What its archive holds, each entry's mode and date.
void CheckTarball(const Unpacked& u);       // the folder: the program, its man page, the texts
void CheckZipOfProgram(const Unpacked& u);  // the program and the texts
void CheckZipOfFiles(const Unpacked& u);    // the files of the build's directory, and the texts
// How its program is checked.
void CheckElfProgram(const Unpacked& u);    // its machine, static and stripped, a run with no environment
void CheckPeProgram(const Unpacked& u);     // a console .exe for x86-64 with Windows' DLLs alone
void CheckDosCom(const Unpacked& u);        // the .COM as built
void CheckPage(const Unpacked& u);          // the page's files as built
// Its notice.
void CheckNoticeOfLibraries(const Unpacked& u);   // each library its compiler linked, with its package
void CheckNoticeOfNoLibrary(const Unpacked& u);   // none, and the link map agrees
void CheckNoticeOfEmscripten(const Unpacked& u);  // emscripten's libraries, each archive by its name
// What its read-me says beyond what every read-me says.
void CheckLinuxReadme(const Unpacked& u);    // how to run this folder's program; the exit codes
void CheckWindowsReadme(const Unpacked& u);  // how to run it from cmd and from PowerShell; the exit codes
void CheckDosReadme(const Unpacked& u);      // the memory it needs; the exit codes

// A library file as a compiler's link finds it, or as emscripten's.
std::string LinkedByCompiler(const char* compiler, const char* file);
std::string InEmscriptenCache(const char* compiler, const char* file);

// What the checks and the release test share.
CommandOutput Shell(const std::string& command);
std::string Quote(const std::string& s);
std::vector<std::string> Lines(const std::string& text);
std::string FirstLine(const std::string& text);
bool Contains(const std::string& text, const std::string& part);
std::string Trimmed(const std::string& line);
// A text of a zip as a Linux text: each CR LF a LF. Fails the test for a
// line end without its CR.
std::string FromCrLf(const std::string& text, const std::string& name);

// The Debian package that holds a file, as dpkg names it, and what dpkg
// says of it.
struct Package {
  std::string name;  // as dpkg -S names it, with :arch for a package of several
  std::string version;
  std::string source;  // its source package
  std::string sourceVersion;
};
std::string DpkgField(const std::string& package, const std::string& field);
Package PackageOf(const std::string& file);
Package PackageOfCommand(const std::string& command);
std::string BareName(const std::string& package);
// The packages of the libraries a row names, as its compiler finds them.
std::vector<Package> LibraryPackages(const Download& row);

// CHANGELOG.md's section for this version in CLONE, and a text's words with
// the bullets, backticks and line breaks of its form taken away.
std::vector<std::string> ChangesSection(const std::string& clone);
std::string Words(const std::vector<std::string>& lines);

// The download's name in dist/: the archive of a zip or a Linux program.
std::string ArchiveName(const Download& row);
// The files it gives dist/: its archive, and a Linux program's .deb.
std::vector<std::string> FilesOf(const Download& row);
std::string DebName(const Download& row);
// The release preset of a row, by its system; nullptr for none.
const PresetDownload* PresetOf(const Download& row);
