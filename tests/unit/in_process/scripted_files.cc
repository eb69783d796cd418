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
  bool web_writer = false;  // the web: a writer made, its bytes in `pending`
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

bool FindsAnyCase(System system) { return system == System::kWindows || system == System::kDos; }

// The name's node, found as the system finds names; nullptr if none.
const std::string* Lookup(const std::string& name) {
  ScriptedFiles& f = Files();
  if (f.nodes.count(name)) return &f.nodes.find(name)->first;
  if (!FindsAnyCase(f.system)) return nullptr;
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
    const NormalCall call{op, fault.file, nth, Place::kOpenPatch, false, 0, 0};
    return static_cast<uint16_t>(CodeOf(f.system, call, fault.error));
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
  // DOS opens a device under the name as it opens a file.
  const bool opens = node.kind == MemoryNode::Kind::kFile ||
                     (node.kind == MemoryNode::Kind::kDevice && f.system == System::kDos);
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
  // DOS and the browser move all they will in one call.
  moved.final = f.system == System::kDos || f.system == System::kWeb;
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
    const bool web = f.system == System::kWeb;
    if (web && !open.web_writer) {
      open.web_writer = true;  // a writer that keeps the file's bytes
      open.pending = node.bytes;
    }
    std::string& to = web ? open.pending : node.bytes;
    const size_t grows = open.position + n > to.size() ? open.position + n - to.size() : 0;
    if (f.room && grows > 0) {
      const size_t left = *f.room > Used() ? *f.room - Used() : 0;
      // The browser's storage takes a write whole or not at all.
      if (web && grows > left) return kDosDiskWriteError;
      if (grows > left) n = to.size() > open.position ? to.size() - open.position + left : left;
      if (n == 0 && f.system != System::kDos) return kDosDiskWriteError;  // the next call: full
    }
    if (to.size() < open.position + n) to.resize(open.position + n, '\0');
    to.replace(open.position, n, bytes, n);
    if (!web && n > 0) node.changed = true;
  }
  open.position += static_cast<uint32_t>(n);
  moved.bytes = static_cast<uint16_t>(n);
  return 0;
}

uint16_t SystemSeek(SystemFile file, uint32_t position) {
  OpenFile& open = Handles.at(file);
  // The web only notes a position: there is no call to fail.
  if (Files().system != System::kWeb) {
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
  // The web has nothing to flush: a writer's close puts its bytes in the file.
  if (Files().system == System::kWeb) return 0;
  return Fault(Operation::kFlush, Handles.at(file).asked);
}

uint16_t SystemClose(SystemFile file, bool) {
  ScriptedFiles& f = Files();
  const OpenFile open = Handles.at(file);
  Handles.erase(file);  // released whatever the result
  // The web asks nothing to close a file it never wrote.
  if (f.system == System::kWeb && !open.web_writer) return 0;
  if (const uint16_t code = Fault(Operation::kClose, open.asked)) return code;
  if (open.web_writer) {
    MemoryNode& node = f.nodes.at(open.node);
    node.bytes = open.pending;
    node.changed = true;
  }
  return 0;
}

bool SystemListDirectory(void (*each)(const char* name, void* context), void* context) {
  ScriptedFiles& f = Files();
  // Windows and DOS find a name in any case by themselves.
  if (FindsAnyCase(f.system)) return false;
  if (Fault(Operation::kList, ".") != 0) return false;
  for (const auto& [name, node] : f.nodes) each(name.c_str(), context);
  return true;
}

namespace {
uint8_t RunCopyBuffer[kBlockBufferSize];
}  // namespace

BlockBuffer CopyBuffer() { return BlockBuffer{reinterpret_cast<uintptr_t>(RunCopyBuffer)}; }
