#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/dos_codes.h"
#include "core/run_end.h"
#include "core/seams/process.h"
#include "report_locations.h"
#include "systems/posix/error_codes_posix.h"
#include "systems/posix/retry_posix.h"

namespace {

constexpr char kNowhere[] = "/dev/null";
constexpr int kStandardDescriptors = 3;

}  // namespace

// A descriptor the parent left closed would go to the first file the run
// opens, and the screen's lines or the report would be written into the
// magazine. Hold each one on /dev/null instead: the text then goes nowhere.
void ProcessStart() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = RetryInterrupted([] { return open(kNowhere, O_RDWR | O_NOCTTY); });
    // open takes the lowest free number, which is this one. Without even
    // that, no file of the run can be opened safely: end before any is. The
    // report goes to standard output only if that is open (it cannot be a
    // file of the run: none is open yet).
    if (held == fd) continue;
    const uint16_t code = held < 0 ? DosCodeFor(errno, Transfer::kOther) : kDosTooManyOpenFiles;
    ReportRunFailure(code, kAtStandardHandles);
  }
}

const Text kStandardLineEnd = "\n";

void WriteStandardOutput(const char* text, uint16_t length) {
  uint16_t done = 0;
  while (done < length) {
    const ssize_t n =
        RetryInterrupted([&] { return write(STDOUT_FILENO, text + done, length - done); });
    if (n <= 0) return;  // nowhere to report to; the exit code still tells
    done = static_cast<uint16_t>(done + n);
  }
}

void ProcessExit(uint8_t code) { std::exit(code); }
