/*
 * Makes the test files, puts them in a temporary directory and checks what a run left there. The
 * contents are reproducible, so the expected files are computed from the originals and the patch
 * table and compared byte for byte. The directories belong to objects that remove them, or unmount
 * them first, when they go.
 */
#include "magazine_fixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// The same size and stream give the same bytes on every system, since the standard fixes the
// output of mt19937.
std::string RandomBytes(size_t size, uint32_t stream) {
  std::mt19937 gen(0x0C7A1994u + stream);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";  // never wait on a FIFO
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  // Set apart from the creation, where the umask would take bits away: 022 would leave 0644.
  chmod(path.c_str(), 0666);
}

TempDir::TempDir() {
  char name[] = "/tmp/quorva8-test-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp");
  path = name;
  // mkdtemp makes the directory with mode 0700, which would shut out an unprivileged run.
  chmod(name, 0777);
}

TempDir::~TempDir() {
  std::error_code ignored;
  for (const std::string& made : {path, outside_}) {
    if (made.empty()) continue;
    // A test may have left the directory read-only, which would stop its entries from being
    // removed. Errors are ignored, as a destructor must not throw.
    std::filesystem::permissions(made, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(made, ignored);
  }
}

const std::string& TempDir::Outside() const {
  if (outside_.empty()) {
    const std::string beside = path + "-outside";
    if (mkdir(beside.c_str(), 0777) != 0) throw std::runtime_error("mkdir " + beside);
    chmod(beside.c_str(), 0777);
    // Kept only once the folder exists, so the destructor never removes one this object did not
    // make.
    outside_ = beside;
  }
  return outside_;
}

SmallDisk::SmallDisk(size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted = mount("quorva8-test", dir.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Runs before the member `dir` is destroyed, so the mount is gone when its directory is removed.
  // MNT_DETACH works even with a file still open there.
  if (mounted) umount2(dir.path.c_str(), MNT_DETACH);
}

void Magazine::WriteTo(const TempDir& dir) const {
  WriteFileBytes(dir.Path(kInfo), info);
  WriteFileBytes(dir.Path(kProgram), program);
  WriteFileBytes(dir.Path(kPatch), patch);
}

// `rowsApplied` counts rows of the whole table, not of this target: 3 gives DIR8.DAT all its rows
// and QUORVA8.EXE none.
std::string Patched(const std::string& target, const char* name, const std::string& patch,
                    size_t rowsApplied) {
  std::string result = target;
  for (size_t i = 0; i < rowsApplied && i < std::size(kTable); ++i) {
    const TableRow& row = kTable[i];
    if (std::string(row.target) != name) continue;
    // An empty DIR8.DAT grows to 841273 bytes at the first row; later the bytes from 885909 up to
    // 900655 stay zero.
    if (result.size() < row.position + row.length) result.resize(row.position + row.length, '\0');
    result.replace(row.position, row.length, patch, row.source, row.length);
  }
  return result;
}

namespace {

// Every file beside the folder as it was, and no other there.
std::string CheckOutside(const TempDir& dir, const Magazine& before) {
  // Returns before calling Outside(), which would make the folder.
  if (before.outside.empty()) return "";
  std::string wrong;
  std::map<std::string, std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Outside(), ignored)) {
    if (entry.is_regular_file(ignored)) {
      found[std::filesystem::relative(entry.path(), dir.Outside()).string()] =
          ReadFileBytes(entry.path().string());
    }
  }
  for (const auto& [name, bytes] : found) {
    const auto it = before.outside.find(name);
    if (it == before.outside.end()) wrong += name + " made outside the folder; ";
    else if (it->second != bytes) wrong += name + " outside the folder changed; ";
  }
  for (const auto& [name, bytes] : before.outside) {
    if (!found.count(name)) wrong += name + " outside the folder gone; ";
  }
  return wrong;
}

}  // namespace

std::string CheckRowsApplied(const TempDir& dir, const Magazine& before, size_t rows) {
  std::string wrong;
  if (ReadFileBytes(dir.Path(kPatch)) != before.patch) wrong += "FIXING.DAT changed; ";
  if (ReadFileBytes(dir.Path(kInfo)) != Patched(before.info, kInfo, before.patch, rows)) {
    wrong += "DIR8.DAT is not as far as the run got; ";
  }
  if (ReadFileBytes(dir.Path(kProgram)) != Patched(before.program, kProgram, before.patch, rows)) {
    wrong += "QUORVA8.EXE is not as far as the run got; ";
  }
  wrong += CheckOutside(dir, before);
  return wrong;
}
