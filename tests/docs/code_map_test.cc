// The file map (CODE-MAP) against the tree: every path it names is there,
// every file of the tree is named, and so is every folder that holds one;
// so that a rename or a new file cannot leave the map behind.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kTop = QUORVA8_SOURCE_DIR;

// The paths the map names, folders with their trailing slash.
std::set<std::string> Named() {
  std::set<std::string> named;
  std::ifstream map(kTop / "CODE-MAP");
  for (std::string line; std::getline(map, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string path;
    if (words >> path) named.insert(path);
  }
  return named;
}

// The files of the tree: what git holds or would take (ignored files, such
// as build directories, are not the tree's), or every file outside the
// build directories where the tree is not a git checkout.
std::set<std::string> TreeFiles() {
  std::set<std::string> files;
  const std::string command = "git -C '" + kTop.string() +
                              "' ls-files --cached --others --exclude-standard 2>/dev/null";
  if (FILE* git = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, git)) {
      std::string path = line;
      if (!path.empty() && path.back() == '\n') path.pop_back();
      if (fs::exists(kTop / path)) files.insert(path);  // a deletion not yet staged is gone
    }
    if (pclose(git) == 0 && !files.empty()) return files;
    files.clear();
  }
  for (auto it = fs::recursive_directory_iterator(kTop); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == ".git" || name == "node_modules" || name == "dist" ||
                               name.rfind("build", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), kTop).string());
  }
  return files;
}

TEST(CodeMap, NamesOnlyWhatIsThere) {
  const std::set<std::string> named = Named();
  ASSERT_FALSE(named.empty()) << "no CODE-MAP at " << kTop;
  for (const std::string& path : named) {
    const bool folder = path.back() == '/';
    const fs::path at = kTop / path;
    EXPECT_TRUE(folder ? fs::is_directory(at) : fs::is_regular_file(at))
        << "CODE-MAP names " << path << ", which is not in the tree";
  }
}

TEST(CodeMap, NamesEveryFileAndFolder) {
  const std::set<std::string> named = Named();
  ASSERT_FALSE(named.empty()) << "no CODE-MAP at " << kTop;
  for (const std::string& file : TreeFiles()) {
    EXPECT_TRUE(named.count(file)) << file << " is not in CODE-MAP";
    for (fs::path folder = fs::path(file).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
      EXPECT_TRUE(named.count(folder.string() + "/"))
          << "the folder " << folder.string() << "/ is not in CODE-MAP";
    }
  }
}

}  // namespace
