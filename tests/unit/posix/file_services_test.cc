// PatchBlock and the file services on real files, with the system calls
// under a test's script (test_system_calls.h): chunks, short transfers,
// interrupted calls, the faults that end the run, and how a name is found.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.h"
#include "core/io_status.h"
#include "fixer/patch_block.h"
#include "locations.h"
#include "magazine_fixture.h"
#include "run_texts.h"
#include "test_system_calls.h"

namespace {

using syscall_script::Act;
using syscall_script::Call;
using syscall_script::Step;

constexpr uint16_t kLongestBlock = 65535;
constexpr uint32_t kSourceStart = PatchHeaderSize;  // the first block's byte in FIXING.DAT
constexpr size_t kSourceSize = kSourceStart + kLongestBlock + 100;
constexpr size_t kTargetSize = 200000;
constexpr uint32_t kPosition = 5000;  // where a block goes in the target
constexpr char kReportFile[] = "report.txt";

std::string Source() { return RandomBytes(kSourceSize, 11); }
std::string Target(size_t size = kTargetSize) { return RandomBytes(size, 12); }

// PatchBlock ends the process when the status is not 0. Where a test expects
// the run to go on, say so in the output rather than leave only an exit code.
bool RunUnderWay = false;
void SayWhyTheTestEnded() {
  if (RunUnderWay) {
    std::fprintf(stderr, "The run ended (report above) where the test expected it to go on.\n");
  }
}
[[maybe_unused]] const int kSayWhy = std::atexit(SayWhyTheTestEnded);

// A fresh directory as the current one, the script empty and the status 0.
struct InTempDir {
  InTempDir() {
    before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    syscall_script::Reset();
    TakeIoStatus();
  }
  ~InTempDir() {
    std::filesystem::current_path(before);
    syscall_script::Reset();
  }
  TempDir dir;
  std::filesystem::path before;
};

// "" when the bytes agree, else where they part.
std::string Difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  const size_t common = std::min(actual.size(), expected.size());
  const size_t at = std::mismatch(actual.begin(), actual.begin() + common, expected.begin()).first -
                    actual.begin();
  return std::to_string(actual.size()) + " bytes where " + std::to_string(expected.size()) +
         " were expected; first difference at byte " + std::to_string(at);
}

// `target` with the first `length` bytes of FIXING.DAT's block at `position`;
// a gap before the position reads as zeros.
std::string WithBlock(std::string target, uint32_t position, const std::string& source,
                      size_t length) {
  if (length == 0) return target;
  if (target.size() < position + length) target.resize(position + length, '\0');
  target.replace(position, length, source, kSourceStart, length);
  return target;
}

// The two files as the run holds them before a block: FIXING.DAT open at its
// first block, DIR8.DAT open.
void OpenBoth(const std::string& source, const std::string& target) {
  WriteFileBytes(kPatchFileName, source);
  WriteFileBytes(kInfoFileName, target);
  AssignFile(PatchSource, kPatchFileName);
  ResetFile(PatchSource);
  AssignFile(PatchTarget, kInfoFileName);
  ResetFile(PatchTarget);
  SeekFile(PatchSource, kSourceStart);
}

off_t SourcePosition() { return ::lseek(static_cast<int>(PatchSource.handle), 0, SEEK_CUR); }

std::string BufferBytes(BlockBuffer buffer, size_t count) {
  return std::string(reinterpret_cast<const char*>(buffer.at), count);
}

// What a transfer loop asks for when each call moves at most `atMost`: the
// whole count, then whatever is left, until nothing is.
std::vector<size_t> Resumed(size_t count, size_t atMost) {
  std::vector<size_t> asked;
  for (size_t left = count; left > 0; left -= std::min(left, atMost)) asked.push_back(left);
  return asked;
}

// ---------------------------------------------------------------------------
// PatchBlock: one chunk up to CopyChunkMax bytes, two above.

struct BlockCase {
  const char* name;
  uint16_t length;
  uint32_t position;
  size_t targetSize;
  std::vector<size_t> chunks;  // what each read and each write asks for
};

