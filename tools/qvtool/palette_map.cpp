/*
 * Turns a picture into palette indices by finding the nearest entry in Lab space. Pixels whose
 * alpha is below the threshold keep the key index, and the key is barred from the search so that
 * no opaque pixel can take it. Without dithering each colour is looked up through a small cache;
 * with it, the error of each opaque pixel is spread to its neighbours row by row.
 */
#include "palette_map.h"

#include <algorithm>

#include "bytes.h"
#include "quantize.h"

namespace qvtool {
namespace {

// Art repeats colours: one slot per hashed colour remembers its entry.
class Cache {
 public:
  explicit Cache(const Nearest& n) : nearest_(n), slots_(kSlots, kEmpty) {}
  std::uint8_t find(Rgb c) {
    const std::uint32_t v = pack(c);
    // The multiplication wraps at 32 bits and its top 16 bits choose the slot. Two colours may
    // share one; the later simply replaces the earlier, which costs a new search but never gives a
    // wrong entry.
    std::uint64_t& s = slots_[(v * 2654435761u) >> (32 - kBits)];
    if ((s >> 8) == v) return static_cast<std::uint8_t>(s);
    const auto i = static_cast<std::uint8_t>(nearest_.find(to_lab(c)));
    // The colour sits above the low byte and the entry in it: colour 0x102030 with entry 5 is
    // stored as 0x10203005.
    s = (std::uint64_t{v} << 8) | i;
    return i;
  }

 private:
  static constexpr int kBits = 16;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  // Shifted right by 8 this still has 56 bits set, more than a 32-bit colour can match, so an
  // unused slot never counts as a hit.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  const Nearest& nearest_;
  std::vector<std::uint64_t> slots_;
};

}  // namespace

IndexImage map_picture(const Picture& p, const std::vector<Rgb>& palette, const MapOptions& o) {
  std::vector<Lab> lab;
  for (const Rgb& c : palette) lab.push_back(to_lab(c));
  std::vector<bool> excluded(palette.size(), false);
  // A key beyond the palette's end excludes nothing.
  if (o.key < palette.size()) excluded[o.key] = true;
  const Nearest nearest(lab, excluded);
  if (nearest.empty()) throw Error("the palette has no entry besides the key");

  IndexImage out;
  out.width = p.width;
  out.height = p.height;
  out.index.assign(p.px.size(), o.key);
  const std::size_t w = static_cast<std::size_t>(p.width);
  const std::size_t h = static_cast<std::size_t>(p.height);
  auto opaque = [&](std::size_t i) { return p.px[i][3] >= o.alpha; };

  if (o.dither == Dither::kNone) {
    Cache cache(nearest);
    for (std::size_t i = 0; i < p.px.size(); ++i) {
      if (opaque(i)) out.index[i] = cache.find({p.px[i][0], p.px[i][1], p.px[i][2]});
    }
    return out;
  }

  // Error carried to this row and the next, one slot of margin at each end.
  std::vector<Lab> cur(w + 2), next(w + 2);
  for (std::size_t y = 0; y < h; ++y) {
    // After the swap, next still holds the errors of a row already done; they would be added again
    // if not cleared.
    std::fill(next.begin(), next.end(), Lab{});
    const bool back = y % 2 == 1;
    for (std::size_t step = 0; step < w; ++step) {
      // Odd rows run right to left, and give mirrors dx to match, so error doesn't always drift
      // the same way.
      const std::size_t x = back ? w - 1 - step : step;
      const std::size_t i = y * w + x;
      if (!opaque(i)) continue;
      const Lab e0 = cur[x + 1];
      Lab want = to_lab({p.px[i][0], p.px[i][1], p.px[i][2]});
      want = {want.l + e0.l, want.a + e0.a, want.b + e0.b};
      // The cache is not used here, since the carried error makes the wanted colour differ from
      // the pixel's own.
      const int k = nearest.find(want);
      out.index[i] = static_cast<std::uint8_t>(k);
      const Lab got = lab[static_cast<std::size_t>(k)];
      const Lab e{want.l - got.l, want.a - got.a, want.b - got.b};
      // Ahead in this row, then behind, below and ahead in the next. What lands on a
      // transparent pixel is dropped there: those pixels are skipped above.
      auto give = [&](std::vector<Lab>& row, std::ptrdiff_t dx, std::size_t yy, float f) {
        const std::ptrdiff_t xx = static_cast<std::ptrdiff_t>(x) + (back ? -dx : dx);
        if (xx < 0 || xx >= static_cast<std::ptrdiff_t>(w) || yy >= h) return;
        Lab& t = row[static_cast<std::size_t>(xx) + 1];
        t = {t.l + e.l * f, t.a + e.a * f, t.b + e.b * f};
      };
      // The four shares add up to 16/16; a share that would fall outside the picture is dropped.
      give(cur, 1, y, 7 / 16.f);
      give(next, -1, y + 1, 3 / 16.f);
      give(next, 0, y + 1, 5 / 16.f);
      give(next, 1, y + 1, 1 / 16.f);
    }
    cur.swap(next);
  }
  return out;
}

}  // namespace qvtool
