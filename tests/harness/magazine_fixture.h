// A made-up magazine directory: nobody has the real files, so the tests make
// them from a fixed pseudo-random stream, and work out the patched result
// from the patch table written out here on its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr char kInfo[] = "DIR8.DAT";
inline constexpr char kProgram[] = "QUORVA8.EXE";
inline constexpr char kPatch[] = "FIXING.DAT";

struct TableRow {
  const char* target;
  uint32_t position;
  uint32_t length;
  uint32_t source;  // offset of the block in FIXING.DAT
};
inline constexpr TableRow kTable[] = {
    {kInfo, 778849, 62424, 21},
    {kInfo, 841273, 44636, 62445},
    {kInfo, 900655, 768, 107081},
    {kProgram, 0, 27910, 107849},
};
inline constexpr uint32_t kPatchEnd = 135759;
inline constexpr uint32_t kInfoEnd = 901423;
inline constexpr uint32_t kProgramEnd = 27910;

std::string RandomBytes(size_t size, uint32_t stream);
std::string ReadFileBytes(const std::string& path);  // "" unless a regular file
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fresh directory, readable and writable by everybody so that an
// unprivileged run can use it; removed when the object goes.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path + "/" + name; }
  // A folder beside this one, outside it: made at the first call, removed
  // with this one. Where a link out of the magazine's folder leads.
  const std::string& Outside() const;
  std::string path;

 private:
  mutable std::string outside_;
};

// A directory on a file system of its own, `bytes` big: a disk that fills
// up for real. Needs root (to mount); `mounted` says whether it worked.
struct SmallDisk {
  explicit SmallDisk(size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  TempDir dir;
  bool mounted = false;
};

// The three files as a reader would have them: each target a little longer
// than its last row, FIXING.DAT with some bytes after its blocks.
struct Magazine {
  std::string info = RandomBytes(kInfoEnd + 1000, 1);
  std::string program = RandomBytes(kProgramEnd + 5000, 2);
  std::string patch = RandomBytes(kPatchEnd + 100, 3);
  // Files in the folder beside the magazine's (TempDir::Outside), by their
  // path in it, that a run must leave as they are.
  std::map<std::string, std::string> outside = {};
  void WriteTo(const TempDir& dir) const;
};

// `target` after the rows of the table for `name` are applied from `patch`;
// a gap before a row's position reads as zeros.
std::string Patched(const std::string& target, const char* name, const std::string& patch,
                    size_t rowsApplied = 4);

// The magazine's files in `dir` against `before` with the first `rows` rows
// of the table applied, FIXING.DAT and every file outside the folder
// untouched; "" when they agree.
std::string CheckRowsApplied(const TempDir& dir, const Magazine& before, size_t rows);
