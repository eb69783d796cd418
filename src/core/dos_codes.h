// The run-time error codes the program can end with. They are DOS's own:
// the operating system's codes for file operations, the language runtime's
// for transfers, and 150 + n for a critical (device) error n.
#pragma once

#include <stdint.h>

constexpr uint16_t kDosInvalidFunction = 1;  // a call this DOS does not know
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosPathNotFound = 3;
constexpr uint16_t kDosTooManyOpenFiles = 4;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosInvalidHandle = 6;
constexpr uint16_t kDosInsufficientMemory = 8;
constexpr uint16_t kDosDiskReadError = 100;   // read past the end of a file
constexpr uint16_t kDosDiskWriteError = 101;  // disk full
constexpr uint16_t kDosFileNotOpen = 103;
constexpr uint16_t kDosCriticalBase = 150;
constexpr uint16_t kDosWriteProtected = kDosCriticalBase + 0;
constexpr uint16_t kDosDriveNotReady = kDosCriticalBase + 2;
constexpr uint16_t kDosWriteFault = kDosCriticalBase + 10;
constexpr uint16_t kDosReadFault = kDosCriticalBase + 11;
constexpr uint16_t kDosGeneralFailure = kDosCriticalBase + 12;
// The highest code there is: an exit code's low byte.
constexpr uint16_t kDosLastCode = 255;

// Ctrl-C and Ctrl-Break end the run with this exit code and no report.
constexpr int kBreakExitCode = 255;
