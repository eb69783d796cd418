/*
 * Holds one failure code for later checks: after 2 is stored, 103 is dropped until TakeIoStatus
 * clears it.
 */
#include "core/io_status.h"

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
