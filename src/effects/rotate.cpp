// Rotated and stretched copy, stepped backwards from the target in 8.8 fixed point. All
// positions are signed 32-bit values that wrap as the step-by-step additions would; rows and
// columns outside the target are jumped over by multiplication modulo 2^32.
#include "effects/rotate.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "effects/fill.h"
#include "effects/fixed.h"
#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/copy.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {

Rotation g_rotation;

namespace {

// Truncated, not rounded: entry 2 is 12.
constexpr std::int32_t kSine[256] = {
    0,    6,    12,   18,   25,   31,   37,   43,   49,   56,   62,   68,   74,   80,   86,   92,
    97,   103,  109,  115,  120,  126,  131,  136,  142,  147,  152,  157,  162,  167,  171,  176,
    181,  185,  189,  193,  197,  201,  205,  209,  212,  216,  219,  222,  225,  228,  231,  234,
    236,  238,  241,  243,  244,  246,  248,  249,  251,  252,  253,  254,  254,  255,  255,  255,
    256,  255,  255,  255,  254,  254,  253,  252,  251,  249,  248,  246,  244,  243,  241,  238,
    236,  234,  231,  228,  225,  222,  219,  216,  212,  209,  205,  201,  197,  193,  189,  185,
    181,  176,  171,  167,  162,  157,  152,  147,  142,  136,  131,  126,  120,  115,  109,  103,
    97,   92,   86,   80,   74,   68,   62,   56,   49,   43,   37,   31,   25,   18,   12,   6,
    0,    -6,   -12,  -18,  -25,  -31,  -37,  -43,  -49,  -56,  -62,  -68,  -74,  -80,  -86,  -92,
    -97,  -103, -109, -115, -120, -126, -131, -136, -142, -147, -152, -157, -162, -167, -171, -176,
    -181, -185, -189, -193, -197, -201, -205, -209, -212, -216, -219, -222, -225, -228, -231, -234,
    -236, -238, -241, -243, -244, -246, -248, -249, -251, -252, -253, -254, -254, -255, -255, -255,
    -256, -255, -255, -255, -254, -254, -253, -252, -251, -249, -248, -246, -244, -243, -241, -238,
    -236, -234, -231, -228, -225, -222, -219, -216, -212, -209, -205, -201, -197, -193, -189, -185,
    -181, -176, -171, -167, -162, -157, -152, -147, -142, -136, -131, -126, -120, -115, -109, -103,
    -97,  -92,  -86,  -80,  -74,  -68,  -62,  -56,  -49,  -43,  -37,  -31,  -25,  -18,  -12,  -6,
};

using fx::advance;
using fx::wrap;
inline std::int32_t shift(std::int32_t v) { return fx::pixel(v); }

struct Point {
  std::int32_t x, y;
};

// Turns (u, v), relative to the source rectangle's top-left, about (ccx, ccy).
Point turn(std::int32_t u, std::int32_t v, std::int32_t ccx, std::int32_t ccy, std::int32_t s,
           std::int32_t c) {
  const std::int64_t du = wrap(std::int64_t{u} - ccx);
  const std::int64_t dv = wrap(std::int64_t{v} - ccy);
  return Point{wrap(std::int64_t{shift(wrap(c * du - s * dv))} + ccx),
               wrap(std::int64_t{shift(wrap(c * dv + s * du))} + ccy)};
}

// Step per target column or row across a turned edge; n >= 1. A 32-bit division: a 64-bit
// one is a library call on a 32-bit processor.
std::int32_t edge_step(std::int32_t from, std::int32_t to, std::int32_t n) {
  return fx::quot(wrap((std::int64_t{to} - from) * 256 + 256), n);
}

}  // namespace

std::int32_t rot_sin(std::int32_t angle) { return kSine[angle & 255]; }
std::int32_t rot_ncos(std::int32_t angle) { return -kSine[(angle + 64) & 255]; }

