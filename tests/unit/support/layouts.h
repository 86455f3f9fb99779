// Source and target buffers for comparing a fast copy with its plain loop: apart, one screen
// used twice, or two screens of different shapes whose bytes overlap in memory. The bytes
// are kept in exactly sized vectors, so the sanitizers catch any access outside them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/surface.h"

namespace vsk::test {

struct Layout {
  enum Kind { Apart, Same, Overlapping } kind = Apart;
  int sw = 1, sh = 1, tw = 1, th = 1;
  std::size_t so = 0, to = 0;  // byte offsets of the two buffers in `one` (Same, Overlapping)
  std::vector<std::uint8_t> one, src, dst;

  // A random layout of screens up to maxW x maxH, with a few small indices as pixels so
  // that the transparent colours tests use turn up often.
  static Layout random(std::mt19937& g, int maxW, int maxH) {
    const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    Layout l;
    l.kind = static_cast<Kind>(rnd(0, 2));
    l.sw = rnd(1, maxW);
    l.sh = rnd(1, maxH);
    l.tw = rnd(1, maxW);
    l.th = rnd(1, maxH);
    const std::size_t sbytes = std::size_t(l.sw) * l.sh;
    if (l.kind == Same) {
      l.tw = l.sw;
      l.th = l.sh;
      l.one.resize(sbytes);
    } else if (l.kind == Overlapping) {
      const std::size_t tbytes = std::size_t(l.tw) * l.th;
      // The target starts somewhere from before the source to inside it.
      const long shift = rnd(-static_cast<int>(tbytes) + 1, static_cast<int>(sbytes) - 1);
      l.so = shift < 0 ? std::size_t(-shift) : 0;
      l.to = shift < 0 ? 0 : std::size_t(shift);
      l.one.resize(std::max(l.so + sbytes, l.to + tbytes));
    } else {
      l.src.resize(sbytes);
      l.dst.resize(std::size_t(l.tw) * l.th);
    }
    for (auto* v : {&l.one, &l.src, &l.dst})
      for (auto& b : *v) b = static_cast<std::uint8_t>(rnd(0, 11));
    return l;
  }

  Surface source() {
    return Surface{kind == Apart ? src.data() : one.data() + so, sw, sh, 0, 0, 1};
  }
  Surface target(int curX, int curY) {
    std::uint8_t* p = kind == Apart ? dst.data() : one.data() + to;
    return Surface{p, tw, th, curX, curY, 1};
  }
  bool operator==(const Layout& o) const { return one == o.one && src == o.src && dst == o.dst; }
};

}  // namespace vsk::test
