// What the effect kernels share: address-range tests and SSE2 byte selects (the clean case
// of a walk, every cell inside every plane, is covers() in frame/clip.h).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "frame/clip.h"

namespace vsk {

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
