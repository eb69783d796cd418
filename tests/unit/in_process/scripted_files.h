// A scripted file system: an in-memory double of the calls under the file
// services (core/seams/file_system.h), with each system's semantics chosen
// per test (what ninja's VirtualFileSystem is to its disk interface):
// - POSIX: a name as it is, found in another case only through the
//   directory's listing; anything but a regular file refused (5), and so is
//   a link out of the directory; a short transfer asked again; writes in the
//   file at once.
// - Windows: a name found in any case by the system; anything but a file on
//   a disk refused (5), and so is a link out of the directory; a short
//   transfer asked again; writes at once.
// - DOS: a name in any case; a device under the name opened as DOS opens
//   one (reads nothing, takes every write); one transfer moves all it will
//   (`moved.final`): fewer bytes are the end of the file or a full disk.
// - The web: a name as it is, found in another case through the listing; a
//   seek only noted; a file's writer made at its first write, what it
//   writes seen in the file only once it is closed, and dropped at the end
//   of the run; nothing to flush; a read gives all there is at once.
// Faults come from the one vocabulary (file_faults.h): the n-th call of an
// operation on a file gives the error, as that system would report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_faults.h"

struct MemoryNode {
  // kLinkOut: a link to anything outside the directory.
  enum class Kind { kFile, kDirectory, kFifo, kDevice, kLink, kLinkOut };
  Kind kind = Kind::kFile;
  std::string bytes;     // kFile
  bool readOnly = false; // kFile: refused for writing
  std::string target;    // kLink: the name it points to, in the same directory
  bool changed = false;  // kFile: written by a run
};

// One call the file services made, for a test of their order.
struct MemoryCall {
  Operation op;
  std::string file;  // the name the program asked for, in capitals
};

struct ScriptedFiles {
  System system = System::kPosix;
  std::map<std::string, MemoryNode> nodes;  // the current directory, by name
  // Bytes the disk takes beyond what its files hold: a disk that fills up.
  std::optional<size_t> room;
  // At most this many bytes a read or a write moves; 0 for all asked.
  uint16_t readsAtMost = 0;
  uint16_t writesAtMost = 0;
  std::vector<FileFault> faults;
  std::vector<MemoryCall> calls;

  // The directory's entries: its regular files (read-only without a write
  // bit), directories, FIFOs, links (a link to /dev/null a device; to a
  // plain name, or to a name of `dir` by its absolute path, a link in it;
  // any other a link out).
  void LoadFrom(const std::string& dir);
  // The files a run changed, written back.
  void SaveTo(const std::string& dir) const;
  // The end of a run: what is still open is let go (on the web its writers
  // dropped, their files as they were).
  void EndOfRun();
};

// The file system the calls of file_system.h act on, while a test sets one.
void UseScriptedFiles(ScriptedFiles* files);
