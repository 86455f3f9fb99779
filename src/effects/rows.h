// What the effect kernels share: the clean case of a walk (every cell inside every plane, so
// whole rows go to a kernel unclipped), address-range tests and SSE2 byte selects.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "frame/clip.h"

namespace vsk {

// candidate for frame/clip.h
// True when every cell (c, r), c < cols, r < rows, lies inside the plane. Cell starts are
// affine in (c, r), so the corners bound them. No division, no product that can overflow.
inline bool covers(const Plane& p, std::int64_t cols, std::int64_t rows) {
  if (cols <= 0 || rows <= 0 || p.first < 0 || p.first >= p.limit) return false;
  std::int64_t lo = p.first, hi = p.first;
  for (const auto& [n, step] : {std::pair{cols, p.colStep}, std::pair{rows, p.rowStep}}) {
    if (n == 1 || step == 0) continue;
    const std::int64_t a = step < 0 ? -step : step;
    if (a >= p.limit || n - 1 >= p.limit) return false;
    const std::int64_t d = (n - 1) * a;  // below 2^62
    if (d >= p.limit) return false;
    (step < 0 ? lo : hi) += step < 0 ? -d : d;
  }
  return lo >= 0 && hi <= p.limit - p.extent;
}
inline bool covers(std::initializer_list<Plane> planes, std::int64_t cols, std::int64_t rows) {
  for (const Plane& p : planes)
    if (!covers(p, cols, rows)) return false;
  return true;
}

// The byte ranges [a, a + an) and [b, b + bn) share no byte.
inline bool disjoint(const void* a, std::ptrdiff_t an, const void* b, std::ptrdiff_t bn) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  return x + static_cast<std::uintptr_t>(an) <= y || y + static_cast<std::uintptr_t>(bn) <= x;
}

// A load issued soon after a store to an address equal to it modulo 4096 waits for that store
// (the processor matches the low 12 bits first). Walking forward, the loads from s come to the
// addresses of the stores to t gap(t, s) bytes later; walking backward, gap(s, t) bytes later.
inline std::uint32_t alias_gap(const void* t, const void* s) {
  const auto d =
      (reinterpret_cast<std::uintptr_t>(t) - reinterpret_cast<std::uintptr_t>(s)) & 4095u;
  return d == 0 ? 4096u : static_cast<std::uint32_t>(d);
}
// True when the backward walk keeps them further apart.
inline bool backward_apart(const void* t, const void* s) {
  return alias_gap(s, t) > alias_gap(t, s);
}

// Calls f(x) for the blocks x = 0, B, 2B, ... that fit in `bytes`, forward or backward;
// returns the bytes they cover.
template <std::ptrdiff_t B, class F>
std::ptrdiff_t blocks(std::ptrdiff_t bytes, bool backward, F&& f) {
  const std::ptrdiff_t done = bytes - bytes % B;
  if (backward) {
    for (std::ptrdiff_t x = done - B; x >= 0; x -= B) f(x);
  } else {
    for (std::ptrdiff_t x = 0; x < done; x += B) f(x);
  }
  return done;
}

namespace sse {

inline __m128i load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Bytes of a where m is set, of b elsewhere.
inline __m128i select(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

}  // namespace sse

}  // namespace vsk
