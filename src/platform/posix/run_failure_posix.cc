/*
 * Ends the run: closes the console, writes the report to standard output and exits with the code's
 * low byte.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/run_failure.h"

void ReportRunFailure(uint16_t code, CodeLocation where) {
  ConsoleEnd();
  const std::string line = FormatRunFailure(code, where);
  size_t done = 0;
  // One write may take only part of the line, so each pass goes on from `done`.
  while (done < line.size()) {
    const ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to report to; the exit code still tells
    done += static_cast<size_t>(n);
  }
  std::exit(code & 0xFF);
}