const BlockCase kBlockCases[] = {
    {"OneByte", 1, kPosition, kTargetSize, {1}},
    {"FirstRowsLength", 62424, kPosition, kTargetSize, {62424}},
    {"WholeChunk", 63001, kPosition, kTargetSize, {63001}},
    {"OneByteInSecondChunk", 63002, kPosition, kTargetSize, {63001, 1}},
    {"Longest", kLongestBlock, kPosition, kTargetSize, {63001, 2534}},
    {"LongestPastTargetEnd", kLongestBlock, 10, 1000, {63001, 2534}},
    {"TwoChunksBeyondTargetEnd", 63002, 150000, 100000, {63001, 1}},
};

class PatchBlockTest : public testing::TestWithParam<BlockCase> {
 protected:
  InTempDir here;
};

TEST_P(PatchBlockTest, CopiesTheBlockAndNothingElse) {
  const BlockCase& c = GetParam();
  const std::string source = Source();
  const std::string target = Target(c.targetSize);
  OpenBoth(source, target);
  ASSERT_EQ(TakeIoStatus(), 0);
  syscall_script::Reset();  // count PatchBlock's calls alone

  RunUnderWay = true;
  PatchBlock(c.position, c.length);
  RunUnderWay = false;

  EXPECT_EQ(SourcePosition(), off_t{kSourceStart + c.length});
  EXPECT_EQ(syscall_script::Asked(Call::kRead), c.chunks);
  EXPECT_EQ(syscall_script::Asked(Call::kWrite), c.chunks);
  CloseFile(PatchTarget);
  CloseFile(PatchSource);
  EXPECT_EQ(TakeIoStatus(), 0);
  const std::string patched = WithBlock(target, c.position, source, c.length);
  EXPECT_EQ(Difference(ReadFileBytes(kInfoFileName), patched), "");
  EXPECT_EQ(Difference(ReadFileBytes(kPatchFileName), source), "");
}

// ---------------------------------------------------------------------------
// Short transfers: the system may move fewer bytes than asked, on any call.

struct ShortCase {
  const char* name;
  size_t atMost;
  bool reads;  // reads are cut short
  bool writes;
};

const ShortCase kShortCases[] = {
    {"ReadsOfOneByte", 1, true, false},        {"ReadsOf4096", 4096, true, false},
    {"ReadsOf63000", 63000, true, false},      {"WritesOfOneByte", 1, false, true},
    {"WritesOf4096", 4096, false, true},       {"WritesOf63000", 63000, false, true},
    {"ReadsAndWritesOf4096", 4096, true, true},
};

class ShortTransferTest : public testing::TestWithParam<ShortCase> {
 protected:
  InTempDir here;
};

TEST_P(ShortTransferTest, MovesTheWholeBlock) {
  const ShortCase& c = GetParam();
  const std::string source = Source();
  const std::string target = Target();
  OpenBoth(source, target);
  SeekFile(PatchTarget, kPosition);
  ASSERT_EQ(TakeIoStatus(), 0);
  syscall_script::Reset();
  if (c.reads) syscall_script::Add({Call::kRead, 0, Act::kAtMost, 0, c.atMost});
  if (c.writes) syscall_script::Add({Call::kWrite, 0, Act::kAtMost, 0, c.atMost});

  const BlockBuffer buffer = CopyBuffer();
  EXPECT_EQ(BlockRead(PatchSource, buffer, kBlockBufferSize), kBlockBufferSize);
  EXPECT_EQ(Difference(BufferBytes(buffer, kBlockBufferSize),
                       source.substr(kSourceStart, kBlockBufferSize)),
            "");
  EXPECT_EQ(BlockWrite(PatchTarget, buffer, kBlockBufferSize), kBlockBufferSize);

  EXPECT_EQ(syscall_script::Asked(Call::kRead),
            Resumed(kBlockBufferSize, c.reads ? c.atMost : kBlockBufferSize));
  EXPECT_EQ(syscall_script::Asked(Call::kWrite),
            Resumed(kBlockBufferSize, c.writes ? c.atMost : kBlockBufferSize));
  CloseFile(PatchTarget);
  CloseFile(PatchSource);
  EXPECT_EQ(TakeIoStatus(), 0);
  EXPECT_EQ(Difference(ReadFileBytes(kInfoFileName),
                       WithBlock(target, kPosition, source, kBlockBufferSize)),
            "");
}

