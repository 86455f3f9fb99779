// Colours in a perceptual space (OKLab) and the nearest entry of a palette there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qvtool {

using Rgb = std::array<std::uint8_t, 3>;

struct Lab {
  float l = 0, a = 0, b = 0;
};

Lab to_lab(Rgb c);
// The nearest 8-bit sRGB colour, each channel rounded and clamped.
Rgb to_rgb(Lab c);

inline float distance2(Lab x, Lab y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The palette entry nearest a colour, ties to the lower index. Entries may be left out (the
// key): they are never found. The entries are sorted by lightness and the search stops once
// the lightness alone is farther than the best found.
class Nearest {
 public:
  Nearest(const std::vector<Lab>& entries, const std::vector<bool>& excluded);
  int find(Lab c) const;
  bool empty() const { return order_.empty(); }

 private:
  struct Entry {
    Lab lab;
    int index;
  };
  std::vector<Entry> order_;
};

}  // namespace qvtool
