// The oracle's lists written out by hand, apart from the code (file_faults.h,
// system_rules.h): the file operations of a normal run, and the faults each
// system's row gives at each of them with the code it reports. The
// harness's checks (harness_checks_test.cc) hold the oracle to them, and
// the in-process suite its table of faults, so that a list that shrinks or
// changes fails, naming what went missing.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "locations.h"
#include "magazine_fixture.h"

namespace by_hand {

// The file operations of a normal run, in order, from what the fixer is
// meant to do: where each failure is reported, and the rows written and in
// closed targets before it.
struct HandCall {
  const char* op;
  const char* file;
  int nth;
  Place place;
  bool directoryTest;
  size_t written, closed;
};

inline const HandCall kHandCalls[] = {
    {"open", kPatch, 1, Place::kOpenPatch, false, 0, 0},
    {"seek", kPatch, 1, Place::kSeekPatch, false, 0, 0},
    {"open", kInfo, 1, Place::kOpenPatch, true, 0, 0},
    {"size", kPatch, 1, Place::kPatchSize, false, 0, 0},
    {"seek", kInfo, 1, Place::kSeekTarget, false, 0, 0},
    {"read", kPatch, 1, Place::kReadSource, false, 0, 0},
    {"write", kInfo, 1, Place::kWriteTarget, false, 0, 0},
    {"seek", kInfo, 2, Place::kSeekTarget, false, 1, 0},
    {"read", kPatch, 2, Place::kReadSource, false, 1, 0},
    {"write", kInfo, 2, Place::kWriteTarget, false, 1, 0},
    {"seek", kInfo, 3, Place::kSeekTarget, false, 2, 0},
    {"read", kPatch, 3, Place::kReadSource, false, 2, 0},
    {"write", kInfo, 3, Place::kWriteTarget, false, 2, 0},
    {"flush", kInfo, 1, Place::kCloseInfo, false, 3, 0},
    {"close", kInfo, 1, Place::kCloseInfo, false, 3, 0},
    {"open", kProgram, 1, Place::kOpenProgram, false, 3, 3},
    {"seek", kProgram, 1, Place::kSeekTarget, false, 3, 3},
    {"read", kPatch, 4, Place::kReadSource, false, 3, 3},
    {"write", kProgram, 1, Place::kWriteTarget, false, 3, 3},
    {"flush", kProgram, 1, Place::kCloseProgram, false, 4, 3},
    {"close", kProgram, 1, Place::kCloseProgram, false, 4, 3},
    {"close", kPatch, 1, Place::kClosePatch, false, 4, 4},
};

// The errors each system's row gives at each kind of call, each with its
// code: a call of a normal run is its operation, a close told apart by
// whether its file was written (a target) or only read (FIXING.DAT).
using HandErrors = std::map<std::string, std::vector<std::pair<const char*, int>>>;

// POSIX, Windows and DOS alike, POSIX's calls cut short by a signal besides.
inline HandErrors DiskErrors(bool interrupted) {
  HandErrors errors = {
      {"open", {{"NotFound", 2}, {"AccessDenied", 5}, {"NoHandles", 4}, {"WriteProtected", 150},
                {"NotReady", 152}, {"DeviceFault", 162}}},
      {"seek", {{"DeviceFault", 162}}},
      {"size", {{"DeviceFault", 162}}},
      {"read", {{"DeviceFault", 161}, {"MovesNothing", 100}}},
      {"write", {{"DiskFull", 101}, {"DeviceFault", 160}, {"MovesNothing", 101}}},
      {"flush", {{"DiskFull", 101}, {"DeviceFault", 160}}},
      {"close of a target", {{"DiskFull", 101}, {"DeviceFault", 160}}},
      {"close of FIXING.DAT", {{"DeviceFault", 162}}},
  };
  if (interrupted) {
    for (auto& [kind, list] : errors) list.push_back({"Interrupted", 0});
  }
  return errors;
}

// The web: no seek, no flush, no close of a file only read; at every call
// it makes a name gone or refused, its storage full, a general failure;
// and a read that sees FIXING.DAT end.
inline HandErrors WebErrors() {
  const std::vector<std::pair<const char*, int>> any = {
      {"NotFound", 2}, {"AccessDenied", 5}, {"DiskFull", 101}, {"DeviceFault", 162}};
  std::vector<std::pair<const char*, int>> read = any;
  read.push_back({"MovesNothing", 100});
  return {{"open", any}, {"size", any}, {"read", read}, {"write", any}, {"close of a target", any}};
}

inline const std::map<std::string, HandErrors> kHandFaults = {
    {"Posix", DiskErrors(true)},
    {"Windows", DiskErrors(false)},
    {"Dos", DiskErrors(false)},
    {"Web", WebErrors()},
};

// The kind of a call of kHandCalls, as the tables above name it.
inline std::string KindOf(const std::string& op, const std::string& file) {
  if (op != "close") return op;
  return file == kPatch ? "close of FIXING.DAT" : "close of a target";
}

// One fault of a system's table, at one call of kHandCalls.
struct HandFault {
  const HandCall* call;
  const char* error;
  int code;
};

// Every fault of the system's table (none for a system it has none for), in
// the run's order.
inline std::vector<HandFault> HandFaultsOf(const std::string& system) {
  std::vector<HandFault> all;
  const auto hand = kHandFaults.find(system);
  if (hand == kHandFaults.end()) return all;
  for (const HandCall& c : kHandCalls) {
    const auto errors = hand->second.find(KindOf(c.op, c.file));
    if (errors == hand->second.end()) continue;
    for (const auto& [error, code] : errors->second) all.push_back({&c, error, code});
  }
  return all;
}

}  // namespace by_hand
