#include "scripted_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "core/dos_codes.h"
#include "core/seams/file_system.h"
#include "magazine_fixture.h"

namespace {

ScriptedFiles* Current = nullptr;

struct OpenFile {
  std::string node;   // the name of the node read and written
  std::string asked;  // the name the program asked for, in capitals
  uint32_t position = 0;
  bool written = false;  // a write was asked of it
  bool writer = false;   // writes at close: a writer made, its bytes in `pending`
  std::string pending;
};

std::map<SystemFile, OpenFile> Handles;
SystemFile NextHandle = 5;

ScriptedFiles& Files() {
  if (Current == nullptr) throw std::logic_error("no scripted file system in use");
  return *Current;
}

std::string Capitals(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The name's node, found as the system finds names; nullptr if none.
const std::string* Lookup(const std::string& name) {
  ScriptedFiles& f = Files();
  if (f.nodes.count(name)) return &f.nodes.find(name)->first;
  if (f.rules->names != Names::kAnyCase) return nullptr;
  for (const auto& [stored, node] : f.nodes) {
    if (Capitals(stored) == Capitals(name)) return &stored;
  }
  return nullptr;
}

// The n-th call of `op` on `asked` (counted for every call), and its fault:
// the code, or 0 to go on as usual; `nothing` for a transfer that moves
// nothing.
uint16_t Fault(Operation op, const std::string& asked, bool* nothing = nullptr) {
  ScriptedFiles& f = Files();
  f.calls.push_back({op, asked});
  int nth = 0;
  for (const MemoryCall& c : f.calls) nth += c.op == op && c.file == asked;
  for (const FileFault& fault : f.faults) {
    if (fault.op != op || asked != fault.file || fault.nth != nth) continue;
    if (fault.error == Error::kMovesNothing) {
      if (nothing) *nothing = true;
      return 0;
    }
    return static_cast<uint16_t>(CodeOf(*f.rules, op, fault.file, fault.error));
  }
  return 0;
}

size_t Used() {
  size_t used = 0;
  for (const auto& [name, node] : Files().nodes) used += node.bytes.size();
  return used;
}

}  // namespace

void UseScriptedFiles(ScriptedFiles* files) {
  Current = files;
  Handles.clear();
}

void ScriptedFiles::LoadFrom(const std::string& dir) {
  nodes.clear();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    MemoryNode node;
    if (S_ISLNK(info.st_mode)) {
      const std::filesystem::path to = std::filesystem::read_symlink(entry.path());
      const bool plain = !to.has_parent_path();
      if (to == "/dev/null") {
        node.kind = MemoryNode::Kind::kDevice;
      } else if (plain || (to.is_absolute() && to.parent_path() == dir)) {
        node.kind = MemoryNode::Kind::kLink;
        node.target = to.filename().string();
      } else {
        node.kind = MemoryNode::Kind::kLinkOut;
      }
    } else if (S_ISDIR(info.st_mode)) {
      node.kind = MemoryNode::Kind::kDirectory;
    } else if (S_ISFIFO(info.st_mode)) {
      node.kind = MemoryNode::Kind::kFifo;
    } else if (S_ISREG(info.st_mode)) {
      node.bytes = ReadFileBytes(entry.path().string());
      node.readOnly = (info.st_mode & S_IWUSR) == 0;
    } else {
      node.kind = MemoryNode::Kind::kDevice;
    }
    nodes[name] = node;
  }
}

void ScriptedFiles::SaveTo(const std::string& dir) const {
  for (const auto& [name, node] : nodes) {
    if (node.kind == MemoryNode::Kind::kFile && node.changed) WriteFileBytes(dir + "/" + name, node.bytes);
  }
}

void ScriptedFiles::EndOfRun() {
  // What the run left open, the system closes; the web's writers are
  // dropped with their bytes.
  Handles.clear();
}

uint16_t SystemOpen(const char* name, SystemFile& file) {
  ScriptedFiles& f = Files();
  const std::string asked = Capitals(name);
  if (const uint16_t code = Fault(Operation::kOpen, asked)) return code;
  const std::string* found = Lookup(name);
  for (int links = 0; found && f.nodes.at(*found).kind == MemoryNode::Kind::kLink; ++links) {
    found = links < 8 ? Lookup(f.nodes.at(*found).target) : nullptr;
  }
  if (found == nullptr) return kDosFileNotFound;
  const MemoryNode& node = f.nodes.at(*found);
  // A device under the name opened as a file, where the system does so.
  const bool deviceOpens = !f.rules->deviceIsEmptyFile.empty();
  const bool opens = node.kind == MemoryNode::Kind::kFile ||
                     (node.kind == MemoryNode::Kind::kDevice && deviceOpens);
  if (!opens || node.readOnly) return kDosAccessDenied;
  file = NextHandle++;
  OpenFile& open = Handles[file];
  open.node = *found;
  open.asked = asked;
  return 0;
}

