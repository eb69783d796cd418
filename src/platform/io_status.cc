#include "platform/io_status.h"

#include "platform/run_end.h"

namespace {

uint16_t IoStatus = 0;

constexpr char kHexDigits[] = "0123456789ABCDEF";

char* PutText(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

char* PutHex4(char* at, uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = kHexDigits[(value >> shift) & 0xF];
  return at;
}

}  // namespace

void SetIoStatus(uint16_t code) {
  if (IoStatus == 0) IoStatus = code;
}

uint16_t TakeIoStatus() {
  const uint16_t code = IoStatus;
  IoStatus = 0;
  return code;
}

void CheckIoStatus(CodeLocation where) {
  if (IoStatus != 0) ReportRunFailure(IoStatus, where);
}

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
