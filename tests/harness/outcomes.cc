/*
 * Builds the situations a fixer run is tested in, each an Outcome pairing a setup for the magazine
 * directory with the closing line, exit code, bells and file state to expect. Expect makes the
 * rows where a name becomes something else, Length those where a file has a chosen size, and
 * AllOutcomes joins them. PreparedRun writes the files, then applies the setup, which must change
 * the Magazine in step with the disk, because CheckFiles works out the wanted bytes from that
 * Magazine. A disk that fills up goes its own way, through PrepareFullDisk before the run and
 * CheckFullDisk after it.
 */
#include "outcomes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <ostream>
#include <stdexcept>

namespace {

// Compares addresses, not text: pass kInfo, kProgram or kPatch themselves, since the same letters
// held elsewhere would fall through to the patch.
std::string& BytesOf(Magazine& m, const char* name) {
  return name == kInfo ? m.info : name == kProgram ? m.program : m.patch;
}

// What a name can be instead of the file a reader would have there. Each
// setup keeps the magazine's bytes equal to what the name then reads as.
enum class Kind {
  kMissing, kReadOnly, kDirectory, kFifo, kDevice, kLinkToFile, kDanglingLink, kEmpty,
  kLinkWithin,
  // Links out of the folder, as an archive's author can make them: to a
  // file of the reader's own, or a folder.
  kLinkOut, kAbsoluteLinkOut, kLinkOutThroughLink, kLinkToFolderOutside, kLowerCaseLinkOut,
};

// Rests on the order of Kind: a new kind that stays in the folder must be declared above kLinkOut,
// one that leads out below it.
bool LeadsOut(Kind kind) { return kind >= Kind::kLinkOut; }

struct KindInfo {
  const char* name;
  std::function<void(const TempDir&, const char*, Magazine&)> make;
};

void Remove(const TempDir& dir, const char* name, std::string& bytes) {
  unlink(dir.Path(name).c_str());
  bytes.clear();
}

// The text of `to` is stored as it stands, so a relative one is resolved from the folder holding
// the link, not from the working directory.
void Link(const std::string& to, const std::string& at) {
  if (symlink(to.c_str(), at.c_str()) != 0) throw std::runtime_error("symlink " + at);
}

// The name's file moved to the folder beside the magazine's, where it stands
// for a file of the reader's own; its path there.
std::string MoveOutside(const TempDir& d, const char* name, Magazine& m) {
  const std::string to = d.Outside() + "/" + name;
  if (rename(d.Path(name).c_str(), to.c_str()) != 0) throw std::runtime_error("rename " + to);
  // The magazine's own bytes stay as they are, since a link put at the name still reads as them;
  // the copy under `outside` records what the moved file held.
  m.outside[name] = BytesOf(m, name);
  return to;
}

std::string Lower(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Iterates in the order of Kind, which sets the order of the rows in AllOutcomes; the text is the
// first half of each row's name, as in "MissingInfo".
const std::map<Kind, KindInfo> kKinds = {
    {Kind::kMissing, {"Missing", [](auto& d, auto name, auto& m) { Remove(d, name, BytesOf(m, name)); }}},
    {Kind::kReadOnly,
     {"ReadOnly", [](auto& d, auto name, auto&) { chmod(d.Path(name).c_str(), 0444); }}},
    {Kind::kDirectory, {"Directory", [](auto& d, auto name, auto& m) {
                          // The file has to go first, as mkdir fails on a name that exists.
                          Remove(d, name, BytesOf(m, name));
                          mkdir(d.Path(name).c_str(), 0777);
                        }}},
    {Kind::kFifo, {"Fifo", [](auto& d, auto name, auto& m) {
                     Remove(d, name, BytesOf(m, name));
                     mkfifo(d.Path(name).c_str(), 0666);
                   }}},
    {Kind::kDevice, {"Device", [](auto& d, auto name, auto& m) {
                       Remove(d, name, BytesOf(m, name));
                       // A link to the device does the work of a device node, which an ordinary
                       // user may not create.
                       Link("/dev/null", d.Path(name));
                     }}},
    {Kind::kLinkToFile, {"LinkToFile", [](auto& d, auto name, auto&) {
                           const std::string real = d.Path(std::string("real-") + name);
                           rename(d.Path(name).c_str(), real.c_str());
                           Link(real, d.Path(name));
                         }}},
    {Kind::kDanglingLink, {"DanglingLink", [](auto& d, auto name, auto& m) {
                             Remove(d, name, BytesOf(m, name));
                             Link("nowhere", d.Path(name));
                           }}},
    {Kind::kEmpty, {"Empty", [](auto& d, auto name, auto& m) {
                      BytesOf(m, name).clear();
                      WriteFileBytes(d.Path(name), "");
                    }}},
    {Kind::kLinkWithin, {"LinkWithin", [](auto& d, auto name, auto&) {
                           // The link holds the bare name, found in its own folder; LinkToFile
                           // stores the whole of what Path returns.
                           const std::string real = std::string("real-") + name;
                           rename(d.Path(name).c_str(), d.Path(real).c_str());
                           Link(real, d.Path(name));
                         }}},
    {Kind::kLinkOut, {"LinkOut", [](auto& d, auto name, auto& m) {
                        MoveOutside(d, name, m);
                        // The last part of the outside path: "/tmp/b" gives "b", and the link then
                        // climbs out by "../b/" and the name.
                        const std::string beside = d.Outside().substr(d.Outside().rfind('/') + 1);
                        Link("../" + beside + "/" + name, d.Path(name));
                      }}},
    {Kind::kAbsoluteLinkOut, {"AbsoluteLinkOut", [](auto& d, auto name, auto& m) {
                                Link(MoveOutside(d, name, m), d.Path(name));
                              }}},
    {Kind::kLinkOutThroughLink, {"LinkOutThroughLink", [](auto& d, auto name, auto& m) {
                                   // The name's own link points to a neighbour in the folder, and
                                   // only that second link leaves it, so looking at the first link
                                   // alone does not show the way out.
                                   const std::string hop = std::string("hop-") + name;
                                   Link(MoveOutside(d, name, m), d.Path(hop));
                                   Link(hop, d.Path(name));
                                 }}},
    {Kind::kLinkToFolderOutside, {"LinkToFolderOutside", [](auto& d, auto name, auto& m) {
                                    const std::string folder = d.Outside() + "/folder";
                                    mkdir(folder.c_str(), 0777);
                                    const std::string kept = std::string("folder/") + name;
                                    WriteFileBytes(d.Outside() + "/" + kept, BytesOf(m, name));
                                    // Recorded before Remove, which clears the very bytes copied
                                    // here.
                                    m.outside[kept] = BytesOf(m, name);
                                    Remove(d, name, BytesOf(m, name));
                                    Link(folder, d.Path(name));
                                  }}},
    // The name the fixer then looks for without regard to case; DIR8.DAT
    // itself is not there.
    {Kind::kLowerCaseLinkOut, {"LowerCaseLinkOut", [](auto& d, auto name, auto& m) {
                                 Link(MoveOutside(d, name, m), d.Path(Lower(name)));
                                 // Cleared only after MoveOutside has copied the bytes; nothing
                                 // stands under the exact name any more.
                                 BytesOf(m, name).clear();
                               }}},
};

// What the fixer must make of each: DIR8.DAT that will not open is the
// wrong directory; FIXING.DAT or QUORVA8.EXE that will not open is reported.
Outcome Expect(const char* name, Kind kind) {
  Outcome o;
  o.name = std::string(kKinds.at(kind).name) + (name == kInfo ? "Info" : name == kProgram ? "Program" : "Patch");
  o.setup = [name, kind](const TempDir& d, Magazine& m) { kKinds.at(kind).make(d, name, m); };
  o.readOnly = kind == Kind::kReadOnly ? name : nullptr;
  o.subject = name;
  // The kinds that still open for the fixer. Read-only is not among them, nor is any link that
  // leads out.
  const bool opens = kind == Kind::kLinkToFile || kind == Kind::kLinkWithin || kind == Kind::kEmpty;
  // 2 where nothing is found behind the name, 5 where something is there but refused. The
  // lower-case link out counts as 5, although the exact name is absent.
  const int code = kind == Kind::kMissing || kind == Kind::kDanglingLink ? 2 : 5;
  o.exitCode = 0;
  o.bells = 0;
  // The exit code stays 0 here: a wrong directory is told by its line and one bell, not by a
  // report.
  if (name == kInfo && !opens) {
    o.lastLine = kWrongDirectoryLine;
    o.bells = 1;
    o.files = Files::kUnchanged;
  } else if (name == kPatch && kind == Kind::kEmpty) {
    // An empty patch opens but is too short, so this case must come before the general one for
    // names that open.
    o.exitCode = 100;
    o.lastLine = ReportLine(100, Place::kPatchSize);
    o.files = Files::kUnchanged;
  } else if (opens) {
    o.lastLine = kAllDoneLine;
    o.files = Files::kBothPatched;
  } else {
    o.exitCode = code;
    const bool patch = name == kPatch;
    o.lastLine = ReportLine(code, patch ? Place::kOpenPatch : Place::kOpenProgram);
    // DIR8.DAT is patched before the program is opened, so a missing QUORVA8.EXE gives code 2 with
    // the info file already changed.
    o.files = patch ? Files::kUnchanged : Files::kInfoPatched;
  }
  if (LeadsOut(kind)) o.needs = Needs::kLinkOut;
  if (kind == Kind::kFifo) o.needs = Needs::kFifo;
  if (kind == Kind::kDevice) o.needs = Needs::kDevice;
  return o;
}

// A file cut to `length` bytes.
Outcome Length(const char* name, const std::string& label, size_t length) {
  Outcome o;
  o.name = label;
  o.setup = [name, length](const TempDir& d, Magazine& m) {
    std::string& bytes = BytesOf(m, name);
    // A length beyond the present size replaces all the bytes, not just the missing tail. `bytes`
    // refers into the magazine, so the disk and the record stay equal.
    bytes = length <= bytes.size() ? bytes.substr(0, length) : RandomBytes(length, 4);
    WriteFileBytes(d.Path(name), bytes);
  };
  // Outcome gives readOnly, exitCode, bells and files no default, so whoever builds a row must set
  // all four.
  o.readOnly = nullptr;
  // Only the patch has a least length: kPatchEnd - 1 gives 100, kPatchEnd gives 0. A target of any
  // length is patched to the end.
  const bool shortPatch = name == kPatch && length < kPatchEnd;
  o.exitCode = shortPatch ? 100 : 0;
  o.lastLine = shortPatch ? ReportLine(100, Place::kPatchSize) : kAllDoneLine;
  o.bells = 0;
  o.files = shortPatch ? Files::kUnchanged : Files::kBothPatched;
  return o;
}

}  // namespace

// Row names must stay unique, because OutcomeNamed returns the first match and would hide a later
// one.
std::vector<Outcome> AllOutcomes() {
  std::vector<Outcome> all;
  Outcome normal = Length(kPatch, "AllPresent", kPatchEnd + 100);
  all.push_back(normal);
  for (const char* name : {kPatch, kInfo, kProgram}) {
    for (const auto& [kind, info] : kKinds) all.push_back(Expect(name, kind));
  }
  // Each target ending before, inside and exactly at the end of each row.
  for (const TableRow& row : kTable) {
    // The row number comes from the element's address, so the loop must bind by reference; the
    // first row is 1.
    const std::string n = std::string(row.target == kInfo ? "Info" : "Program") + "Row" +
                          std::to_string(&row - kTable + 1);
    // A row at 0 has nothing before it. For one at 5000 of 300 bytes the three lengths are 4000,
    // 5150 and 5300. Other positions must be at least 1000.
    if (row.position > 0) all.push_back(Length(row.target, n + "EndsBefore", row.position - 1000));
    all.push_back(Length(row.target, n + "EndsInside", row.position + row.length / 2));
    all.push_back(Length(row.target, n + "EndsExactly", row.position + row.length));
  }
  all.push_back(Length(kPatch, "PatchOneByteShort", kPatchEnd - 1));
  all.push_back(Length(kPatch, "PatchExactlyLongEnough", kPatchEnd));
  all.push_back(Length(kPatch, "PatchTenMegabytes", 10 << 20));
  // The directory test comes before the size check.
  Outcome order = Expect(kInfo, Kind::kMissing);
  // Keeps the expectations for a missing DIR8.DAT, exit code 0 and one bell, though the empty
  // patch alone would give 100.
  order.name = "PatchEmptyAndInfoMissing";
  order.setup = [](const TempDir& d, Magazine& m) {
    Remove(d, kInfo, m.info);
    m.patch.clear();
    WriteFileBytes(d.Path(kPatch), m.patch);
  };
  all.push_back(order);
  return all;
}

Outcome OutcomeNamed(const std::string& name) {
  for (const Outcome& o : AllOutcomes()) {
    if (o.name == name) return o;
  }
  throw std::logic_error("no outcome " + name);
}

// An empty reason means the system can hold the row. The pointer returned leads into `rules`,
// which must outlive it.
const char* Outcome::NotHeldOn(const SystemRules& rules) const {
  const std::string* why = needs == Needs::kLinkOut ? &rules.noLinksOut
                           : needs == Needs::kFifo  ? &rules.noFifo
                           : needs == Needs::kDevice ? &rules.noDevice
                                                     : nullptr;
  return why == nullptr || why->empty() ? nullptr : why->c_str();
}

// Changes only device rows, and only where the system gives a text for deviceIsEmptyFile; other
// rows come back as plain copies. Those from Length have no subject, and return before it is read.
Outcome Outcome::On(const SystemRules& rules) const {
  Outcome o = *this;
  if (needs != Needs::kDevice || rules.deviceIsEmptyFile.empty()) return o;
  // FIXING.DAT reads as empty: too short; a target takes every write.
  const bool patch = std::string(subject) == kPatch;
  o.exitCode = patch ? 100 : 0;
  o.lastLine = patch ? ReportLine(100, Place::kPatchSize) : kAllDoneLine;
  o.bells = 0;
  o.files = patch ? Files::kUnchanged : Files::kThroughTheDevice;
  o.readOnly = nullptr;
  return o;
}

bool CanDropPrivileges() { return geteuid() == 0; }

namespace {

// The files after a run that patched one target and wrote the other into a
// device: the name still what the row made it, the other target patched.
std::string CheckThroughTheDevice(const TempDir& dir, const Magazine& before, const char* device) {
  std::string wrong;
  // lstat looks at the link itself, where stat would follow it to the device and miss a link
  // replaced by a file.
  struct stat info;
  if (lstat(dir.Path(device).c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    wrong += std::string(device) + " is no longer the link; ";
  }
  const char* other = std::string(device) == kInfo ? kProgram : kInfo;
  const std::string& otherBefore = other == kInfo ? before.info : before.program;
  if (ReadFileBytes(dir.Path(other)) != Patched(otherBefore, other, before.patch)) {
    wrong += std::string(other) + " not patched; ";
  }
  if (ReadFileBytes(dir.Path(kPatch)) != before.patch) wrong += "FIXING.DAT changed; ";
  return wrong;
}

}  // namespace

std::string CheckFiles(const Outcome& c, const TempDir& dir, const Magazine& before) {
  // Has its own check because the general one counts rows from the top of the table, and with
  // DIR8.DAT as the device only the last row shows in a file.
  if (c.files == Files::kThroughTheDevice) return CheckThroughTheDevice(dir, before, c.subject);
  const size_t rows = c.files == Files::kUnchanged ? 0 : c.files == Files::kInfoPatched ? 3 : 4;
  return CheckRowsApplied(dir, before, rows);
}

// The form googletest looks for when it prints a value, so a failing row shows by its name.
void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

PreparedRun::PreparedRun(const Outcome& outcome, ReadOnlyBy by) {
  before.WriteTo(dir);
  if (outcome.setup) outcome.setup(dir, before);
  if (!outcome.readOnly) return;
  if (by == ReadOnlyBy::kUnprivilegedRun) {
    // Only root has to drop: for anyone else the file's mode already refuses the write.
    asNobody = CanDropPrivileges();
    return;
  }
  immutable_ = std::make_unique<Immutable>(dir, outcome.readOnly);
  // A failed attempt matters only for root, who would write to the file despite its mode.
  if (geteuid() == 0 && !immutable_->ok) readOnlyFault = "chattr +i failed";
}

void PrepareFullDisk(SmallDisk& disk, Magazine& before) {
  // Must precede WriteTo, so that the file on the disk and `before` end at the same byte.
  before.info.resize(kTable[0].position);
  before.WriteTo(disk.dir);
}

std::string CheckFullDisk(const TempDir& disk, const Magazine& before) {
  std::string wrong;
  const std::string info = ReadFileBytes(disk.Path(kInfo));
  const std::string full = Patched(before.info, kInfo, before.patch, 1);
  // Any part of the first block may have arrived, even none, but not all of it. With the file
  // ending at 1000 and a block of 200, sizes 1000 to 1199 pass if their bytes match.
  if (info.size() < before.info.size() || info.size() >= full.size() ||
      info != full.substr(0, info.size())) {
    wrong += "DIR8.DAT holds bytes that are not the first block's; ";
  }
  if (ReadFileBytes(disk.Path(kPatch)) != before.patch) wrong += "FIXING.DAT changed; ";
  if (ReadFileBytes(disk.Path(kProgram)) != before.program) wrong += "QUORVA8.EXE changed; ";
  return wrong;
}