// ---------------------------------------------------------------------------
// Interrupted calls: EINTR at any call the file services make in a run.

// The status after a step, as text: "" while it is 0.
std::string StatusAfter(const char* step) {
  const uint16_t code = TakeIoStatus();
  return code == 0 ? "" : std::string(step) + " failed with " + std::to_string(code);
}

// What the run does with its files, on a two-chunk block: open both, take
// FIXING.DAT's size, seek it to its first block, the block, close both.
// "" when every step kept the status at 0 and the target came out right.
std::string RunOnFiles(const std::string& source, const std::string& target) {
  WriteFileBytes(kPatchFileName, source);
  WriteFileBytes(kInfoFileName, target);
  AssignFile(PatchSource, kPatchFileName);
  AssignFile(PatchTarget, kInfoFileName);
  ResetFile(PatchSource);
  if (auto fault = StatusAfter("open FIXING.DAT"); !fault.empty()) return fault;
  ResetFile(PatchTarget);
  if (auto fault = StatusAfter("open DIR8.DAT"); !fault.empty()) return fault;
  const uint32_t size = FileSize(PatchSource);
  if (auto fault = StatusAfter("size of FIXING.DAT"); !fault.empty()) return fault;
  if (size != source.size()) return "size of FIXING.DAT: " + std::to_string(size);
  SeekFile(PatchSource, kSourceStart);
  if (auto fault = StatusAfter("seek FIXING.DAT"); !fault.empty()) return fault;
  RunUnderWay = true;
  PatchBlock(kPosition, kLongestBlock);
  RunUnderWay = false;
  CloseFile(PatchTarget);
  if (auto fault = StatusAfter("close DIR8.DAT"); !fault.empty()) return fault;
  CloseFile(PatchSource);
  if (auto fault = StatusAfter("close FIXING.DAT"); !fault.empty()) return fault;
  return Difference(ReadFileBytes(kInfoFileName),
                    WithBlock(target, kPosition, source, kLongestBlock));
}

struct InterruptCase {
  Call call;
  bool madeAgain;  // false: the interrupted call is not repeated
};

const InterruptCase kInterruptCases[] = {
    {Call::kOpen, true},  {Call::kFstat, true}, {Call::kFcntl, true}, {Call::kLseek, true},
    {Call::kRead, true},  {Call::kWrite, true}, {Call::kFsync, true},
    // Linux releases the descriptor even when close says EINTR.
    {Call::kClose, false},
};

class InterruptedCallTest : public testing::TestWithParam<InterruptCase> {
 protected:
  InTempDir here;
};