namespace {

// Steps, bounds and start of one copy: the turned corners give the steps per target column
// and row; the clip bounds are limited to the source screen so that every position inside
// is readable.
struct Geometry {
  std::int32_t colX, colY, rowX, rowY;
  std::int32_t startX, startY;
  std::int64_t left, top, right, bottom;
};

Geometry geometry(const Rotation& rp, const Surface& src, std::int32_t outW, std::int32_t outH) {
  const std::int32_t ccx = rp.centreX < 0 ? rp.w / 2 : wrap(std::int64_t{rp.centreX} - rp.x);
  const std::int32_t ccy = rp.centreY < 0 ? rp.h / 2 : wrap(std::int64_t{rp.centreY} - rp.y);
  const std::int32_t s = rot_sin(rp.angle), c = rot_ncos(rp.angle);
  const Point p0 = turn(0, 0, ccx, ccy, s, c);
  const Point p1 = turn(rp.w, 0, ccx, ccy, s, c);
  const Point p2 = turn(0, rp.h, ccx, ccy, s, c);
  Geometry g;
  g.colX = edge_step(p0.x, p1.x, outW);
  g.colY = edge_step(p0.y, p1.y, outW);
  g.rowX = edge_step(p0.x, p2.x, outH);
  g.rowY = edge_step(p0.y, p2.y, outH);
  g.left = 0;
  g.top = 0;
  g.right = std::int64_t{src.width} - 1;
  g.bottom = std::int64_t{src.height} - 1;
  if (rp.clipX >= 0) {
    g.left = rp.clipX;
    g.top = rp.clipY;
    g.right = wrap(std::int64_t{rp.clipX} + rp.clipW);
    g.bottom = wrap(std::int64_t{rp.clipY} + rp.clipH);
  }
  if (src.empty()) g.right = g.left;
  g.left = std::max<std::int64_t>(g.left, 0);
  g.top = std::max<std::int64_t>(g.top, 0);
  g.right = std::min<std::int64_t>(g.right, src.width);
  g.bottom = std::min<std::int64_t>(g.bottom, src.height);
  g.startX = wrap((std::int64_t{p0.x} + rp.x) * 256);
  g.startY = wrap((std::int64_t{p0.y} + rp.y) * 256);
  return g;
}

inline std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void rot_span_ref(std::uint8_t* dst, std::int64_t n, const Surface& src, std::int32_t px,
                  std::int32_t py, std::int32_t colX, std::int32_t colY, std::int32_t key) {
  for (std::int64_t i = 0; i < n; ++i, px = add(px, colX), py = add(py, colY)) {
    const std::uint8_t v = *src.at(shift(px), shift(py));
    if (!matches_whole(key, v)) dst[i] = v;
  }
}

namespace {

#if defined(__GNUC__)
#define VSK_AVX2 __attribute__((target("avx2")))
#else
#define VSK_AVX2
#endif

// Positions of eight pixels in a row and where they read. Helpers rather than lambdas, which
// would not take the processor target.
struct Lanes8 {
  __m256i x, y;
};
VSK_AVX2 inline Lanes8 lanes8(std::int32_t px, std::int32_t py, std::int32_t colX,
                              std::int32_t colY) {
  const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return Lanes8{
      _mm256_add_epi32(_mm256_set1_epi32(px), _mm256_mullo_epi32(index, _mm256_set1_epi32(colX))),
      _mm256_add_epi32(_mm256_set1_epi32(py), _mm256_mullo_epi32(index, _mm256_set1_epi32(colY)))};
}
// The four bytes at each lane's pixel minus At, then the lanes moved on by eight pixels.
template <int At>
VSK_AVX2 inline __m256i gather8(Lanes8& l, const std::uint8_t* row0, __m256i step8x, __m256i step8y,
                                __m256i mul) {
  const __m256i high = _mm256_set1_epi32(static_cast<std::int32_t>(0xFFFF0000u));
  const __m256i xy =
      _mm256_or_si256(_mm256_srai_epi32(l.x, 8), _mm256_and_si256(_mm256_slli_epi32(l.y, 8), high));
  l.x = _mm256_add_epi32(l.x, step8x);
  l.y = _mm256_add_epi32(l.y, step8y);
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row0 - At), _mm256_madd_epi16(xy, mul),
                                1);
}

// n >= 8 keyed target bytes that lie apart from every source byte they read, eight source
// offsets gathered at a time and written sixteen (or eight) at once; a ragged end is one more
// step that ends at n, rewriting a few bytes with the values they already got. Each lane reads
// the four bytes from its pixel minus At and keeps byte At: At is 0, or 3 where the span reads
// the buffer's last bytes, so no read runs past either end of the source.
template <int At>
VSK_AVX2 void span_gathered(std::uint8_t* dst, std::ptrdiff_t n, const std::uint8_t* row0,
                            std::int32_t px, std::int32_t py, std::int32_t colX, std::int32_t colY,
                            std::int32_t width, std::uint8_t k) {
  const __m256i sx = _mm256_set1_epi32(advance(0, 8, colX));
  const __m256i sy = _mm256_set1_epi32(advance(0, 8, colY));
  const __m256i mul =
      _mm256_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint32_t>(-width) << 16 | 1u));
  // Byte At of each lane into the first (pick0) or second (pick1) word of its half, then the
  // words in pixel order.
  constexpr char a = At, z = -1;
  const __m256i pick0 =
      _mm256_setr_epi8(a, a + 4, a + 8, a + 12, z, z, z, z, z, z, z, z, z, z, z, z, a, a + 4, a + 8,
                       a + 12, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m256i pick1 =
      _mm256_setr_epi8(z, z, z, z, a, a + 4, a + 8, a + 12, z, z, z, z, z, z, z, z, z, z, z, z, a,
                       a + 4, a + 8, a + 12, z, z, z, z, z, z, z, z);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  Lanes8 l = lanes8(px, py, colX, colY);
  if (n < 16) {
    for (std::uint8_t* d : {dst, dst + n - 8}) {
      __m128i v = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
          _mm256_shuffle_epi8(gather8<At>(l, row0, sx, sy, mul), pick0), order));
      v = sse::select(_mm_cmpeq_epi8(v, kk), _mm_loadl_epi64(reinterpret_cast<__m128i*>(d)), v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
      l = lanes8(advance(px, n - 8, colX), advance(py, n - 8, colY), colX, colY);
    }
    return;
  }
  std::ptrdiff_t i = 0;
  for (;;) {
    const __m256i lo = _mm256_shuffle_epi8(gather8<At>(l, row0, sx, sy, mul), pick0);
    const __m256i hi = _mm256_shuffle_epi8(gather8<At>(l, row0, sx, sy, mul), pick1);
    __m128i v = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_or_si256(lo, hi), order));
    v = sse::select(_mm_cmpeq_epi8(v, kk), sse::load(dst + i), v);
    sse::store(dst + i, v);
    if (i + 16 == n) return;
    i += 16;
    if (i + 16 > n) {
      i = n - 16;
      l = lanes8(advance(px, i, colX), advance(py, i, colY), colX, colY);
    }
  }
}

}  // namespace

