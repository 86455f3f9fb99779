// Fade copies. Neither call clips: pixels whose source or target address falls outside a
// buffer are left alone, and everything inside is exactly what the unclipped walk gives.
#include "effects/fade.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/copy.h"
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

FadePattern fade_pattern(const std::uint8_t* entries) {
  FadePattern p;
  for (int i = 0; i < 16; ++i) p.on[i] = entries[i] != 0 ? 0xFF : 0;
  for (int j = 0; j < 32; ++j) p.rev[j] = p.on[(15 - j) & 15];
  return p;
}

void fade_pattern_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n,
                          std::ptrdiff_t k, const FadePattern& p) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (p.on[(k + i) & 15] != 0) t[-i] = s[-i];
}

void fade_pattern_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::ptrdiff_t k,
                      const FadePattern& p) {
  // Chunks of 16 go right to left, each read whole before it is written: the ordered walk's
  // bytes unless the source lies just right of the target, where a read would see a write.
  if (forward_hazard(s, t, n)) {
    fade_pattern_row_ref(t, s, n, k, p);
    return;
  }
  // Byte b of every chunk is pixel 15 - b of it, entry (k + 15 - b) mod 16.
  const __m128i m = sse::load(p.rev + ((16 - (k & 15)) & 15));
  // Rows apart in memory may also go left to right, where that keeps loads clear of stores.
  const bool rightward = disjoint(t - (n - 1), n, s - (n - 1), n) && !backward_apart(t, s);
  const std::ptrdiff_t i = blocks<16>(n, rightward, [&](std::ptrdiff_t c) {
    std::uint8_t* tc = t - c - 15;
    sse::store(tc, sse::select(m, sse::load(s - c - 15), sse::load(tc)));
  });
  if (i < n && n >= 16 && disjoint(t - (n - 1), n, s - (n - 1), n)) {
    // Rows apart: the leftmost 16 pixels as one more block, some of them done again.
    const __m128i ml = sse::load(p.rev + ((16 - ((k + n - 16) & 15)) & 15));
    std::uint8_t* tc = t - (n - 1);
    sse::store(tc, sse::select(ml, sse::load(s - (n - 1)), sse::load(tc)));
    return;
  }
  fade_pattern_row_ref(t - i, s - i, n - i, k + i, p);
}

void level_walk(LevelWalk& w, std::int32_t step) {
  w.step = step;
  for (std::int32_t j = 0; j <= 256; ++j) w.at[j] = (j * step) >> 8;
  for (std::int32_t j = 0; j < 256; ++j) w.gap[j] = w.at[j + 1] - w.at[j];
  if (!w.masked()) return;
  fill_bytes(w.mask, 0, step);
  for (std::int32_t j = 0; j < 256; ++j) w.mask[w.at[j]] = 0xFF;
  for (std::int32_t i = 0; i < 16; ++i) w.mask[step + i] = w.mask[i];
}

void fade_level_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n,
                        std::int32_t phase, const LevelWalk& w, std::int32_t key) {
  for (std::ptrdiff_t x = 0; x < n; ++x) {
    const std::ptrdiff_t q = (phase + x) % w.step;
    const std::ptrdiff_t j = (q * 256 + w.step - 1) / w.step;  // first copy at q or after
    if (j < 256 && w.at[j] == q && !matches_whole(key, s[x])) t[x] = s[x];
  }
}

namespace {

// The mask, 16 bytes at a time from the period's place `at`; returns the bytes done and
// leaves `at` at the place of the first byte not done. Backward, the blocks go last first.
template <bool Keyed>
std::ptrdiff_t level_select(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n,
                            std::int32_t& at, const LevelWalk& w, std::uint8_t key, bool backward) {
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const std::int32_t step = w.step;
  const std::ptrdiff_t done = n - n % 16;
  auto block = [&](std::ptrdiff_t x, std::int32_t a) {
    const __m128i v = sse::load(s + x);
    __m128i m = sse::load(w.mask + a);
    if (Keyed) m = _mm_andnot_si128(_mm_cmpeq_epi8(v, keys), m);
    sse::store(t + x, sse::select(m, v, sse::load(t + x)));
  };
  if (backward) {
    std::int32_t after = static_cast<std::int32_t>(done % step) + at;
    if (after >= step) after -= step;
    std::int32_t a = after;
    for (std::ptrdiff_t x = done - 16; x >= 0; x -= 16) {
      a -= 16;
      if (a < 0) a += step;
      block(x, a);
    }
    at = after;
  } else {
    std::int32_t a = at;
    for (std::ptrdiff_t x = 0; x < done; x += 16) {
      block(x, a);
      a += 16;
      if (a >= step) a -= step;
    }
    at = a;
  }
  return done;
}

// One copy after another from pixel c, copy j of the period, by the gaps between them.
template <bool Keyed>
void level_walk_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::ptrdiff_t c,
                    std::int32_t j, const LevelWalk& w, std::uint8_t key) {
  for (; c < n; c += w.gap[j], j = (j + 1) & 255) {
    const std::uint8_t v = s[c];
    if (!Keyed || v != key) t[c] = v;
  }
}

}  // namespace

