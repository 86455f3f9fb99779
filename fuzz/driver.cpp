// Replay driver for fuzz targets without libFuzzer:
//   NAME [RUNS] [DIR_OR_FILE...]
// runs the target's seeds, every file given (directories: every file in them, a missing one
// counts as empty), then RUNS deterministic mutations (bit flips, byte changes, cuts, splices)
// of seeds and files. VSK_FUZZ_NO_SEEDS=1 leaves the seeds out, so that the files alone are
// replayed.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Seeds a target may supply; without it the driver starts from a few fixed byte strings.
extern "C" __attribute__((weak)) void vsk_fuzz_seeds(std::vector<std::string>* out);

namespace {

void add_file(const std::string& path, std::vector<std::string>& out) {
  std::ifstream f(path, std::ios::binary);
  out.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void add_path(const std::string& path, std::vector<std::string>& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) return add_file(path, out);
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) add_file(path + "/" + n, out);
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::atol(argv[1]) : 10000;
  std::vector<std::string> inputs;
  const char* noSeeds = std::getenv("VSK_FUZZ_NO_SEEDS");
  if (vsk_fuzz_seeds && !(noSeeds && *noSeeds == '1')) vsk_fuzz_seeds(&inputs);
  const std::size_t seeds = inputs.size();
  for (int i = 2; i < argc; ++i) add_path(argv[i], inputs);
  for (const std::string& s : inputs)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  if (inputs.empty()) inputs = {std::string(), std::string(64, '\0'), std::string(64, '\xff')};

  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (long i = 0; i < runs; ++i) {
    std::string s = inputs[next() % inputs.size()];
    const int edits = 1 + static_cast<int>(next() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::uint64_t r = next();
      switch (r % 5) {
        case 0:
          if (!s.empty()) s[next() % s.size()] ^= static_cast<char>(1u << (r >> 8) % 8);
          break;
        case 1:
          if (!s.empty()) s[next() % s.size()] = static_cast<char>(next());
          break;
        case 2:
          if (!s.empty()) s.resize(next() % s.size());
          break;
        case 3:
          s.insert(s.empty() ? 0 : next() % s.size(), 1 + next() % 8, static_cast<char>(next()));
          break;
        default: {
          const std::string& o = inputs[next() % inputs.size()];
          if (!o.empty()) s += o.substr(next() % o.size());
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
  std::printf("fuzz replay: %zu seeds, %zu files, %ld mutations, no fault\n", seeds,
              inputs.size() - seeds, runs);
  return 0;
}
