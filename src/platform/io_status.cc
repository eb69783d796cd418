#include "platform/io_status.h"

#include <cstdio>

#include "platform/run_failure.h"

namespace {
uint16_t IoStatus = 0;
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

std::string FormatRunFailure(uint16_t code, CodeLocation where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n",
                unsigned(code & 0xFF), unsigned(where.segment),
                unsigned(where.offset));
  return line;
}