void rot_span(std::uint8_t* dst, std::int64_t n, const Surface& src, std::int32_t px,
              std::int32_t py, std::int32_t colX, std::int32_t colY, std::int32_t key) {
  const std::uint8_t* const row0 = src.at(0, 0);
  const std::ptrdiff_t w = src.width;
  std::uint8_t* const end = dst + n;
  const bool keyed = key >= 0 && key <= 255;
  const auto k = static_cast<std::uint8_t>(key);
  // Eight addresses at a time: x and y, both below 2^15 inside such a source, share a
  // 32-bit lane as two 16-bit halves, and one multiply-add gives x - y * width. The bytes
  // are read and written one by one, in order, unless the span lies apart from its source.
  if (src.width <= 32767 && src.height <= 32767) {
    bool apart = false;
    if (n >= 8) {
      // The bytes a span reads lie between those of its end points' rows and columns; a
      // target that ends before the lowest or begins past the highest cannot be one of them.
      const std::int32_t x0 = shift(px), y0 = shift(py);
      const std::int32_t x1 = shift(advance(px, n - 1, colX)), y1 = shift(advance(py, n - 1, colY));
      const std::uint8_t* const lo = row0 + (std::min(x0, x1) - std::max(y0, y1) * w);
      const std::uint8_t* const hi = row0 + (std::max(x0, x1) - std::min(y0, y1) * w);
      const auto d = reinterpret_cast<std::uintptr_t>(dst);
      apart = reinterpret_cast<std::uintptr_t>(end) <= reinterpret_cast<std::uintptr_t>(lo) ||
              d > reinterpret_cast<std::uintptr_t>(hi);
      // Unkeyed spans gain nothing from gathering: their plain loads run as fast.
      if (apart && keyed && wide_kernels().avx2) {
        const std::uint8_t* const last = src.pixels + src.size() - 1;
        const auto pn = static_cast<std::ptrdiff_t>(n);
        const auto wi = static_cast<std::int32_t>(w);
        if (last - hi >= 3) {
          span_gathered<0>(dst, pn, row0, px, py, colX, colY, wi, k);
          return;
        }
        if (lo - src.pixels >= 3) {
          span_gathered<3>(dst, pn, row0, px, py, colX, colY, wi, k);
          return;
        }
      }
    }
    const auto lanes = [](std::int32_t p, std::int32_t d) {
      return _mm_setr_epi32(p, advance(p, 1, d), advance(p, 2, d), advance(p, 3, d));
    };
    __m128i vx = lanes(px, colX), vy = lanes(py, colY);
    const __m128i sx = _mm_set1_epi32(advance(0, 4, colX));
    const __m128i sy = _mm_set1_epi32(advance(0, 4, colY));
    const __m128i high = _mm_set1_epi32(static_cast<std::int32_t>(0xFFFF0000u));
    const __m128i mul = _mm_set1_epi32(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(-src.width) << 16 | 1u));
    const auto offsets = [&] {
      const __m128i xy =
          _mm_or_si128(_mm_srai_epi32(vx, 8), _mm_and_si128(_mm_slli_epi32(vy, 8), high));
      vx = _mm_add_epi32(vx, sx);
      vy = _mm_add_epi32(vy, sy);
      return _mm_madd_epi16(xy, mul);
    };
    alignas(16) std::int32_t off[8];
    if (keyed && apart) {
      // Sixteen pixels gathered first, then laid over the target in one select.
      const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
      alignas(16) std::uint8_t got[16];
      for (; end - dst >= 16; dst += 16) {
#pragma GCC unroll 2
        for (int half = 0; half < 16; half += 8) {
          _mm_store_si128(reinterpret_cast<__m128i*>(off), offsets());
          _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), offsets());
#pragma GCC unroll 8
          for (int i = 0; i < 8; ++i) got[half + i] = row0[off[i]];
        }
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(got));
        sse::store(dst, sse::select(_mm_cmpeq_epi8(v, kk), sse::load(dst), v));
      }
    }
    for (; end - dst >= 8; dst += 8) {
      _mm_store_si128(reinterpret_cast<__m128i*>(off), offsets());
      _mm_store_si128(reinterpret_cast<__m128i*>(off + 4), offsets());
      if (!keyed) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) dst[i] = row0[off[i]];
      } else {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
          const std::uint8_t v = row0[off[i]];
          const std::uint8_t old = dst[i];
          dst[i] = v == k ? old : v;
        }
      }
    }
    px = _mm_cvtsi128_si32(vx);
    py = _mm_cvtsi128_si32(vy);
  }
  for (; dst != end; ++dst, px = add(px, colX), py = add(py, colY)) {
    const std::uint8_t v = row0[(px >> 8) - (py >> 8) * w];
    if (!keyed) {
      *dst = v;
    } else {
      const std::uint8_t old = *dst;
      *dst = v == k ? old : v;
    }
  }
}

namespace {

// n target pixels, the first at position (qx, qy), each sampled and then stepped by a column.
void rot_row_ref(std::uint8_t* t, std::int64_t n, std::int32_t qx, std::int32_t qy,
                 const Geometry& g, const Surface& src, std::int32_t fill, std::int32_t key) {
  for (std::int64_t i = 0; i < n; ++i, qx = add(qx, g.colX), qy = add(qy, g.colY)) {
    const std::int32_t ix = shift(qx), iy = shift(qy);
    const bool in = ix >= g.left && ix < g.right && iy >= g.top && iy < g.bottom;
    put_or_fill(t + i, in ? src.at(ix, iy) : nullptr, key, fill);
  }
}

}  // namespace

