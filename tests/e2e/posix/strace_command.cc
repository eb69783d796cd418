#include "strace_command.h"

#include "system_rules.h"

std::vector<std::string> StraceCommand(const Strace& s) {
  std::vector<std::string> words = {"strace"};
  if (s.detached) words.push_back("-DD");
  if (s.children) words.insert(words.end(), {"-f", "-qq"});
  if (s.descriptorPaths) words.push_back("-y");
  if (s.stringLimit > 0) words.insert(words.end(), {"-s", std::to_string(s.stringLimit)});
  words.insert(words.end(), {"-o", s.log});
  for (const std::string& path : s.paths) words.insert(words.end(), {"-P", path});
  if (!s.calls.empty()) {
    std::string option = "trace=";
    for (const std::string& call : s.calls) option += (&call == &s.calls[0] ? "" : ",") + call;
    words.insert(words.end(), {"-e", option});
  }
  for (const Injection& i : s.inject) {
    std::string option = "inject=" + i.call + ":" + i.action;
    if (i.first > 0) {
      option += ":when=" + std::to_string(i.first);
      if (i.last > 0) option += ".." + std::to_string(i.last);
    }
    words.insert(words.end(), {"-e", option});
  }
  return words;
}

namespace {

const char* ErrnoOf(Error error) {
  switch (error) {
    case Error::kNotFound: return "ENOENT";
    case Error::kAccessDenied: return "EACCES";
    case Error::kNoHandles: return "EMFILE";
    case Error::kDiskFull: return "ENOSPC";
    case Error::kWriteProtected: return "EROFS";
    case Error::kNotReady: return "ENXIO";
    case Error::kDeviceFault: return "EIO";
    case Error::kInterrupted: return "EINTR";
    case Error::kMovesNothing: return nullptr;
  }
  return nullptr;
}

}  // namespace

Injection InjectionFor(const FileFault& fault, const char* errnoName) {
  // The first system call of the operation (the POSIX row's), counted on
  // the file as strace counts a call on a path it is given: the open of a
  // file makes one fstat of its own, to see it is regular, so a size is the
  // second.
  const SystemRules& posix = RulesNamed("Posix");
  Injection injection;
  const NormalCall* call = FindNormalCall(fault.op, fault.file, fault.nth);
  if (call != nullptr && MakesCall(posix, *call)) {
    const SystemCall first = SystemCallsOf(posix, *call, Counted::kOnItsFile).front();
    injection.call = first.name;
    injection.first = first.nth;
  } else {
    injection.call = CallsOf(posix, fault.op).front();
    injection.first = fault.nth;
  }
  const char* error = errnoName ? errnoName : ErrnoOf(fault.error);
  injection.action = error ? std::string("error=") + error : "retval=0";
  return injection;
}
