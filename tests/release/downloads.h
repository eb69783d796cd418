// The systems the release ships, one row a download, as the release test
// expects them: what its archive must hold, its program and how it is
// checked, its texts, its notice, its read-me, what BUILDINFO names for it.
// The release test runs each row's checks on its download;
// download_list_test.cc holds these rows to the downloads that
// CMakePresets.json's release presets describe, so that a system cannot be
// released untested.
#pragma once

#include <ostream>
#include <span>

#include "download_checks.h"

using Names = std::span<const char* const>;

// The names of a download's texts, and how they are written.
struct Texts {
  const char* readme;
  const char* licence;
  const char* notice;
  const char* changes;
  bool crlf;     // every line ends in CR LF
  bool dosType;  // what DOS's TYPE shows as it is: code page 437's ASCII, lines shorter than 80 columns
};

inline constexpr Texts kLinuxTexts = {"README", "LICENSE", "THIRD-PARTY-NOTICES", "CHANGES", false, false};
// Windows' and the web's.
inline constexpr Texts kTxtTexts = {"README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "CHANGES.txt", true, false};
inline constexpr Texts kDosTexts = {"README.TXT", "LICENSE.TXT", "NOTICES.TXT", "CHANGES.TXT", true, true};

// What a program holds of other people's code: files of the libraries its
// compiler linked, each found as that link finds it, and the licences whose
// texts its notice carries. No files: it holds none.
struct Libraries {
  const char* compiler;
  std::string (*find)(const char* compiler, const char* file);
  Names files;
  Names licences;
};

struct Download {
  const char* system;       // the preset's "system": in the download's names, the test's instance name
  const char* pack;         // the preset's "pack": "linux" (a .tar.gz and a .deb) or "zip"
  const char* debArch;      // the .deb's architecture; "" for a zip
  const char* program;      // the program, as its archive names it
  const char* readmeNames;  // what its read-me must name: its program, or the page
  Texts texts;
  Check archive;  // what its archive holds, with modes and dates
  Check check;    // how its program is checked
  Check notice;
  Check readme;   // what its read-me says beyond what every read-me says; nullptr for nothing more
  Libraries libraries;
  Names compilers;       // the commands whose packages BUILDINFO names as its compilers
  const char* emulator;  // an ELF program: what runs it here, "" for none
  const char* machine;   // an ELF program: its machine, as readelf names it
};

inline constexpr const char* kLinuxLibraries[] = {"libc.a", "libstdc++.a", "libgcc.a"};
inline constexpr const char* kLinuxLicences[] = {"LGPL-2.1", "GPL-3"};
inline constexpr const char* kWindowsLibraries[] = {"libstdc++.a", "libgcc.a", "libmingwex.a", "libpthread.a"};
inline constexpr const char* kWindowsLicences[] = {"GPL-3"};
inline constexpr const char* kEmscriptenLibraries[] = {"libcompiler_rt.a"};
inline constexpr const char* kEmscriptenLicences[] = {"Apache-2.0"};

inline constexpr const char* kNativeCompilers[] = {"c++"};
inline constexpr const char* kAarch64Compilers[] = {"aarch64-linux-gnu-g++"};
inline constexpr const char* kArmhfCompilers[] = {"arm-linux-gnueabihf-g++"};
inline constexpr const char* kMingwCompilers[] = {"x86_64-w64-mingw32-g++-posix"};
inline constexpr const char* kDosCompilers[] = {"i686-linux-gnu-g++"};
inline constexpr const char* kWebCompilers[] = {"em++", "wasm-opt"};

// A Linux program: a .tar.gz and a .deb, its static ELF program.
constexpr Download LinuxDownload(const char* system, const char* debArch, Names compilers, const char* emulator,
                                 const char* machine) {
  return {system, "linux", debArch, "quorva8-fix", "quorva8-fix", kLinuxTexts, CheckTarball, CheckElfProgram,
          CheckNoticeOfLibraries, CheckLinuxReadme, {compilers[0], LinkedByCompiler, kLinuxLibraries, kLinuxLicences},
          compilers, emulator, machine};
}

inline constexpr Download kDownloads[] = {
    LinuxDownload("linux-x86_64", "amd64", kNativeCompilers, "", "Advanced Micro Devices X86-64"),
    LinuxDownload("linux-aarch64", "arm64", kAarch64Compilers, "qemu-aarch64", "AArch64"),
    LinuxDownload("linux-armhf", "armhf", kArmhfCompilers, "qemu-arm", "ARM"),
    {"windows-x86_64", "zip", "", "quorva8-fix.exe", "quorva8-fix.exe", kTxtTexts, CheckZipOfProgram,
     CheckPeProgram, CheckNoticeOfLibraries, CheckWindowsReadme,
     {kMingwCompilers[0], LinkedByCompiler, kWindowsLibraries, kWindowsLicences}, kMingwCompilers, "", ""},
    {"dos", "zip", "", "QFIX8.COM", "QFIX8.COM", kDosTexts, CheckZipOfProgram, CheckDosCom, CheckNoticeOfNoLibrary,
     CheckDosReadme, {kDosCompilers[0], LinkedByCompiler, {}, {}}, kDosCompilers, "", ""},
    {"web", "zip", "", "quorva8-fix.js", "index.html", kTxtTexts, CheckZipOfFiles, CheckPage,
     CheckNoticeOfEmscripten, nullptr, {"em++", InEmscriptenCache, kEmscriptenLibraries, kEmscriptenLicences},
     kWebCompilers, "", ""},
};

// A download by its system, in a test's messages.
inline void PrintTo(const Download& d, std::ostream* os) { *os << d.system; }