void rot_copy_ref(const Rotation& rp, const Surface& src, const Surface& dst, std::int32_t outW,
                  std::int32_t outH, std::int32_t fill, std::int32_t key) {
  if (dst.empty() || outW <= 0 || outH <= 0) return;
  const Geometry g = geometry(rp, src, outW, outH);
  walk(outW, outH, {x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         // The position advances before each pixel is sampled: column c shows position c + 1.
         rot_row_ref(dst.at(dst.curX + c0, dst.curY + r), c1 - c0,
                     advance(advance(g.startX, r, g.rowX), c0 + 1, g.colX),
                     advance(advance(g.startY, r, g.rowY), c0 + 1, g.colY), g, src, fill, key);
       });
}

namespace {

// Whole target rows of n >= 8 pixels, for a target apart from every source byte inside the
// clip: eight columns per gather, the clip test done on each lane's pixel exactly as the plain
// loop does it (so a row along which a position wraps needs no care), the inside lanes
// gathered and the rest filled or left. Short rows pay no search for their inside part.
// Lanes read four bytes and keep byte At of them: the pixel and the three after it (At 0), or
// the three before it and the pixel (At 3), whichever stays inside the source for every byte
// inside the clip; failing both (kClamped), reads that would run past the source's end are
// moved back and shifted to their pixel.
constexpr int kClamped = -1;

// Lane positions count from the clip's top-left corner, so that one unsigned comparison per
// axis is the clip test: a position that wraps only by that shift lies far outside either way.
struct RowKernel {
  __m256i laneX, laneY;  // lane i's position less lane 0's: i column steps
  __m256i wLast, hLast;  // clip width - 1, height - 1
  __m256i mul, last;     // x - y * width; offset of the source's last 4 bytes from `corner`
  __m256i sx, sy;
  const std::uint8_t* corner;  // the clip's top-left pixel
};

VSK_AVX2 inline __m128i low16(__m256i v) { return _mm256_castsi256_si128(v); }

// The lanes of a row whose first pixel lies at (x, y).
VSK_AVX2 inline Lanes8 row_lanes(const RowKernel& q, std::int32_t x, std::int32_t y) {
  return Lanes8{_mm256_add_epi32(_mm256_set1_epi32(x), q.laneX),
                _mm256_add_epi32(_mm256_set1_epi32(y), q.laneY)};
}

template <int At>
VSK_AVX2 inline __m256i row_gather(const RowKernel& q, Lanes8& l, __m256i& in) {
  const __m256i ix = _mm256_srai_epi32(l.x, 8), iy = _mm256_srai_epi32(l.y, 8);
  l.x = _mm256_add_epi32(l.x, q.sx);
  l.y = _mm256_add_epi32(l.y, q.sy);
  in = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(ix, q.wLast), q.wLast),
                        _mm256_cmpeq_epi32(_mm256_max_epu32(iy, q.hLast), q.hLast));
  const __m256i off = _mm256_madd_epi16(
      _mm256_or_si256(_mm256_and_si256(ix, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(iy, 16)),
      q.mul);
  if constexpr (At == kClamped) {
    const __m256i at = _mm256_min_epi32(off, q.last);
    return _mm256_srlv_epi32(
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(q.corner),
                                    at, in, 1),
        _mm256_slli_epi32(_mm256_sub_epi32(off, at), 3));
  } else {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                       reinterpret_cast<const int*>(q.corner - At), off, in, 1);
  }
}

// The target bytes of one block: the gathered pixels where inside and not the key, the fill
// where outside (Fills), the target's own bytes elsewhere.
template <bool Keyed, bool Fills>
VSK_AVX2 inline __m128i row_merge(__m128i v, __m128i in, __m128i old, __m128i kk, __m128i ff) {
  if constexpr (Fills && !Keyed) {
    return sse::select(in, v, ff);
  } else {
    __m128i take = in;
    if constexpr (Keyed) take = _mm_andnot_si128(_mm_cmpeq_epi8(v, kk), in);
    const __m128i out = sse::select(take, v, old);
    if constexpr (Fills) return sse::select(in, out, ff);
    return out;
  }
}

