/*
 * Builds strace's argument list from the settings, leaving out options at their defaults.
 */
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
    // Comparing addresses finds the first element, which takes no comma: "trace=read,write".
    for (const std::string& call : s.calls) option += (&call == &s.calls[0] ? "" : ",") + call;
    words.insert(words.end(), {"-e", option});
  }
  for (const Injection& i : s.inject) {
    std::string option = "inject=" + i.call + ":" + i.action;
    // A call "read", action "error=EIO", first 2 and last 3 give
    // "inject=read:error=EIO:when=2..3". With `first` 0, `last` is ignored.
    if (i.first > 0) {
      option += ":when=" + std::to_string(i.first);
      if (i.last > 0) option += ".." + std::to_string(i.last);
    }
    words.insert(words.end(), {"-e", option});
  }
  return words;
}
