// Fades on 24-bit screens (bytes blue, green, red). The window and the picture area are not
// clipped to their screens; pixels whose address falls outside a buffer are left alone.
#include "effects/fullcolour.h"

#include <algorithm>

#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {

FadeWindow g_fade_window;

void blend_row_ref(std::uint8_t* q, const std::uint8_t* p, std::ptrdiff_t n, std::uint32_t in) {
  const std::uint32_t keep = 256 - in;
  for (std::ptrdiff_t c = 0; c < n; ++c, q += 3, p += 3) {
    if ((p[0] | p[1] | p[2]) == 0) continue;  // black shows the window through
    for (int k = 0; k < 3; ++k)
      q[k] = static_cast<std::uint8_t>(((q[k] * keep) >> 8) + ((p[k] * in) >> 8));
  }
}

namespace {

// floor(q * keep / 256) + floor(p * in / 256) per byte: with the byte in the high half of a
// 16-bit lane, the high half of the product is the quotient.
__m128i blend16(__m128i q, __m128i p, __m128i keep, __m128i in) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(z, q), keep),
                                   _mm_mulhi_epu16(_mm_unpacklo_epi8(z, p), in));
  const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(z, q), keep),
                                   _mm_mulhi_epu16(_mm_unpackhi_epi8(z, p), in));
  return _mm_packus_epi16(lo, hi);  // each sum is at most 255
}

// Byte i of the stream a, b (a first) moved to i - 1, i - 2, or to i + 1, i + 2 from the
// stream b, a (b first).
__m128i next1(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_srli_si128(a, 1), _mm_slli_si128(b, 15));
}
__m128i next2(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14));
}
__m128i prev1(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_slli_si128(a, 1), _mm_srli_si128(b, 15));
}
__m128i prev2(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_slli_si128(a, 2), _mm_srli_si128(b, 14));
}

// First bytes of the pixels in each 16-byte third of 16 pixels.
alignas(16) constexpr std::uint8_t kStarts[48] = {
    0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0,
    0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};

}  // namespace

void blend_row(std::uint8_t* q, const std::uint8_t* p, std::ptrdiff_t n, std::uint32_t in) {
  // 16 pixels at a time, read whole before written: the ordered loop's bytes unless the
  // window starts inside the picture row after its start.
  if (forward_hazard(q, p, 3 * n)) {
    blend_row_ref(q, p, n, in);
    return;
  }
  const __m128i wi = _mm_set1_epi16(static_cast<short>(in));
  const __m128i wk = _mm_set1_epi16(static_cast<short>(256 - in));
  const __m128i zero = _mm_setzero_si128();
  const __m128i s0 = sse::load(kStarts), s1 = sse::load(kStarts + 16), s2 = sse::load(kStarts + 32);
  // Rows apart in memory may go either way; the one that keeps loads clear of recent stores.
  const bool back = disjoint(q, 3 * n, p, 3 * n) && backward_apart(q, p);
  const std::ptrdiff_t done = blocks<48>(3 * n, back, [&](std::ptrdiff_t x) {
    const std::uint8_t* ps = p + x;
    std::uint8_t* qs = q + x;
    const __m128i p0 = sse::load(ps), p1 = sse::load(ps + 16), p2 = sse::load(ps + 32);
    const __m128i z0 = _mm_cmpeq_epi8(p0, zero), z1 = _mm_cmpeq_epi8(p1, zero),
                  z2 = _mm_cmpeq_epi8(p2, zero);
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(z0, z1), z2)) == 0xFFFF) return;  // all black
    const __m128i q0 = sse::load(qs), q1 = sse::load(qs + 16), q2 = sse::load(qs + 32);
    __m128i r0 = blend16(q0, p0, wk, wi), r1 = blend16(q1, p1, wk, wi),
            r2 = blend16(q2, p2, wk, wi);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(z0, z1), z2)) != 0) {
      // Black pixels: all three bytes zero, found at each pixel's first byte and spread
      // over its other two; those keep the window's bytes.
      const __m128i b0 =
          _mm_and_si128(_mm_and_si128(z0, _mm_and_si128(next1(z0, z1), next2(z0, z1))), s0);
      const __m128i b1 =
          _mm_and_si128(_mm_and_si128(z1, _mm_and_si128(next1(z1, z2), next2(z1, z2))), s1);
      const __m128i b2 =
          _mm_and_si128(_mm_and_si128(z2, _mm_and_si128(next1(z2, zero), next2(z2, zero))), s2);
      const __m128i m0 = _mm_or_si128(b0, _mm_or_si128(prev1(b0, zero), prev2(b0, zero)));
      const __m128i m1 = _mm_or_si128(b1, _mm_or_si128(prev1(b1, b0), prev2(b1, b0)));
      const __m128i m2 = _mm_or_si128(b2, _mm_or_si128(prev1(b2, b1), prev2(b2, b1)));
      r0 = sse::select(m0, q0, r0);
      r1 = sse::select(m1, q1, r1);
      r2 = sse::select(m2, q2, r2);
    }
    sse::store(qs, r0);
    sse::store(qs + 16, r1);
    sse::store(qs + 32, r2);
  });
  blend_row_ref(q + done, p + done, n - done / 3, in);
}

Amounts amounts(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Amounts a;
  for (int b = 0; b < 48; b += 3) a.b[b] = blue, a.b[b + 1] = green, a.b[b + 2] = red;
  return a;
}