// Rows of n >= Step pixels, Step (16 or 8) at a time, the last step ending at n.
template <int At, bool Keyed, bool Fills, int Step>
VSK_AVX2 void rows_gathered(std::uint8_t* t, std::ptrdiff_t down, std::int64_t rows, std::int32_t n,
                            std::int32_t px, std::int32_t py, const Geometry& g, const Surface& src,
                            std::int32_t fill, std::uint8_t k) {
  RowKernel q;
  q.wLast = _mm256_set1_epi32(static_cast<std::int32_t>(g.right - g.left - 1));
  q.hLast = _mm256_set1_epi32(static_cast<std::int32_t>(g.bottom - g.top - 1));
  q.mul = _mm256_set1_epi32(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(-src.width) << 16 | 1u));
  q.corner = src.at(g.left, g.top);
  q.last = _mm256_set1_epi32(static_cast<std::int32_t>(src.pixels + src.size() - 4 - q.corner));
  q.sx = _mm256_set1_epi32(advance(0, 8, g.colX));
  q.sy = _mm256_set1_epi32(advance(0, 8, g.colY));
  const Lanes8 steps = lanes8(0, 0, g.colX, g.colY);
  q.laneX = steps.x;
  q.laneY = steps.y;
  px = add(px, -static_cast<std::int32_t>(g.left * 256));
  py = add(py, -static_cast<std::int32_t>(g.top * 256));
  constexpr char b = At == 3 ? 3 : 0, z = -1;
  // Byte b of each lane into the first (pick0) or second (pick1) word of its half; then the
  // words in pixel order.
  const __m256i pick0 =
      _mm256_setr_epi8(b, b + 4, b + 8, b + 12, z, z, z, z, z, z, z, z, z, z, z, z, b, b + 4, b + 8,
                       b + 12, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m256i pick1 =
      _mm256_setr_epi8(z, z, z, z, b, b + 4, b + 8, b + 12, z, z, z, z, z, z, z, z, z, z, z, z, b,
                       b + 4, b + 8, b + 12, z, z, z, z, z, z, z, z);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  const __m128i ff = _mm_set1_epi8(static_cast<char>(fill));
  const std::int32_t tailX = advance(0, n - Step, g.colX), tailY = advance(0, n - Step, g.colY);
  for (std::int64_t r = 0; r < rows; ++r, t -= down, px = add(px, g.rowX), py = add(py, g.rowY)) {
    Lanes8 l = row_lanes(q, px, py);
    for (std::int32_t i = 0;;) {
      std::uint8_t* d = t + i;
      __m256i in0, in1;
      const __m256i v0 = _mm256_shuffle_epi8(row_gather<At>(q, l, in0), pick0);
      if constexpr (Step == 16) {
        const __m256i v1 = _mm256_shuffle_epi8(row_gather<At>(q, l, in1), pick1);
        const __m256i in =
            _mm256_or_si256(_mm256_shuffle_epi8(in0, pick0), _mm256_shuffle_epi8(in1, pick1));
        const __m128i v = low16(_mm256_permutevar8x32_epi32(_mm256_or_si256(v0, v1), order));
        const __m128i old = Keyed || !Fills ? sse::load(d) : _mm_setzero_si128();
        sse::store(d, row_merge<Keyed, Fills>(v, low16(_mm256_permutevar8x32_epi32(in, order)), old,
                                              kk, ff));
      } else {
        const __m128i v = low16(_mm256_permutevar8x32_epi32(v0, order));
        const __m128i in =
            low16(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in0, pick0), order));
        auto* d8 = reinterpret_cast<__m128i*>(d);
        const __m128i old = Keyed || !Fills ? _mm_loadl_epi64(d8) : _mm_setzero_si128();
        _mm_storel_epi64(d8, row_merge<Keyed, Fills>(v, in, old, kk, ff));
      }
      if (i == n - Step) break;
      i += Step;
      if (i > n - Step) {
        i = n - Step;
        l = row_lanes(q, add(px, tailX), add(py, tailY));
      }
    }
  }
}

template <int At, bool Keyed, bool Fills>
void rows_gathered_by(std::uint8_t* t, std::ptrdiff_t down, std::int64_t rows, std::int32_t n,
                      std::int32_t px, std::int32_t py, const Geometry& g, const Surface& src,
                      std::int32_t fill, std::uint8_t k) {
  (n >= 16 ? rows_gathered<At, Keyed, Fills, 16>
           : rows_gathered<At, Keyed, Fills, 8>)(t, down, rows, n, px, py, g, src, fill, k);
}

#if defined(__GNUC__)
#define VSK_AVX512 __attribute__((target("avx512bw")))
#else
#define VSK_AVX512
#endif

// GCC 12 warns of the undefined vectors inside its own 512-bit intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The same rows with 16 lanes and masks: a row's last, partial block reads and writes only
// its own lanes, so any n >= 1 goes, and bytes not written are not loaded.
template <int At, bool Keyed, bool Fills>
VSK_AVX512 void rows_gathered512(std::uint8_t* t, std::ptrdiff_t down, std::int64_t rows,
                                 std::int32_t n, std::int32_t px, std::int32_t py,
                                 const Geometry& g, const Surface& src, std::int32_t fill,
                                 std::uint8_t k) {
  const __m512i index = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i laneX = _mm512_mullo_epi32(index, _mm512_set1_epi32(g.colX));
  const __m512i laneY = _mm512_mullo_epi32(index, _mm512_set1_epi32(g.colY));
  const __m512i sx = _mm512_set1_epi32(advance(0, 16, g.colX));
  const __m512i sy = _mm512_set1_epi32(advance(0, 16, g.colY));
  const __m512i wLast = _mm512_set1_epi32(static_cast<std::int32_t>(g.right - g.left - 1));
  const __m512i hLast = _mm512_set1_epi32(static_cast<std::int32_t>(g.bottom - g.top - 1));
  const __m512i mul = _mm512_set1_epi32(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(-src.width) << 16 | 1u));
  const __m512i low = _mm512_set1_epi32(0xFFFF);
  const std::uint8_t* const corner = src.at(g.left, g.top);
  const __m512i last =
      _mm512_set1_epi32(static_cast<std::int32_t>(src.pixels + src.size() - 4 - corner));
  const void* const base = corner - (At == 3 ? 3 : 0);
  const __m512i kk = _mm512_set1_epi8(static_cast<char>(k));
  const __m512i ff = _mm512_set1_epi8(static_cast<char>(fill));
  px = add(px, -static_cast<std::int32_t>(g.left * 256));
  py = add(py, -static_cast<std::int32_t>(g.top * 256));
  const std::int32_t whole = n / 16;
  const auto tail = static_cast<__mmask16>((1u << (n % 16)) - 1);
  for (std::int64_t r = 0; r < rows; ++r, t -= down, px = add(px, g.rowX), py = add(py, g.rowY)) {
    __m512i x = _mm512_add_epi32(_mm512_set1_epi32(px), laneX);
    __m512i y = _mm512_add_epi32(_mm512_set1_epi32(py), laneY);
    std::uint8_t* d = t;
    for (std::int32_t j = 0; j <= whole; ++j, d += 16) {
      const __mmask16 lanes = j < whole ? static_cast<__mmask16>(0xFFFF) : tail;
      if (lanes == 0) break;
      const __m512i ix = _mm512_srai_epi32(x, 8), iy = _mm512_srai_epi32(y, 8);
      x = _mm512_add_epi32(x, sx);
      y = _mm512_add_epi32(y, sy);
      const __mmask16 in =
          _mm512_mask_cmple_epu32_mask(lanes, ix, wLast) & _mm512_cmple_epu32_mask(iy, hLast);
      const __m512i off = _mm512_madd_epi16(
          _mm512_or_si512(_mm512_and_si512(ix, low), _mm512_slli_epi32(iy, 16)), mul);
      __m512i got;
      if constexpr (At == kClamped) {
        const __m512i at = _mm512_min_epi32(off, last);
        got =
            _mm512_srlv_epi32(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, at, base, 1),
                              _mm512_slli_epi32(_mm512_sub_epi32(off, at), 3));
      } else {
        got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, off, base, 1);
        if constexpr (At == 3) got = _mm512_srli_epi32(got, 24);
      }
      const __m512i v = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(got));
      const __mmask64 in8 = in, lanes8b = lanes;
      if constexpr (Fills && !Keyed) {
        _mm512_mask_storeu_epi8(d, lanes8b, _mm512_mask_blend_epi8(in8, ff, v));
      } else {
        __mmask64 take = in8;
        if constexpr (Keyed) take = _mm512_mask_cmpneq_epi8_mask(in8, v, kk);
        if constexpr (Fills)
          _mm512_mask_storeu_epi8(d, (lanes8b & ~in8) | take, _mm512_mask_blend_epi8(in8, ff, v));
        else
          _mm512_mask_storeu_epi8(d, take, v);
      }
    }
  }
}