// A call interrupted once, and again each time it is made again: a signal
// the run catches may come at any moment, as often as it likes.
TEST_P(InterruptedCallTest, IsAsIfNothingHappened) {
  const InterruptCase& c = GetParam();
  const std::string source = Source();
  const std::string target = Target();
  ASSERT_EQ(RunOnFiles(source, target), "");
  int plain[syscall_script::kCalls];
  for (int i = 0; i < syscall_script::kCalls; ++i) plain[i] = syscall_script::Calls(Call(i));
  const int made = plain[static_cast<int>(c.call)];
  ASSERT_GT(made, 0) << "the run makes no " << syscall_script::CallName(c.call);

  for (const int times : {1, 3}) {
    if (times > 1 && !c.madeAgain) continue;  // the next call is another one
    for (int nth = 1; nth <= made; ++nth) {
      SCOPED_TRACE("call " + std::to_string(nth) + " of " + std::to_string(made) +
                   " interrupted " + std::to_string(times) + " times in a row");
      syscall_script::Reset();
      for (int again = 0; again < times; ++again) {
        syscall_script::Add({c.call, nth + again, Act::kFail, EINTR});
      }
      EXPECT_EQ(RunOnFiles(source, target), "");
      for (int i = 0; i < syscall_script::kCalls; ++i) {
        const int extra = Call(i) == c.call && c.madeAgain ? times : 0;
        EXPECT_EQ(syscall_script::Calls(Call(i)), plain[i] + extra)
            << "calls of " << syscall_script::CallName(Call(i));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Failures of flush and close: recorded in the status, the variable closed.

struct CloseCase {
  const char* name;
  bool written;  // the file was written since it was opened
  Step step;
  uint16_t code;
};

const CloseCase kCloseCases[] = {
    {"FlushFault", true, {Call::kFsync, 1, Act::kFail, EIO}, 160},
    {"FlushDiskFull", true, {Call::kFsync, 1, Act::kFail, ENOSPC}, 101},
    {"CloseFaultAfterWrite", true, {Call::kClose, 1, Act::kFail, EIO}, 160},
    {"CloseFaultUnwritten", false, {Call::kClose, 1, Act::kFail, EIO}, 162},
    {"CloseInterrupted", true, {Call::kClose, 1, Act::kFail, EINTR}, 0},
};

class CloseTest : public testing::TestWithParam<CloseCase> {
 protected:
  InTempDir here;
};

TEST_P(CloseTest, ClosesWhateverTheSystemSays) {
  const CloseCase& c = GetParam();
  WriteFileBytes(kInfoFileName, Target());
  FileVar file;
  AssignFile(file, kInfoFileName);
  ResetFile(file);
  if (c.written) BlockWrite(file, CopyBuffer(), 1);
  ASSERT_EQ(TakeIoStatus(), 0);
  const int fd = static_cast<int>(file.handle);
  syscall_script::Reset();
  syscall_script::Add(c.step);

  CloseFile(file);
  EXPECT_EQ(TakeIoStatus(), c.code);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(syscall_script::Calls(Call::kFsync), c.written ? 1 : 0);
  EXPECT_EQ(syscall_script::Calls(Call::kClose), 1);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is still open";
}

// ---------------------------------------------------------------------------
// Faults that end the run: the report, its exit code, and what was written.

struct EndCase {
  const char* name;
  std::vector<Step> script;  // the first step that matches a call decides it
  size_t sourceSize;
  int exitCode;
  std::string report;
  size_t written;  // bytes of the block in the target afterwards
};

const std::string kReportRead100 = ReportLine(100, Place::kReadSource) + kReportEnd;
const std::string kReportRead161 = ReportLine(161, Place::kReadSource) + kReportEnd;
const std::string kReportWrite101 = ReportLine(101, Place::kWriteTarget) + kReportEnd;
const std::string kReportWrite160 = ReportLine(160, Place::kWriteTarget) + kReportEnd;
const std::string kReportSeek162 = ReportLine(162, Place::kSeekTarget) + kReportEnd;

const EndCase kEndCases[] = {
    {"SourceEndsInTheBlock", {}, kSourceStart + 40000, 100, kReportRead100, 0},
    {"ReadGetsNothingBeforeTheChunkIsFull",
     {{Call::kRead, 3, Act::kNothing}, {Call::kRead, 0, Act::kAtMost, 0, 4096}},
     kSourceSize, 100, kReportRead100, 0},
    {"ReadFault", {{Call::kRead, 1, Act::kFail, EIO}}, kSourceSize, 161, kReportRead161, 0},
    {"ReadFaultInSecondChunk", {{Call::kRead, 2, Act::kFail, EIO}}, kSourceSize, 161,
     kReportRead161, 63001},
    {"WriteDiskFull", {{Call::kWrite, 1, Act::kFail, ENOSPC}}, kSourceSize, 101, kReportWrite101,
     0},
    {"WriteDiskFullInSecondChunk", {{Call::kWrite, 2, Act::kFail, ENOSPC}}, kSourceSize, 101,
     kReportWrite101, 63001},
    {"WriteTakesNothing",
     {{Call::kWrite, 3, Act::kNothing}, {Call::kWrite, 0, Act::kAtMost, 0, 4096}},
     kSourceSize, 101, kReportWrite101, 8192},
    {"WriteFault", {{Call::kWrite, 1, Act::kFail, EIO}}, kSourceSize, 160, kReportWrite160, 0},
    {"SeekFault", {{Call::kLseek, 1, Act::kFail, EIO}}, kSourceSize, 162, kReportSeek162, 0},
};

// In the child: the report to a file, the block under the script. Ends the
// process, with exit code 0 if the run went on.
void RunToTheEnd(const EndCase& c, const std::string& source, const std::string& target) {
  const int report = ::open(kReportFile, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (report < 0 || dup2(report, STDOUT_FILENO) < 0) std::_Exit(90);
  OpenBoth(source, target);
  if (TakeIoStatus() != 0) std::_Exit(91);
  syscall_script::Reset();
  for (const Step& step : c.script) syscall_script::Add(step);
  PatchBlock(kPosition, kLongestBlock);
  std::exit(0);
}

class RunEndsDeathTest : public testing::TestWithParam<EndCase> {
 protected:
  InTempDir here;
};

TEST_P(RunEndsDeathTest, WithTheReportAndNothingUnread) {
  const EndCase& c = GetParam();
  const std::string source = Source().substr(0, c.sourceSize);
  const std::string target = Target();
  EXPECT_EXIT(RunToTheEnd(c, source, target), testing::ExitedWithCode(c.exitCode), "");
  EXPECT_EQ(ReadFileBytes(kReportFile), c.report);
  const std::string patched = WithBlock(target, kPosition, source, c.written);
  EXPECT_EQ(Difference(ReadFileBytes(kInfoFileName), patched), "");
  EXPECT_EQ(Difference(ReadFileBytes(kPatchFileName), source), "");
}

// ---------------------------------------------------------------------------
// Names: DOS knows no case; only a regular file is opened, and a link only
// when it leads to another name of the folder.

enum class Kind { kFile, kDirectory, kFifo, kSocket, kDevNullLink, kLink };

// In a link's target: the folder's own path, and that of a folder beside it
// that holds a file "victim" and a folder "folder".
constexpr char kHere[] = "{here}";
constexpr char kOutside[] = "{outside}";
// Their names alone, for a relative link from one to the other.
constexpr char kHereName[] = "{here-name}";
constexpr char kOutsideName[] = "{outside-name}";

struct Entry {
  const char* name;
  Kind kind;
  const char* to = nullptr;  // a link's target
};

struct NameCase {
  const char* name;
  std::vector<Entry> entries;  // made in this order
  const char* asked;
  const char* opened;  // nullptr when the open fails
  uint16_t code;
  std::vector<Step> script = {};
};

const NameCase kNameCases[] = {
    {"LowerCaseCopy", {{"dir8.dat", Kind::kFile}}, kInfoFileName, "dir8.dat", 0},
    {"MixedCaseCopy", {{"Dir8.Dat", Kind::kFile}}, kInfoFileName, "Dir8.Dat", 0},
    {"ExactBesideLowerTwin", {{"dir8.dat", Kind::kFile}, {"DIR8.DAT", Kind::kFile}}, kInfoFileName,
     "DIR8.DAT", 0},
    {"ExactBesideUpperTwin", {{"DIR8.DAT", Kind::kFile}, {"dir8.dat", Kind::kFile}}, "dir8.dat",
     "dir8.dat", 0},
    {"TwinsMadeInByteOrder",
     {{"Dir8.Dat", Kind::kFile}, {"dIR8.DAT", Kind::kFile}, {"dir8.dat", Kind::kFile}},
     kInfoFileName, "Dir8.Dat", 0},
    {"TwinsMadeInReverse",
     {{"dir8.dat", Kind::kFile}, {"dIR8.DAT", Kind::kFile}, {"Dir8.Dat", Kind::kFile}},
     kInfoFileName, "Dir8.Dat", 0},
    {"MissingInAnyCase",
     {{"DIR9.DAT", Kind::kFile}, {"dir8.da", Kind::kFile}, {"DIR8.DAT.BAK", Kind::kFile}},
     kInfoFileName, nullptr, 2},
    {"EmptyDirectory", {}, kInfoFileName, nullptr, 2},
    // The exact name was not there when opened but is when the directory is
    // read: it is not the twin's place to stand in for it.
    {"ExactNameComesBack", {{"dir8.dat", Kind::kFile}, {"DIR8.DAT", Kind::kFile}}, kInfoFileName,
     nullptr, 2, {{Call::kOpen, 1, Act::kFail, ENOENT}}},
    {"Socket", {{"DIR8.DAT", Kind::kSocket}}, kInfoFileName, nullptr, 5},
    {"Directory", {{"DIR8.DAT", Kind::kDirectory}}, kInfoFileName, nullptr, 5},
    {"LowerCaseDirectory", {{"dir8.dat", Kind::kDirectory}}, kInfoFileName, nullptr, 5},
    {"Fifo", {{"DIR8.DAT", Kind::kFifo}}, kInfoFileName, nullptr, 5},
    {"LinkToDevNull", {{"DIR8.DAT", Kind::kDevNullLink}}, kInfoFileName, nullptr, 5},
    // Links within the folder are followed.
    {"LinkToPlainName", {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "real"}}, kInfoFileName,
     "real", 0},
    {"LinkToAbsoluteNameHere", {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "{here}/real"}},
     kInfoFileName, "real", 0},
    {"ChainOfLinksHere",
     {{"real", Kind::kFile}, {"hop", Kind::kLink, "{here}/real"}, {"DIR8.DAT", Kind::kLink, "hop"}},
     kInfoFileName, "real", 0},
    {"LowerCaseLinkHere", {{"real", Kind::kFile}, {"dir8.dat", Kind::kLink, "real"}},
     kInfoFileName, "real", 0},
    {"DanglingLinkHere", {{"DIR8.DAT", Kind::kLink, "nowhere"}}, kInfoFileName, nullptr, 2},
    {"LinkLoop", {{"DIR8.DAT", Kind::kLink, "hop"}, {"hop", Kind::kLink, "DIR8.DAT"}},
     kInfoFileName, nullptr, 3},
    // Links out of it are not, in any form.
    {"LinkOutRelative", {{"DIR8.DAT", Kind::kLink, "../{outside-name}/victim"}}, kInfoFileName, nullptr,
     5},
    {"LinkOutAbsolute", {{"DIR8.DAT", Kind::kLink, "{outside}/victim"}}, kInfoFileName, nullptr, 5},
    {"LinkOutThroughLinkHere",
     {{"hop", Kind::kLink, "{outside}/victim"}, {"DIR8.DAT", Kind::kLink, "hop"}}, kInfoFileName,
     nullptr, 5},
    {"LinkOutToFolder", {{"DIR8.DAT", Kind::kLink, "{outside}/folder"}}, kInfoFileName, nullptr,
     5},
    {"LowerCaseLinkOut", {{"dir8.dat", Kind::kLink, "{outside}/victim"}}, kInfoFileName, nullptr,
     5},
    {"DanglingLinkOut", {{"DIR8.DAT", Kind::kLink, "{outside}/nowhere"}}, kInfoFileName, nullptr,
     5},
    // Out and back in, or the folder spelt otherwise: refused rather than
    // worked out.
    {"LinkOutAndBackIn", {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "../{here-name}/real"}},
     kInfoFileName, nullptr, 5},
    {"AbsoluteNameHereSpeltOtherwise",
     {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "{here}/./real"}}, kInfoFileName, nullptr,
     5},
    // Where the system cannot say which folder it is in, an absolute link is
    // not followed.
    {"CurrentFolderUnknown", {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "{here}/real"}},
     kInfoFileName, nullptr, 5, {{Call::kGetcwd, 0, Act::kFail, ENOENT}}},
    {"LinkUnreadable", {{"real", Kind::kFile}, {"DIR8.DAT", Kind::kLink, "real"}}, kInfoFileName,
     nullptr, 5, {{Call::kReadlink, 0, Act::kFail, EIO}}},
};

