// A fresh directory for one test, made the working directory while the test runs, so that
// relative file names of tests running side by side never meet. Removed with its files.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vsk::test {

class TempDir {
 public:
  TempDir() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) home_ = cwd;
    char name[] = "vsk_tmp_XXXXXX";
    if (mkdtemp(name) != nullptr) {
      path_ = home_ + "/" + name;
      ok_ = chdir(path_.c_str()) == 0;
    }
  }
  ~TempDir() {
    if (path_.empty()) return;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") std::remove((path_ + "/" + n).c_str());
      }
      closedir(d);
    }
    if (chdir(home_.c_str()) != 0) return;
    rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string home_;
  std::string path_;
  bool ok_ = false;
};

}  // namespace vsk::test