#define VSK_VBMI __attribute__((target("avx512bw,avx512vl,avx512vbmi")))

// The pixels of a block's lanes in (clip-relative columns ix, rows iy), gathered, in its
// low 16 bytes; lanes not in read nothing and give 0.
template <int At>
VSK_AVX512 inline __m128i block_gather(__m512i ix, __m512i iy, __mmask16 in, const Surface& src,
                                       const std::uint8_t* corner) {
  const __m512i mul = _mm512_set1_epi32(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(-src.width) << 16 | 1u));
  const __m512i off = _mm512_madd_epi16(
      _mm512_or_si512(_mm512_and_si512(ix, _mm512_set1_epi32(0xFFFF)), _mm512_slli_epi32(iy, 16)),
      mul);
  __m512i got;
  if constexpr (At == kClamped) {
    const __m512i at = _mm512_min_epi32(
        off, _mm512_set1_epi32(static_cast<std::int32_t>(src.pixels + src.size() - 4 - corner)));
    got = _mm512_srlv_epi32(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, at, corner, 1),
                            _mm512_slli_epi32(_mm512_sub_epi32(off, at), 3));
  } else {
    got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, off, corner - At, 1);
    if constexpr (At == 3) got = _mm512_srli_epi32(got, 24);
  }
  return _mm512_cvtepi32_epi8(got);
}

// A block's target bytes: the pixels v where in and not the key, the fill where outside
// (Fills), the target's own bytes elsewhere; nothing past its lanes. 16-bit masks throughout:
// a 64-bit one goes through memory on a 32-bit processor.
template <bool Keyed, bool Fills>
VSK_VBMI inline void block_put(std::uint8_t* d, __m128i v, __mmask16 in, __mmask16 lanes,
                               __m128i kk, __m128i ff) {
  if constexpr (Fills && !Keyed) {
    _mm_mask_storeu_epi8(d, lanes, _mm_mask_blend_epi8(in, ff, v));
  } else {
    __mmask16 take = in;
    if constexpr (Keyed) take = _mm_mask_cmpneq_epi8_mask(in, v, kk);
    if constexpr (Fills)
      _mm_mask_storeu_epi8(d, (lanes & ~in) | take, _mm_mask_blend_epi8(in, ff, v));
    else
      _mm_mask_storeu_epi8(d, take, v);
  }
}

// Source rows r, r + 1, r + 2, r + 3 below the one at p (row r at p - r * w), 16 bytes each.
VSK_VBMI inline __m512i quad(const std::uint8_t* p, std::ptrdiff_t w, int r) {
  const auto* a = reinterpret_cast<const __m128i*>(p - r * w);
  const auto* b = reinterpret_cast<const __m128i*>(p - (r + 1) * w);
  const auto* c = reinterpret_cast<const __m128i*>(p - (r + 2) * w);
  const auto* e = reinterpret_cast<const __m128i*>(p - (r + 3) * w);
  return _mm512_inserti32x4(
      _mm512_inserti32x4(
          _mm512_inserti32x4(_mm512_castsi128_si512(_mm_loadu_si128(a)), _mm_loadu_si128(b), 1),
          _mm_loadu_si128(c), 2),
      _mm_loadu_si128(e), 3);
}

