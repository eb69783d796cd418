// What the command line asks for. The fixer takes no arguments and ignores
// every word it does not know; the few it knows ask for help or the version,
// which are answered on standard output without opening any file or drawing
// the screen: asking must never change a reader's files.
#pragma once

#include "core/seams/process.h"

enum class Request { kRun, kHelp, kVersion };

// --help, -h or /? (the DOS and Windows habit) ask for help, --version for
// the version, in any case and wherever they stand; the first of them on the
// line counts.
Request RequestOf(const CommandLine& line);

// The request's lines on standard output.
void AnswerRequest(Request request);