std::string ContentOf(const char* name) { return std::string("the file named ") + name; }
constexpr char kWritten[] = "PATCHED";

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class NameTest : public testing::TestWithParam<NameCase> {
 protected:
  void TearDown() override {
    for (int fd : sockets) ::close(fd);
  }
  // "" when made.
  std::string Make(const Entry& entry) {
    switch (entry.kind) {
      case Kind::kFile:
        WriteFileBytes(entry.name, ContentOf(entry.name));
        return "";
      case Kind::kDirectory:
        return mkdir(entry.name, 0777) == 0 ? "" : "mkdir";
      case Kind::kFifo:
        return mkfifo(entry.name, 0666) == 0 ? "" : "mkfifo";
      case Kind::kDevNullLink:
        return symlink("/dev/null", entry.name) == 0 ? "" : "symlink";
      case Kind::kLink:
        return symlink(Target(entry.to).c_str(), entry.name) == 0 ? "" : "symlink";
      case Kind::kSocket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return "socket";
        sockets.push_back(fd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, entry.name, sizeof address.sun_path - 1);
        return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? "" : "bind";
      }
    }
    return "unknown kind";
  }
  // `to` with the folders' paths and names put in.
  std::string Target(std::string to) const {
    const std::pair<const char*, std::string> marks[] = {
        {kHere, here.dir.path},
        {kHereName, std::filesystem::path(here.dir.path).filename()},
        {kOutside, outside.path},
        {kOutsideName, std::filesystem::path(outside.path).filename()},
    };
    for (const auto& [mark, with] : marks) {
      if (const size_t at = to.find(mark); at != std::string::npos) {
        to.replace(at, std::strlen(mark), with);
      }
    }
    return to;
  }
  std::string Victim() const { return outside.Path("victim"); }
  void SetUp() override {
    WriteFileBytes(Victim(), ContentOf("victim"));
    mkdir(outside.Path("folder").c_str(), 0777);
  }
  InTempDir here;
  TempDir outside;
  std::vector<int> sockets;
};