// Rows four at a time: a block of 16 pixels on four rows lies, for a turn without shrinking,
// inside 16 columns of 16 source rows, loaded once into four vectors from which two byte
// permutes take each row's pixels instead of a gather. A block with a lane inside the clip but
// outside that window (a shrink, a wrap) is gathered; rows left over go through
// rows_gathered512. The window lies inside the clip's rows and the source's columns, so every
// byte it loads belongs to the source.
template <int At, bool Keyed, bool Fills>
VSK_VBMI void rows_tiled512(std::uint8_t* t, std::ptrdiff_t down, std::int64_t rows, std::int32_t n,
                            std::int32_t px, std::int32_t py, const Geometry& g, const Surface& src,
                            std::int32_t fill, std::uint8_t k) {
  const std::int64_t tiled = src.width >= 16 && g.bottom - g.top >= 16 ? rows / 4 * 4 : 0;
  const __m512i index = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i laneX = _mm512_mullo_epi32(index, _mm512_set1_epi32(g.colX));
  const __m512i laneY = _mm512_mullo_epi32(index, _mm512_set1_epi32(g.colY));
  const __m512i wLast = _mm512_set1_epi32(static_cast<std::int32_t>(g.right - g.left - 1));
  const __m512i hLast = _mm512_set1_epi32(static_cast<std::int32_t>(g.bottom - g.top - 1));
  const __m512i fifteen = _mm512_set1_epi32(15);
  const std::uint8_t* const corner = src.at(g.left, g.top);
  const __m128i kk = _mm_set1_epi8(static_cast<char>(k));
  const __m128i ff = _mm_set1_epi8(static_cast<char>(fill));
  const std::int32_t whole = n / 16;
  const auto tail = static_cast<__mmask16>((1u << (n % 16)) - 1);
  const std::int32_t s16x = advance(0, 16, g.colX), s16y = advance(0, 16, g.colY);
  // The window's top-left: the block's corner that lies lowest on each axis.
  const std::int32_t lowX =
      add(g.colX < 0 ? advance(0, 15, g.colX) : 0, g.rowX < 0 ? advance(0, 3, g.rowX) : 0);
  const std::int32_t lowY =
      add(g.colY < 0 ? advance(0, 15, g.colY) : 0, g.rowY < 0 ? advance(0, 3, g.rowY) : 0);
  const auto xMax = static_cast<std::int32_t>(src.width - 16 - g.left);
  const auto yMax = static_cast<std::int32_t>(g.bottom - g.top - 16);
  const std::ptrdiff_t w = src.width;
  for (std::int64_t r = 0; r < tiled; r += 4) {
    std::int32_t bx = add(px, -static_cast<std::int32_t>(g.left * 256));
    std::int32_t by = add(py, -static_cast<std::int32_t>(g.top * 256));
    std::uint8_t* d = t;
    for (std::int32_t j = 0; j <= whole; ++j, d += 16, bx = add(bx, s16x), by = add(by, s16y)) {
      const __mmask16 lanes = j < whole ? static_cast<__mmask16>(0xFFFF) : tail;
      if (lanes == 0) break;
      const std::int32_t xlo = std::min(std::max(shift(add(bx, lowX)), 0), xMax);
      const std::int32_t ylo = std::min(std::max(shift(add(by, lowY)), 0), yMax);
      const std::uint8_t* const p = corner + xlo - ylo * w;
      const __m512i t0 = quad(p, w, 0), t1 = quad(p, w, 4), t2 = quad(p, w, 8), t3 = quad(p, w, 12);
      std::int32_t qx = bx, qy = by;
      for (int q = 0; q < 4; ++q, qx = add(qx, g.rowX), qy = add(qy, g.rowY)) {
        const __m512i ix = _mm512_srai_epi32(_mm512_add_epi32(_mm512_set1_epi32(qx), laneX), 8);
        const __m512i iy = _mm512_srai_epi32(_mm512_add_epi32(_mm512_set1_epi32(qy), laneY), 8);
        const __mmask16 in =
            _mm512_mask_cmple_epu32_mask(_mm512_mask_cmple_epu32_mask(lanes, ix, wLast), iy, hLast);
        const __m512i rx = _mm512_sub_epi32(ix, _mm512_set1_epi32(xlo));
        const __m512i ry = _mm512_sub_epi32(iy, _mm512_set1_epi32(ylo));
        const __mmask16 inWindow = _mm512_mask_cmple_epu32_mask(
            _mm512_mask_cmple_epu32_mask(in, rx, fifteen), ry, fifteen);
        __m128i v;
        if (inWindow == in) {
          // Window byte 16 * row + column; its top bit picks the lower eight rows.
          const __m128i at = _mm512_cvtepi32_epi8(_mm512_add_epi32(rx, _mm512_slli_epi32(ry, 4)));
          const __m512i at512 = _mm512_castsi128_si512(at);
          v = _mm_mask_blend_epi8(_mm_movepi8_mask(at),
                                  _mm512_castsi512_si128(_mm512_permutex2var_epi8(t0, at512, t1)),
                                  _mm512_castsi512_si128(_mm512_permutex2var_epi8(t2, at512, t3)));
        } else {
          v = block_gather<At>(ix, iy, in, src, corner);
        }
        block_put<Keyed, Fills>(d - q * down, v, in, lanes, kk, ff);
      }
    }
    t -= 4 * down;
    px = advance(px, 4, g.rowX);
    py = advance(py, 4, g.rowY);
  }
  if (rows > tiled)
    rows_gathered512<At, Keyed, Fills>(t, down, rows - tiled, n, px, py, g, src, fill, k);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <int At>
void rows_gathered_at(std::uint8_t* t, std::ptrdiff_t down, std::int64_t rows, std::int32_t n,
                      std::int32_t px, std::int32_t py, const Geometry& g, const Surface& src,
                      std::int32_t fill, std::int32_t key) {
  const auto k = static_cast<std::uint8_t>(key);
  if (wide_kernels().avx512bw) {
    const bool keyed = key >= 0 && key <= 255;
    if (wide_kernels().avx512vbmi) {
      (keyed       ? fill >= 0 ? rows_tiled512<At, true, true> : rows_tiled512<At, true, false>
             : fill >= 0 ? rows_tiled512<At, false, true>
                   : rows_tiled512<At, false, false>)(t, down, rows, n, px, py, g, src, fill, k);
    } else {
      (keyed ? fill >= 0 ? rows_gathered512<At, true, true> : rows_gathered512<At, true, false>
       : fill >= 0 ? rows_gathered512<At, false, true>
                   : rows_gathered512<At, false, false>)(t, down, rows, n, px, py, g, src, fill, k);
    }
    return;
  }
  if (key >= 0 && key <= 255) {
    (fill >= 0 ? rows_gathered_by<At, true, true>
               : rows_gathered_by<At, true, false>)(t, down, rows, n, px, py, g, src, fill, k);
  } else {
    (fill >= 0 ? rows_gathered_by<At, false, true>
               : rows_gathered_by<At, false, false>)(t, down, rows, n, px, py, g, src, fill, k);
  }
}

}  // namespace

