// The process on DOS: the standard handles, the copy buffer, the Ctrl-C and
// critical-error handlers, the report through DOS's character output and
// the end through DOS's terminate call.
#include "core/dos_codes.h"
#include "core/run_end.h"
#include "core/seams/copy_buffer.h"
#include "core/seams/process.h"
#include "report_locations.h"
#include "systems/dos/calls_dos.h"
#include "systems/dos/interrupts_dos.h"
#include "systems/dos/process_dos.h"

namespace {

// stdin, stdout, stderr, stdaux and stdprn: the handles DOS gives a program.
constexpr uint16_t kStandardHandles = 5;
constexpr char kNowhere[] = "NUL";
constexpr uint8_t kOpenReadWrite = 0x02;
constexpr uint16_t kParagraph = 16;
constexpr uint16_t kCopyBufferParagraphs = (kBlockBufferSize + kParagraph - 1) / kParagraph;

uint16_t CopyBufferSegment = 0;

// The command tail in the program's PSP (a .COM's own segment): its length,
// then the characters as typed after the name, ended by a carriage return.
constexpr uint16_t kTailLength = 0x80;
constexpr uint16_t kTail = 0x81;
constexpr int kTailMax = 127;
char Tail[kTailMax + 1];
// Every word of the tail: one character and a blank at least each.
const char* Words[(kTailMax + 1) / 2];

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// int 23h, DOS's Ctrl-C seen during one of its calls. DOS calls it with the
// program's own stack but any DS (a read or write runs with DS = the
// buffer's segment): set DS = ES = CS and end the run through C++, which
// never comes back (DOS allows its own calls in this handler).
extern "C" {
void DosCtrlCHandler();
[[noreturn]] void DosCtrlCExit() { EndRun(kBreakExitCode); }
}
asm(R"(
    .text
    .code16
    .globl DosCtrlCHandler
DosCtrlCHandler:
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    movzwl %sp, %esp
    calll DosCtrlCExit
    .code16gcc
)");

uint16_t DosCopyBufferSegment() { return CopyBufferSegment; }

// The start-up code gave back all memory past the program's stack, so DOS
// has the rest to give: the buffer comes right after the program.
void ProcessStart() {
  // A standard handle the parent left closed would go to the first file the
  // run opens, and the report would be written into the magazine. Hold it on
  // NUL instead (DOS gives the lowest free handle).
  for (uint16_t handle = 0; handle < kStandardHandles; ++handle) {
    const dos::Result info = dos::DeviceInfo(handle);
    if (!info.failed || info.ax != kDosInvalidHandle) continue;
    // Without a handle for NUL no file of the run can be opened safely: end
    // before any is.
    const dos::Result held = dos::Open(kNowhere, kOpenReadWrite);
    if (held.failed) ReportRunFailure(held.ax, kAtStandardHandles);
    if (held.ax != handle) ReportRunFailure(kDosTooManyOpenFiles, kAtStandardHandles);
  }
  // DOS's "insufficient memory" when it has no room for the copy buffer:
  // before anything is drawn.
  const dos::Result buffer = dos::Allocate(kCopyBufferParagraphs);
  if (buffer.failed) ReportRunFailure(kDosInsufficientMemory, kAtCopyBuffer);
  CopyBufferSegment = buffer.ax;
  dos::HookVector(0x23, DosCtrlCHandler);
  dos::HookCriticalError();
}

CommandLine ProcessCommandLine(int, char**) {
  const uint16_t psp = dos::CodeSegment();
  const int length = dos::FarReadByte(psp, kTailLength);
  int at = 0;
  for (int i = 0; i < length && i < kTailMax; ++i) Tail[at++] = char(dos::FsReadByte(uint16_t(kTail + i)));
  Tail[at] = '\0';
  int count = 0;
  for (int i = 0; i < at; ++i) {
    if (IsBlank(Tail[i])) {
      Tail[i] = '\0';
    } else if (i == 0 || Tail[i - 1] == '\0') {
      Words[count++] = &Tail[i];
    }
  }
  return CommandLine{count, Words};
}

const Text kStandardLineEnd = "\r\n";

// One character per DOS call (02h), on standard output: a redirection
// captures the line.
void WriteStandardOutput(const char* text, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) dos::PutChar(uint8_t(text[i]));
}

void ProcessExit(uint8_t code) {
  dos::RestoreVectors();
  dos::Exit(code);
}
