// Seeds for the geometry fuzzers: inputs of every mode, from a fixed generator, so that the
// first runs reach each export and each layout at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

inline void geometry_seeds(std::vector<std::string>* out, int count = 24, std::size_t bytes = 48) {
  std::uint64_t s = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < count; ++i) {
    std::string v(bytes, '\0');
    for (char& c : v) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      c = static_cast<char>(s >> 24);
    }
    v[0] = static_cast<char>(i);  // mode and call follow the count
    v[1] = static_cast<char>(i / 2);
    out->push_back(v);
  }
}

}  // namespace fuzz
