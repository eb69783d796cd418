// The command line where the system hands main its words (every system but
// DOS, which keeps them in the PSP): all of them after the program's name.
#include "core/seams/process.h"

CommandLine ProcessCommandLine(int argc, char** argv) {
  if (argc < 1) return CommandLine{};
  return CommandLine{argc - 1, argv + 1};
}