TEST_P(NameTest, OpensTheRightFileOrNone) {
  const NameCase& c = GetParam();
  for (const Entry& entry : c.entries) ASSERT_EQ(Make(entry), "") << entry.name;
  const int descriptors = OpenDescriptors();
  for (const Step& step : c.script) syscall_script::Add(step);

  FileVar file;
  AssignFile(file, c.asked);
  ResetFile(file);
  EXPECT_EQ(TakeIoStatus(), c.code);
  ASSERT_EQ(file.open, c.opened != nullptr);
  if (file.open) {  // mark the file that was opened
    const BlockBuffer buffer = CopyBuffer();
    std::memcpy(reinterpret_cast<void*>(buffer.at), kWritten, sizeof kWritten - 1);
    EXPECT_EQ(BlockWrite(file, buffer, sizeof kWritten - 1), sizeof kWritten - 1);
    CloseFile(file);
    EXPECT_EQ(TakeIoStatus(), 0);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";

  for (const Entry& entry : c.entries) {
    if (entry.kind != Kind::kFile) continue;
    std::string expected = ContentOf(entry.name);
    if (c.opened != nullptr && std::strcmp(entry.name, c.opened) == 0) {
      expected.replace(0, sizeof kWritten - 1, kWritten);
    }
    EXPECT_EQ(ReadFileBytes(entry.name), expected) << entry.name;
  }
  EXPECT_EQ(ReadFileBytes(Victim()), ContentOf("victim")) << "written through a link out";
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path("folder"))) << "a file made through a link";
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << syscall_script::CallName(c.call); }
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

std::string InterruptName(const testing::TestParamInfo<InterruptCase>& info) {
  return syscall_script::CallName(info.param.call);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Lengths, PatchBlockTest, testing::ValuesIn(kBlockCases),
                         CaseName<BlockCase>);
INSTANTIATE_TEST_SUITE_P(Calls, ShortTransferTest, testing::ValuesIn(kShortCases),
                         CaseName<ShortCase>);
INSTANTIATE_TEST_SUITE_P(EachCall, InterruptedCallTest, testing::ValuesIn(kInterruptCases),
                         InterruptName);
INSTANTIATE_TEST_SUITE_P(Faults, CloseTest, testing::ValuesIn(kCloseCases), CaseName<CloseCase>);
INSTANTIATE_TEST_SUITE_P(Faults, RunEndsDeathTest, testing::ValuesIn(kEndCases),
                         CaseName<EndCase>);
INSTANTIATE_TEST_SUITE_P(Names, NameTest, testing::ValuesIn(kNameCases), CaseName<NameCase>);
