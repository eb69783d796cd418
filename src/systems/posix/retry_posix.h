// A system call cut short by a signal the run catches is simply made again.
// (close is the exception: Linux releases the descriptor even then.)
#pragma once

#include <cerrno>

template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}
