// Runs the built qvtool (QVTOOL_EXE) in the working directory and captures what it printed.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vsk::test {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
  int status;
  std::string out, err;
};

inline ToolRun qvtool_run(const std::string& args) {
  const std::string cmd = std::string(QVTOOL_EXE) + " " + args + " >run.out 2>run.err";
  const int raw = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text("run.out"), read_text("run.err")};
  std::remove("run.out");
  std::remove("run.err");
  return r;
}

// The names in the working directory, sorted: a refused run must leave them as they were.
inline std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vsk::test
