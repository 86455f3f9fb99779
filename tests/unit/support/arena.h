// Random layouts for row kernels: one exactly sized byte arena (the sanitizers watch its ends)
// holding both the source and the target, so that they overlap in every way, or lie apart.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vsk::test {

struct Arena {
  std::mt19937 rng;
  explicit Arena(unsigned seed) : rng(seed) {}
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Bytes of a few small values, so that keys and zeros turn up often.
  std::vector<std::uint8_t> bytes(int n, int values = 6) {
    std::vector<std::uint8_t> v(static_cast<size_t>(n));
    for (auto& b : v) b = static_cast<std::uint8_t>(rnd(0, values - 1) * 37 % 256);
    return v;
  }
  // A start for a range of `len` bytes in an arena of `size`, often right next to `near`, or
  // at the other end of a range as long from `near`: on, just before or just after the bytes
  // at its far end, where the choice between a kernel's fast and ordered paths lies.
  int start(int size, int len, int near) {
    const int hi = size - len;
    if (hi <= 0) return 0;
    const int how = rnd(0, 3);
    if (how <= 1) {
      const int s =
          how == 0 ? near + rnd(-40, 40) : near + (rnd(0, 1) == 0 ? 1 : -1) * (len + rnd(-4, 1));
      if (s >= 0 && s <= hi) return s;
    }
    return rnd(0, hi);
  }
};

}  // namespace vsk::test
