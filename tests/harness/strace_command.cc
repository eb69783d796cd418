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
    std::string spec = "trace=";
    for (const std::string& call : s.calls) spec += (&call == &s.calls[0] ? "" : ",") + call;
    words.insert(words.end(), {"-e", spec});
  }
  for (const Injection& i : s.inject) {
    std::string spec = "inject=" + i.call + ":" + i.action;
    if (i.first > 0) {
      spec += ":when=" + std::to_string(i.first);
      if (i.last > 0) spec += ".." + std::to_string(i.last);
    }
    words.insert(words.end(), {"-e", spec});
  }
  return words;
}