void fade_level_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t phase,
                    const LevelWalk& w, std::int32_t key) {
  if (n <= 0) return;
  if (w.step == 256) {  // every pixel
    copy_bytes_keyed(t, s, n, key);
    return;
  }
  const bool keyed = key >= 0 && key <= 255;
  const auto k = static_cast<std::uint8_t>(key);
  std::ptrdiff_t x = 0;
  if (w.masked() && !forward_hazard(t, s, n)) {
    // Chunks read whole before they are written: the ordered walk's bytes unless the target
    // lies just right of the source. Rows apart may go either way; the one that keeps loads
    // clear of recent stores.
    const bool back = disjoint(t, n, s, n) && backward_apart(t, s);
    x = keyed ? level_select<true>(t, s, n, phase, w, k, back)
              : level_select<false>(t, s, n, phase, w, k, back);
    if (x == n) return;
  }
  // The first copy at or after `phase`.
  std::int32_t j = static_cast<std::int32_t>(std::lower_bound(w.at, w.at + 256, phase) - w.at);
  const std::ptrdiff_t c = x + (w.at[j] - phase);
  j &= 255;
  if (keyed)
    level_walk_row<true>(t, s, n, c, j, w, k);
  else
    level_walk_row<false>(t, s, n, c, j, w, k);
}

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
  // Pixel index of copy `count`: every pixel before it that the period picks is copied.
  const std::int64_t end = (count / 256) * step + (count % 256) * step / 256;

  // Negative w and h together give a positive count: p / w then numbers rows upwards.
  const std::int64_t cols = std::llabs(reg.w);
  const std::int64_t rows = std::llabs(reg.h);
  const std::int64_t down = reg.w > 0 ? 1 : -1;
  if (!(row_fits(cols, src.size()) && row_fits(cols, dst.size()))) return kOk;
  const Plane ps{src.offset(reg.x, reg.y), -down * src.stride(), 1, 1, src.size()};
  const Plane pt{dst.offset(dst.curX, dst.curY), -down * dst.stride(), 1, 1, dst.size()};
  LevelWalk w;
  level_walk(w, static_cast<std::int32_t>(step));
  if (covers({ps, pt}, cols, rows)) {
    // Inside both buffers: whole rows, the place in the period carried from row to row.
    const auto advance = static_cast<std::int32_t>(cols % step);
    const std::uint8_t* s = src.pixels + ps.first;
    std::uint8_t* t = dst.pixels + pt.first;
    std::int32_t phase = 0;
    for (std::int64_t base = 0; base < end; base += cols) {
      fade_level_row(t, s, std::min(cols, end - base), phase, w, key);
      phase += advance;
      if (phase >= step) phase -= static_cast<std::int32_t>(step);
      s += ps.rowStep;
      t += pt.rowStep;
    }
    return kOk;
  }
  walk(cols, rows, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    const std::int64_t p0 = r * cols + c0;
    const std::int64_t m = std::min(r * cols + c1, end) - p0;
    if (m <= 0) return;
    fade_level_row(dst.pixels + pt.at(c0, r), src.pixels + ps.at(c0, r), m,
                   static_cast<std::int32_t>(p0 % step), w, key);
  });
  return kOk;
}

// Right to left along each row, the pattern index running on from row to row.
VSK_EXPORT(tazu_GFade2) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const Rect reg = g_selection.region;
  if (reg.w <= 0 || reg.h <= 0 || !(row_fits(reg.w, src.size()) && row_fits(reg.w, dst.size())))
    return kOk;
  const FadePattern pattern = fade_pattern(arg::bytes(a1));
  // Cell c of a row is the c-th pixel from the right.
  const std::int64_t right = std::int64_t{reg.w} - 1;
  const Plane ps = buffer_plane(src, reg.x + right, reg.y, -1, 1);
  const Plane pt = buffer_plane(dst, dst.curX + right, dst.curY, -1, 1);
  if (covers({ps, pt}, reg.w, reg.h)) {
    const std::uint8_t* s = src.pixels + ps.first;
    std::uint8_t* t = dst.pixels + pt.first;
    std::int64_t k = 0;
    for (std::int64_t r = 0; r < reg.h; ++r, k = (k + reg.w) & 15, s += ps.rowStep, t += pt.rowStep)
      fade_pattern_row(t, s, reg.w, k, pattern);
    return kOk;
  }
  walk(reg.w, reg.h, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    fade_pattern_row(dst.pixels + pt.at(c0, r), src.pixels + ps.at(c0, r), c1 - c0, r * reg.w + c0,
                     pattern);
  });
  return kOk;
}
