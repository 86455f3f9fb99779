// The comparison benchmark's Veskaro cases, timed in the real Veskaro.dll under Wine. Each
// output is checked against the plain loop before it is timed; the lines it prints ("case
// NAME SECONDS SAMPLES DIGEST STATUS") go beside the native times in ./scripts/bench's table.
//
// Usage: veskaro_bench_host [--time S] [--quick] [--dll PATH] [FILTER...]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cases.h"

namespace {

HMODULE g_dll = nullptr;

vbench::Fn find_dll(const char* name) {
  return reinterpret_cast<vbench::Fn>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

int run(int argc, char** argv) {
  vbench::Budget budget;
  std::vector<std::string> filters;
  std::string path = "Veskaro.dll";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--time" && i + 1 < argc)
      budget.seconds = std::atof(argv[++i]);
    else if (a == "--quick")
      budget.quick = true;
    else if (a == "--dll" && i + 1 < argc)
      path = argv[++i];
    else
      filters.push_back(a);
  }
  g_dll = LoadLibraryA(path.c_str());
  if (g_dll == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 2;
  }
  std::string dir = std::filesystem::temp_directory_path().string();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  auto cases = vbench::make_cases(find_dll, dir);
  int failures = 0;
  for (auto& cp : cases) {
    vbench::Case& c = *cp;
    if (!vbench::selected(c.name, filters)) continue;
    c.select();
    c.reset();
    c.run();
    c.plain();
    const std::string why = vbench::compare(c.out(), c.ref());
    const auto dig = static_cast<unsigned long long>(vbench::digest(c.out()));
    double best = 0;
    int samples = 0;
    if (why.empty()) {
      vbench::Case* p = &c;
      std::vector<vbench::Contender> cs(1);
      cs[0].name = "Veskaro";
      cs[0].ctx = p;
      cs[0].run = [](void* q) { static_cast<vbench::Case*>(q)->run(); };
      cs[0].in_place = c.in_place;
      if (c.in_place) cs[0].reset = [](void* q) { static_cast<vbench::Case*>(q)->reset(); };
      vbench::measure(cs, budget);
      best = cs[0].best;
      samples = cs[0].samples;
    } else {
      ++failures;
      std::fprintf(stderr, "CHECK FAILED %s: %s\n", c.name.c_str(), why.c_str());
    }
    std::printf("case %s %.9g %d %016llx %s\n", c.name.c_str(), best, samples, dig,
                why.empty() ? "ok" : ("FAIL: " + why).c_str());
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veskaro_bench_host: %s\n", e.what());
    return 2;
  }
}
