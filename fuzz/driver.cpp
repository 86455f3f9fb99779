// Replay driver for fuzz targets without libFuzzer: runs the target's seeds, then a fixed
// number of deterministic mutations of them (bit flips, byte changes, cuts, splices).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Seeds a target may supply; without it the driver starts from a few fixed byte strings.
extern "C" __attribute__((weak)) void vsk_fuzz_seeds(std::vector<std::string>* out);

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::atol(argv[1]) : 10000;
  std::vector<std::string> seeds;
  if (vsk_fuzz_seeds) vsk_fuzz_seeds(&seeds);
  if (seeds.empty()) seeds = {std::string(), std::string(64, '\0'), std::string(64, '\xff')};
  for (const std::string& s : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());

  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (long i = 0; i < runs; ++i) {
    std::string s = seeds[next() % seeds.size()];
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
          const std::string& o = seeds[next() % seeds.size()];
          if (!o.empty()) s += o.substr(next() % o.size());
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
  std::printf("fuzz replay: %zu seeds, %ld mutations, no fault\n", seeds.size(), runs);
  return 0;
}
