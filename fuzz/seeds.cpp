// libFuzzer builds: with VSK_FUZZ_WRITE_SEEDS=DIR set, the target's seeds are written into DIR
// as files at start-up, so that scripts/fuzz can hand them to libFuzzer as a corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" __attribute__((weak)) void vsk_fuzz_seeds(std::vector<std::string>* out);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("VSK_FUZZ_WRITE_SEEDS");
  if (dir == nullptr || vsk_fuzz_seeds == nullptr) return 0;
  std::vector<std::string> seeds;
  vsk_fuzz_seeds(&seeds);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03zu", i);
    if (std::FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb")) {
      std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
