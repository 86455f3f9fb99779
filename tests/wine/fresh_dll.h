// A second module of the plugin in one process: the archive a module opens first stays open
// for its life, so tests that open archives of their own each take a fresh copy.
#pragma once

#include <cstdint>
#include <string>

#include "host.h"

// A copy of the DLL under another name: a module of its own, with the state of a fresh load.
class FreshDll {
 public:
  explicit FreshDll(const std::string& tag) : path_("wt_fresh_" + tag + ".dll") {
    char src[MAX_PATH] = {};
    GetModuleFileNameA(host::dll(), src, MAX_PATH);
    if (CopyFileA(src, path_.c_str(), FALSE)) module_ = LoadLibraryA(path_.c_str());
    CHECK(module_ != nullptr);
  }
  ~FreshDll() {
    if (module_ != nullptr) FreeLibrary(module_);
    DeleteFileA(path_.c_str());
  }
  FreshDll(const FreshDll&) = delete;
  FreshDll& operator=(const FreshDll&) = delete;
  std::int32_t call(const char* name, host::Arg a1 = {}, host::Arg a2 = {}, host::Arg a3 = {},
                    host::Arg a4 = {}) {
    auto f = reinterpret_cast<host::Export>(
        module_ != nullptr ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr);
    if (f == nullptr) {
      CHECK(f != nullptr);
      return INT32_MIN;
    }
    return f(a1.w, a2.w, a3.w, a4.w);
  }

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};
