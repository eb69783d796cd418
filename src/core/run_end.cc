/*
 * Ends the process, with or without a failure line, once ConsoleEnd has put the console back. The
 * line is built by helpers that return the position after what they wrote, so the pieces chain
 * without a terminating zero.
 */
#include "core/run_end.h"

#include "core/console.h"
#include "core/seams/process.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

char* PutText(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

char* PutHex4(char* at, uint16_t value) {
  // Highest digit first, so leading zeros stay: 0x00A1 gives 00A1.
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = kHexDigits[(value >> shift) & 0xF];
  return at;
}

}  // namespace

void EndRun(uint8_t exitCode) {
  ConsoleEnd();
  ProcessExit(exitCode);
}

void ReportRunFailure(uint16_t code, CodeLocation where) {
  ConsoleEnd();
  char line[kRunFailureLineLength];
  FormatRunFailure(code, where, line);
  WriteStandardOutput(line, kRunFailureLineLength);
  ProcessExit(static_cast<uint8_t>(code & 0xFF));
}

// Fills the array exactly, with no zero at the end: 14 + 3 + 4 + 4 + 1 + 4 + 3 = 33.
void FormatRunFailure(uint16_t code, CodeLocation where, char (&line)[kRunFailureLineLength]) {
  const unsigned low = code & 0xFF;  // the exit code: three digits always
  char* at = PutText(line, "Runtime error ");
  *at++ = static_cast<char>('0' + low / 100);
  *at++ = static_cast<char>('0' + low / 10 % 10);
  *at++ = static_cast<char>('0' + low % 10);
  at = PutText(at, " at ");
  at = PutHex4(at, where.segment);
  *at++ = ':';
  at = PutHex4(at, where.offset);
  PutText(at, ".\r\n");
}
