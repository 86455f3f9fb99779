// Fade copies. Neither call clips: pixels whose source or target address falls outside a
// buffer are left alone, and everything inside is exactly what the unclipped walk gives.
#include "effects/fade.h"

#include <cstdint>
#include <cstdlib>

#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {
namespace {

// floor(a * m / d) for a >= 0, 0 <= m < 2^20, 0 < d < 2^62, where the result fits: the
// product itself may not, so r * m is formed one bit of m at a time below 2d.
std::int64_t mul_div(std::int64_t a, std::int64_t m, std::int64_t d) {
  const std::int64_t q = a / d;
  const std::int64_t r = a % d;
  std::int64_t hi = 0;
  std::int64_t lo = 0;
  for (int bit = 19; bit >= 0; --bit) {
    hi *= 2;
    lo *= 2;
    if (lo >= d) lo -= d, ++hi;
    if ((m >> bit) & 1) {
      lo += r;
      if (lo >= d) lo -= d, ++hi;
    }
  }
  return q * m + hi;
}

}  // namespace
}  // namespace vsk

// The region's N pixels are numbered row by row; pixel k of `count` is p = k * step / 256.
// Below 2^23 pixels the 64-bit values equal the 32-bit ones; above, the same formulas hold
// without overflow.
VSK_EXPORT(tazu_GFade) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::int64_t level = arg::integer(a1) & 0xFF;
  const std::int32_t key = arg::integer(a2);
  const Rect reg = g_selection.region;
  const std::int64_t n = std::int64_t{reg.w} * reg.h;
  if (level == 0 || n <= 0) return kOk;
  const std::int64_t count = (n / 255) * level + (n % 255) * level / 255;
  if (count == 0) return kOk;
  const std::int64_t step = mul_div(n, 256, count);  // 256 .. 2^17

  // Negative w and h together give a positive count: p / w then numbers rows upwards.
  const std::int64_t cols = std::llabs(reg.w);
  const std::int64_t rows = std::llabs(reg.h);
  const std::int64_t down = reg.w > 0 ? 1 : -1;
  if (!(row_fits(cols, src.size()) && row_fits(cols, dst.size()))) return kOk;
  const Plane ps{src.offset(reg.x, reg.y), -down * src.stride(), 1, 1, src.size()};
  const Plane pt{dst.offset(dst.curX, dst.curY), -down * dst.stride(), 1, 1, dst.size()};
  // First k whose pixel index is at least p.
  auto first_k = [&](std::int64_t p) {
    return (p / step) * 256 + (p % step * 256 + step - 1) / step;
  };
  walk(cols, rows, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    const std::int64_t base = r * cols;
    const std::int64_t k0 = first_k(base + c0);
    const std::int64_t k1 = std::min(first_k(base + c1), count);
    if (k0 >= k1) return;
    // Pixel index of k0 and the fraction it leaves; later ones follow by addition.
    const std::int64_t p0 = (k0 / 256) * step + (k0 % 256) * step / 256 - base;
    std::int64_t frac = (k0 % 256) * step % 256;
    const std::int64_t so = ps.at(0, r);
    const std::int64_t to = pt.at(0, r);
    for (std::int64_t k = k0; k < k1; ++k, frac += step) {
      const std::int64_t c = p0 + (frac >> 8);
      const std::uint8_t v = src.pixels[so + c];
      if (!matches_whole(key, v)) dst.pixels[to + c] = v;
    }
  });
  return kOk;
}

// Right to left along each row, the pattern index running on from row to row.
VSK_EXPORT(tazu_GFade2) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::uint8_t* pattern = arg::bytes(a1);
  const Rect reg = g_selection.region;
  if (reg.w <= 0 || reg.h <= 0 || !(row_fits(reg.w, src.size()) && row_fits(reg.w, dst.size())))
    return kOk;
  // Cell c of a row is the c-th pixel from the right.
  const std::int64_t right = std::int64_t{reg.w} - 1;
  const Plane ps = buffer_plane(src, reg.x + right, reg.y, -1, 1);
  const Plane pt = buffer_plane(dst, dst.curX + right, dst.curY, -1, 1);
  walk(reg.w, reg.h, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    const std::int64_t so = ps.at(c0, r);
    const std::int64_t to = pt.at(c0, r);
    const std::int64_t k0 = r * reg.w + c0;
    for (std::int64_t i = 0; i < c1 - c0; ++i)
      if (pattern[(k0 + i) & 15] != 0) dst.pixels[to - i] = src.pixels[so - i];
  });
  return kOk;
}
