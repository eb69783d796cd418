// A scripted file system: an in-memory double of the calls under the file
// services (core/seams/file_system.h), with the semantics of the system
// whose row (system_rules.h) a test chooses (what ninja's VirtualFileSystem
// is to its disk interface). The row says all it does that differs:
// - names: as they are, found in another case only through the directory's
//   listing, or in any case by the system itself;
// - anything but a regular file refused (5), and so is a link out of the
//   directory; where the row says so, a device under the name opened as
//   DOS opens one (reads nothing, takes every write);
// - short transfers asked again, or all one call will ever move
//   (`moved.final`): fewer bytes are the end of the file or a full disk;
// - a disk that fills up: part of a write taken, then an error (or, where
//   the system says how much it took, a write of 0 bytes), or a write taken
//   whole or not at all;
// - writes in the file at once, or through a writer made at a target's
//   first write, seen in the file only once it is closed and dropped at the
//   end of the run;
// - only the calls the system makes: a seek it only notes, a flush it has
//   no call for, the close of a file only read it is not asked to make.
// Faults come from the one vocabulary (file_faults.h): the n-th call of an
// operation on a file gives the error, as the row says the run reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_faults.h"
#include "system_rules.h"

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
  const SystemRules* rules = &AllSystemRules().front();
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