void darken_row_ref(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d) {
  for (std::ptrdiff_t c = 0; c < n; ++c, q += 3)
    for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(std::max(0, q[k] - d.b[k]));
}
void brighten_row_ref(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d) {
  for (std::ptrdiff_t c = 0; c < n; ++c, q += 3)
    for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(std::min(255, q[k] + d.b[k]));
}

namespace {

// Saturating byte steps over 16 pixels at a time; returns the pixels done.
template <bool Up>
std::ptrdiff_t step_bytes(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d) {
  const __m128i d0 = sse::load(d.b), d1 = sse::load(d.b + 16), d2 = sse::load(d.b + 32);
  auto op = [](__m128i v, __m128i a) { return Up ? _mm_adds_epu8(v, a) : _mm_subs_epu8(v, a); };
  std::ptrdiff_t c = 0;
  for (; c + 16 <= n; c += 16, q += 48) {
    sse::store(q, op(sse::load(q), d0));
    sse::store(q + 16, op(sse::load(q + 16), d1));
    sse::store(q + 32, op(sse::load(q + 32), d2));
  }
  return c;
}

}  // namespace

void darken_row(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d) {
  const std::ptrdiff_t c = step_bytes<false>(q, n, d);
  darken_row_ref(q + 3 * c, n - c, d);
}
void brighten_row(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d) {
  const std::ptrdiff_t c = step_bytes<true>(q, n, d);
  brighten_row_ref(q + 3 * c, n - c, d);
}

namespace {

Plane window_plane(const FadeWindow& f) {
  return Plane{f.start, -f.rowLength, 3, 3, f.buffer == nullptr ? 0 : f.bufferSize};
}

// Calls row(first pixel, count) for the window's rows, top row first. The steps change each
// byte on its own, so a window whose rows lie back to back inside the buffer is one row.
template <class F>
void for_window(F&& row) {
  const FadeWindow& f = g_fade_window;
  if (!row_fits(std::int64_t{f.width} * 3, f.bufferSize)) return;
  const Plane p = window_plane(f);
  if (covers(p, f.width, f.height) && f.rowLength == std::int64_t{f.width} * 3) {
    row(f.buffer + p.at(0, f.height - 1), std::int64_t{f.width} * f.height);
    return;
  }
  walk(f.width, f.height, {p}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    row(f.buffer + p.at(c0, r), c1 - c0);
  });
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_gfini) {
  using namespace vsk;
  const HostScreen* rec = arg::screen(a1);
  const Surface s = surface24(rec);
  // No screen, no window.
  if (rec == nullptr) {
    g_fade_window = {};
    return kOk;
  }
  const std::int32_t w = arg::integer(a2), h = arg::integer(a3);
  g_fade_window = FadeWindow{s.pixels,
                             s.size(),
                             s.offset(s.curX, s.curY),
                             s.stride(),
                             w == 0 ? s.width : w,
                             h == 0 ? s.height : h};
  return kOk;
}

VSK_EXPORT(tazu_gfcopy) {
  using namespace vsk;
  const Surface pic = surface24(arg::screen(a1));
  if (pic.empty()) return kOk;
  const std::int64_t level = arg::integer(a2);
  const std::int64_t wp = std::clamp<std::int64_t>(level * 256 / 100, 0, 256);
  if (wp == 0) return kOk;  // the window keeps every byte
  const std::uint32_t in = static_cast<std::uint32_t>(wp);
  const FadeWindow& f = g_fade_window;
  const std::int64_t rowBytes = std::int64_t{f.width} * 3;
  if (!row_fits(rowBytes, f.bufferSize) || !row_fits(rowBytes, pic.size())) return kOk;
  const Plane pw = window_plane(f);
  const Plane pp = buffer_plane(pic, pic.curX, pic.curY, 1, 3);
  if (covers({pw, pp}, f.width, f.height)) {
    std::uint8_t* q = f.buffer + pw.first;
    const std::uint8_t* p = pic.pixels + pp.first;
    for (std::int32_t r = 0; r < f.height; ++r, q += pw.rowStep, p += pp.rowStep)
      blend_row(q, p, f.width, in);
    return kOk;
  }
  walk(f.width, f.height, {pw, pp}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    blend_row(f.buffer + pw.at(c0, r), pic.pixels + pp.at(c0, r), c1 - c0, in);
  });
  return kOk;
}

VSK_EXPORT(tazu_gfdec) {
  using namespace vsk;
  // Arguments come red, green, blue; memory holds blue, green, red.
  const Amounts d =
      amounts(static_cast<std::uint8_t>(arg::word(a3)), static_cast<std::uint8_t>(arg::word(a2)),
              static_cast<std::uint8_t>(arg::word(a1)));
  for_window([&](std::uint8_t* q, std::int64_t n) { darken_row(q, n, d); });
  return kOk;
}

VSK_EXPORT(tazu_gfinc) {
  using namespace vsk;
  const Amounts d =
      amounts(static_cast<std::uint8_t>(arg::word(a3)), static_cast<std::uint8_t>(arg::word(a2)),
              static_cast<std::uint8_t>(arg::word(a1)));
  for_window([&](std::uint8_t* q, std::int64_t n) { brighten_row(q, n, d); });
  return kOk;
}
