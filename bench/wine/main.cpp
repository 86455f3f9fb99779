// The comparison benchmark's Veskaro cases, timed in the real Veskaro.dll under Wine. Each
// output is checked against the plain loop before it is timed; the lines it prints ("case
// NAME SECONDS SAMPLES DIGEST STATUS") go beside the native times in ./scripts/bench's table.
//
// Usage: veskaro_bench_host [--time S] [--quick] [--dll PATH] [--serve] [FILTER...]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cases.h"

namespace {

HMODULE g_dll = nullptr;

vbench::Fn find_dll(const char* name) {
  return reinterpret_cast<vbench::Fn>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

// Checks a case's output once, then times it; prints its result line.
struct Runner {
  std::map<std::string, std::string> checked;  // case name: "" or why its output is wrong
  std::map<std::string, std::string> digests;
  std::map<std::string, vbench::Contender> timings;

  void run(vbench::Case& c, const vbench::Budget& budget) {
    auto seen = checked.find(c.name);
    if (seen == checked.end()) {
      c.select();
      c.reset();
      c.run();
      c.plain(c.ref());
      char dig[32];
      std::snprintf(dig, sizeof dig, "%016llx",
                    static_cast<unsigned long long>(vbench::digest(c.out())));
      digests[c.name] = dig;
      seen = checked.emplace(c.name, vbench::compare(c.out(), c.ref())).first;
      if (!seen->second.empty())
        std::fprintf(stderr, "CHECK FAILED %s: %s\n", c.name.c_str(), seen->second.c_str());
    }
    vbench::Contender& t = timings[c.name];
    if (seen->second.empty()) {
      c.select();
      t.name = "Veskaro";
      t.ctx = &c;
      t.run = [](void* q) { static_cast<vbench::Case*>(q)->run(); };
      t.in_place = c.in_place;
      if (c.in_place) t.reset = [](void* q) { static_cast<vbench::Case*>(q)->reset(); };
      std::vector<vbench::Contender> cs{t};
      vbench::measure(cs, budget);
      t = cs[0];
    }
    std::printf("case %s %.9g %d %s %s\n", c.name.c_str(), t.best, t.samples,
                digests[c.name].c_str(),
                seen->second.empty() ? "ok" : ("FAIL: " + seen->second).c_str());
    std::fflush(stdout);
  }
};

int run(int argc, char** argv) {
  vbench::Budget budget;
  std::vector<std::string> filters;
  std::string path = "Veskaro.dll";
  bool serve = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--time" && i + 1 < argc)
      budget.seconds = std::atof(argv[++i]);
    else if (a == "--quick")
      budget.quick = true;
    else if (a == "--dll" && i + 1 < argc)
      path = argv[++i];
    else if (a == "--serve")
      serve = true;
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
  Runner runner;
  if (serve) {
    // Driven by the native benchmark, one case at a time ("run NAME SECONDS", "quit"), so
    // that both sides time a case within the same few seconds.
    char line[512];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      char name[256];
      double seconds = 0;
      if (std::sscanf(line, "run %255s %lf", name, &seconds) != 2) break;
      vbench::Case* c = nullptr;
      for (auto& cp : cases)
        if (cp->name == name) c = cp.get();
      if (c == nullptr) {
        std::printf("case %s 0 0 0 FAIL: no such case\n", name);
        std::fflush(stdout);
        continue;
      }
      vbench::Budget b = budget;
      b.seconds = seconds;
      b.quick = seconds <= 0;
      runner.run(*c, b);
    }
  } else {
    for (auto& cp : cases)
      if (vbench::selected(cp->name, filters)) runner.run(*cp, budget);
  }
  int failures = 0;
  for (const auto& [name, why] : runner.checked) failures += !why.empty();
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