uint16_t SystemTransfer(SystemFile file, Direction direction, BlockBuffer buffer, uint16_t offset,
                        uint16_t count, Moved& moved) {
  ScriptedFiles& f = Files();
  OpenFile& open = Handles.at(file);
  MemoryNode& node = f.nodes.at(open.node);
  const bool reading = direction == Direction::kRead;
  bool nothing = false;
  if (const uint16_t code = Fault(reading ? Operation::kRead : Operation::kWrite, open.asked, &nothing)) {
    return code;
  }
  moved.final = f.rules->shortTransfers == ShortTransfers::kFinal;
  char* bytes = reinterpret_cast<char*>(buffer.at) + offset;
  const uint16_t atMost = reading ? f.readsAtMost : f.writesAtMost;
  size_t n = nothing ? 0 : atMost > 0 ? std::min(count, atMost) : count;
  if (node.kind == MemoryNode::Kind::kDevice) {
    moved.bytes = reading ? 0 : static_cast<uint16_t>(n);
    return 0;
  }
  if (reading) {
    const std::string& from = node.bytes;
    n = open.position >= from.size() ? 0 : std::min(n, from.size() - open.position);
    std::copy_n(from.begin() + open.position, n, bytes);
  } else {
    open.written = true;
    const bool atClose = f.rules->writes == Writes::kAtClose;
    if (atClose && !open.writer) {
      open.writer = true;  // a writer that keeps the file's bytes
      open.pending = node.bytes;
    }
    std::string& to = atClose ? open.pending : node.bytes;
    const size_t grows = open.position + n > to.size() ? open.position + n - to.size() : 0;
    if (f.room && grows > 0) {
      const size_t left = *f.room > Used() ? *f.room - Used() : 0;
      const FullDisk full = f.rules->fullDisk;
      if (full == FullDisk::kWholeOrError && grows > left) return kDosDiskWriteError;
      if (grows > left) n = to.size() > open.position ? to.size() - open.position + left : left;
      // Nothing more fits: an error, unless the system says so by the count.
      if (n == 0 && full != FullDisk::kPartSaysSo) return kDosDiskWriteError;
    }
    if (to.size() < open.position + n) to.resize(open.position + n, '\0');
    to.replace(open.position, n, bytes, n);
    if (!atClose && n > 0) node.changed = true;
  }
  open.position += static_cast<uint32_t>(n);
  moved.bytes = static_cast<uint16_t>(n);
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  OpenFile& open = Handles.at(file);
  // A system with no call for it only notes the position: nothing to fail.
  if (!CallsOf(*Files().rules, Operation::kSeek).empty()) {
    if (const uint16_t code = Fault(Operation::kSeek, open.asked)) return code;
  }
  open.position = position;
  return 0;
}

uint16_t SystemSize(SystemFile file, uint32_t& size) {
  OpenFile& open = Handles.at(file);
  if (const uint16_t code = Fault(Operation::kSize, open.asked)) return code;
  const MemoryNode& node = Files().nodes.at(open.node);
  size = static_cast<uint32_t>(std::min<size_t>(node.bytes.size(), UINT32_MAX));
  return 0;
}

uint16_t SystemFlush(SystemFile file) {
  // A system with no call for it has nothing to flush (a writer's close
  // puts its bytes in the file).
  if (CallsOf(*Files().rules, Operation::kFlush).empty()) return 0;
  return Fault(Operation::kFlush, Handles.at(file).asked);
}

uint16_t SystemClose(SystemFile file, bool) {
  ScriptedFiles& f = Files();
  const OpenFile open = Handles.at(file);
  Handles.erase(file);  // released whatever the result
  // Where the system is not asked to close a file only read.
  if (!f.rules->closesRead && !open.written) return 0;
  if (const uint16_t code = Fault(Operation::kClose, open.asked)) return code;
  if (open.writer) {
    MemoryNode& node = f.nodes.at(open.node);
    node.bytes = open.pending;
    node.changed = true;
  }
  return 0;
}

bool SystemListDirectory(void (*each)(const char* name, void* context), void* context) {
  ScriptedFiles& f = Files();
  // A system that finds a name in any case by itself lists nothing.
  if (f.rules->names == Names::kAnyCase) return false;
  if (Fault(Operation::kList, ".") != 0) return false;
  for (const auto& [name, node] : f.nodes) each(name.c_str(), context);
  return true;
}

namespace {
uint8_t RunCopyBuffer[kBlockBufferSize];
}  // namespace

BlockBuffer CopyBuffer() { return BlockBuffer{reinterpret_cast<uintptr_t>(RunCopyBuffer)}; }