// Rows up to this many pixels go whole through the gathering kernel where it can run.
constexpr std::int32_t kShortRow = 256;

// Each target row splits into the columns whose position lies inside the clip bounds, found
// arithmetically, and the columns left and right of them, which take the fill. A row along
// which a position wraps is taken pixel by pixel.
void rot_copy(const Rotation& rp, const Surface& src, const Surface& dst, std::int32_t outW,
              std::int32_t outH, std::int32_t fill, std::int32_t key) {
  if (dst.empty() || outW <= 0 || outH <= 0) return;
  const Range cols = fit(dst.curX, 1, outW, 1, dst.width);
  const Range rows = fit(dst.curY, 1, outH, 1, dst.height);
  if (cols.empty() || rows.empty()) return;
  const Geometry g = geometry(rp, src, outW, outH);
  const auto n = static_cast<std::int32_t>(cols.size());  // within the target's width
  const bool any = g.left < g.right && g.top < g.bottom;
  const std::int64_t lx = g.left * 256, hx = g.right * 256, ly = g.top * 256, hy = g.bottom * 256;
  // Position of the first column drawn on the first row drawn; rows advance it by the row
  // step, as the jump over the columns left of it is the same on every row.
  std::int32_t px = advance(advance(g.startX, rows.lo, g.rowX), cols.lo + 1, g.colX);
  std::int32_t py = advance(advance(g.startY, rows.lo, g.rowY), cols.lo + 1, g.colY);
  std::uint8_t* t = dst.at(dst.curX + cols.lo, dst.curY + rows.lo);
  const std::ptrdiff_t down = dst.width;
  // The kernel's offsets take x and y as 16-bit halves.
  if (any && n >= 8 && n <= kShortRow && src.size() >= 4 && src.width <= 32767 &&
      src.height <= 32767 && wide_kernels().avx2) {
    // The target's bytes against the source bytes inside the clip.
    const std::uint8_t* const first = t - (rows.size() - 1) * down;
    const std::uint8_t* const lowest = src.at(g.left, g.bottom - 1);
    const std::uint8_t* const highest = src.at(g.right - 1, g.top);
    const auto a = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
    if (a(t + n) <= a(lowest) || a(first) > a(highest)) {
      const auto run = src.pixels + src.size() - highest >= 4 ? rows_gathered_at<0>
                       : lowest - src.pixels >= 3             ? rows_gathered_at<3>
                                                              : rows_gathered_at<kClamped>;
      run(t, down, rows.size(), n, px, py, g, src, fill, key);
      return;
    }
  }
  const fx::Line lineX(g.colX), lineY(g.colY);
  for (std::int64_t r = rows.lo; r < rows.hi;
       ++r, t -= down, px = add(px, g.rowX), py = add(py, g.rowY)) {
    if (!any) {
      fill_colour(t, n, fill);
      continue;
    }
    if (!fx::no_wrap(px, n, g.colX) || !fx::no_wrap(py, n, g.colY)) {
      rot_row_ref(t, n, px, py, g, src, fill, key);
      continue;
    }
    const Range in = intersect(lineX.inside(px, n, lx, hx), lineY.inside(py, n, ly, hy));
    if (in.empty()) {
      fill_colour(t, n, fill);
      continue;
    }
    const auto lo = static_cast<std::int32_t>(in.lo), hi = static_cast<std::int32_t>(in.hi);
    fill_colour(t, lo, fill);
    rot_span(t + lo, hi - lo, src, lineX.at(px, lo), lineY.at(py, lo), g.colX, g.colY, key);
    fill_colour(t + hi, n - hi, fill);
  }
}

}  // namespace vsk

VSK_EXPORT(tazu_rotset) {
  using namespace vsk;
  g_rotation.centreX = arg::integer(a1);
  g_rotation.centreY = arg::integer(a2);
  g_rotation.angle = arg::integer(a3) & 255;
  return kOk;
}

VSK_EXPORT(tazu_rotpos) {
  using namespace vsk;
  g_rotation.x = arg::integer(a1);
  g_rotation.y = arg::integer(a2);
  g_rotation.w = arg::integer(a3);
  g_rotation.h = arg::integer(a4);
  return kOk;
}

VSK_EXPORT(tazu_rotclip) {
  using namespace vsk;
  g_rotation.clipX = arg::integer(a1);
  g_rotation.clipY = arg::integer(a2);
  g_rotation.clipW = arg::integer(a3);
  g_rotation.clipH = arg::integer(a4);
  return kOk;
}

// The centre given by tazu_rotset stays in force across copies.
VSK_EXPORT(tazu_rotcopy) {
  using namespace vsk;
  if (g_selection.source == nullptr) return kOk;
  rot_copy(g_rotation, source8(), target8(), arg::integer(a1), arg::integer(a2), arg::integer(a3),
           arg::integer(a4));
  return kOk;
}
