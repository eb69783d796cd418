#include "strace_command.h"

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

const char* CallOf(Operation op) {
  switch (op) {
    case Operation::kOpen: return "openat";
    case Operation::kSeek: return "lseek";
    case Operation::kSize: return "%fstat";
    case Operation::kRead: return "read";
    case Operation::kWrite: return "write";
    case Operation::kFlush: return "fsync";
    case Operation::kClose: return "close";
    case Operation::kList: return "getdents64";
  }
  return "?";
}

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
  Injection injection;
  injection.call = CallOf(fault.op);
  const char* error = errnoName ? errnoName : ErrnoOf(fault.error);
  injection.action = error ? std::string("error=") + error : "retval=0";
  // The open of a file makes one fstat of its own, to see it is regular.
  injection.first = fault.op == Operation::kSize ? fault.nth + 1 : fault.nth;
  return injection;
}
