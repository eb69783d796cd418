// The systems the release ships, as the release test expects their
// downloads: each Linux program in a .tar.gz and a .deb, the others in a
// .zip. download_list_test.cc holds these tables to the downloads that
// CMakePresets.json's release presets describe, so that a system cannot
// be released untested.
#pragma once

#include <ostream>

struct Linux {
  const char* arch;       // in the archive's name, after "linux-"
  const char* debArch;    // in the package's
  const char* emulator;   // "" on this machine
  const char* machine;    // as readelf names it
  const char* compiler;   // the C++ compiler CMake finds for it
};

inline constexpr Linux kLinux[] = {
    {"x86_64", "amd64", "", "Advanced Micro Devices X86-64", "c++"},
    {"aarch64", "arm64", "qemu-aarch64", "AArch64", "aarch64-linux-gnu-g++"},
    {"armhf", "armhf", "qemu-arm", "ARM", "arm-linux-gnueabihf-g++"},
};

struct Zip {
  const char* system;     // in the zip's name
  const char* program;
  const char* readme;
  const char* licence;
  const char* notice;
  const char* changes;
  bool dos;
};

inline constexpr Zip kZips[] = {
    {"windows-x86_64", "quorva8-fix.exe", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "CHANGES.txt", false},
    {"dos", "QFIX8.COM", "README.TXT", "LICENSE.TXT", "NOTICES.TXT", "CHANGES.TXT", true},
};

// A system by its name, in a test's messages.
inline void PrintTo(const Linux& l, std::ostream* os) { *os << l.arch; }
inline void PrintTo(const Zip& z, std::ostream* os) { *os << z.system; }

// The web page's zip, which holds the page's files rather than one program.
inline constexpr char kWebSystem[] = "web";
