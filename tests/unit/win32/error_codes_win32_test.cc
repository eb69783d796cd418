// The DOS code each Windows error gives, against a table written out here:
// most of these errors never arise under wine (the critical ones 19 to 31
// least of all), so the suite under wine cannot show a wrong one.
#include <cstdint>

#include <gtest/gtest.h>

#include "systems/win32/error_codes_win32.h"

namespace {

struct Win32Row {
  const char* name;
  uint32_t error;
  uint16_t code;
};

// The critical (device) errors, ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE
// (31), are DOS's critical errors 0 to 12: 150 to 162.
const Win32Row kRows[] = {
    {"ERROR_SUCCESS, which no failure should give", 0, 162},
    {"ERROR_INVALID_FUNCTION", 1, 1},
    {"ERROR_FILE_NOT_FOUND", 2, 2},
    {"ERROR_PATH_NOT_FOUND", 3, 3},
    {"ERROR_TOO_MANY_OPEN_FILES", 4, 4},
    {"ERROR_ACCESS_DENIED", 5, 5},
    {"ERROR_INVALID_HANDLE", 6, 6},
    {"ERROR_NOT_ENOUGH_MEMORY", 8, 8},
    {"ERROR_INVALID_DRIVE", 15, 15},
    {"ERROR_NO_MORE_FILES", 18, 18},
    {"ERROR_WRITE_PROTECT", 19, 150},
    {"ERROR_BAD_UNIT", 20, 151},
    {"ERROR_NOT_READY", 21, 152},
    {"ERROR_BAD_COMMAND", 22, 153},
    {"ERROR_CRC", 23, 154},
    {"ERROR_BAD_LENGTH", 24, 155},
    {"ERROR_SEEK", 25, 156},
    {"ERROR_NOT_DOS_DISK", 26, 157},
    {"ERROR_SECTOR_NOT_FOUND", 27, 158},
    {"ERROR_OUT_OF_PAPER", 28, 159},
    {"ERROR_WRITE_FAULT", 29, 160},
    {"ERROR_READ_FAULT", 30, 161},
    {"ERROR_GEN_FAILURE", 31, 162},
    {"ERROR_SHARING_VIOLATION", 32, 32},
    {"ERROR_LOCK_VIOLATION", 33, 33},
    {"ERROR_HANDLE_DISK_FULL", 39, 101},
    {"ERROR_DISK_FULL", 112, 101},
    {"ERROR_FILE_TOO_LARGE", 223, 101},
    {"the last number DOS has", 255, 255},
    {"ERROR_FILE_SYSTEM_LIMITATION", 665, 162},
    {"ERROR_NO_SYSTEM_RESOURCES", 1450, 162},
    {"a number wider than 16 bits", 0x10013, 162},
};

TEST(DosCodeForWin32, GivesTheTablesCode) {
  for (const Win32Row& row : kRows) {
    EXPECT_EQ(DosCodeForWin32(row.error), row.code) << row.name << " (" << row.error << ")";
  }
}

}  // namespace
