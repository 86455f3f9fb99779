// Runs the built qvtool (QVTOOL_EXE) in the working directory and captures what it printed.
#pragma once

#include <gtest/gtest.h>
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

// The paths below the working directory, sorted: a refused run must leave them as they were.
inline std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A refused run: non-zero exit, one "qvtool: " line naming `words`, and no file made or left.
inline void expect_refused(const std::string& args, const std::string& words,
                           const std::vector<std::string>& before) {
  SCOPED_TRACE(args);
  const ToolRun r = qvtool_run(args);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("qvtool: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
  EXPECT_EQ(files_here(), before);
}

}  // namespace vsk::test
