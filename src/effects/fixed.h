// 24.8 fixed point as the scaled and rotated copies use it: signed 32-bit values that wrap as
// step-by-step 32-bit additions would, so a skipped range can be jumped over by multiplication.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "frame/clip.h"

namespace vsk::fx {

inline std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
// a + n * step, exactly as n 32-bit additions give it.
// In 32-bit unsigned arithmetic, which gives the same bits and costs a 32-bit processor one
// multiplication.
inline std::int32_t advance(std::int32_t a, std::int64_t n, std::int32_t step) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(n) *
                                       static_cast<std::uint32_t>(step));
}
inline std::int32_t fixed(std::int32_t v) { return wrap(std::int64_t{v} * 256); }
// Truncating division; d != 0. The one quotient that does not fit (INT32_MIN / -1) wraps.
// Done in 32 bits otherwise: a 64-bit division is a library call on a 32-bit processor.
inline std::int32_t quot(std::int32_t n, std::int32_t d) {
  return d == -1 ? wrap(-std::int64_t{n}) : n / d;
}
// The pixel under a position: an arithmetic shift, rounding toward minus infinity.
inline std::int32_t pixel(std::int32_t f) { return f >> 8; }

inline bool fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A position that moves by a fixed step per column, and the columns k in [0, n) at which
// lo <= first + k * step < hi, for a row along which the position does not wrap (every
// first + k * step, k < n, is a signed 32-bit value). Found from an estimate and settled
// exactly by stepping, so a row costs no division; all in 32-bit integers and SSE2 scalar
// doubles, which a 32-bit processor does without library calls.
struct Line {
  std::int32_t step;
  __m128d inverse;  // 1 / step, 0 when the step is 0

  explicit Line(std::int32_t s)
      : step(s), inverse(_mm_set_sd(s != 0 ? 1.0 / static_cast<double>(s) : 0.0)) {}

  std::int32_t at(std::int32_t first, std::int32_t k) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                     static_cast<std::uint32_t>(k) *
                                         static_cast<std::uint32_t>(step));
  }

  // The first k in [0, n] with first + k * step >= v (step > 0) or < v (step < 0).
  std::int32_t first_past(std::int32_t first, std::int32_t n, std::int64_t v) const {
    if (v > INT32_MAX) return step > 0 ? n : 0;
    if (v <= INT32_MIN) return step > 0 ? 0 : n;
    const auto b = static_cast<std::int32_t>(v);
    const auto past = [&](std::int32_t k) {
      const std::int32_t p = at(first, k);
      return step > 0 ? p >= b : p < b;
    };
    const __m128d zero = _mm_setzero_pd();
    __m128d e =
        _mm_mul_sd(_mm_sub_sd(_mm_cvtsi32_sd(zero, b), _mm_cvtsi32_sd(zero, first)), inverse);
    e = _mm_min_sd(_mm_max_sd(e, zero), _mm_cvtsi32_sd(zero, n));
    std::int32_t k = _mm_cvttsd_si32(e);
    while (k > 0 && past(k - 1)) --k;
    while (k < n && !past(k)) ++k;
    return k;
  }

  Range inside(std::int32_t first, std::int32_t n, std::int64_t lo, std::int64_t hi) const {
    if (n <= 0 || lo >= hi) return Range{};
    if (step == 0) return first >= lo && first < hi ? Range{0, n} : Range{};
    if (step > 0) return Range{first_past(first, n, lo), first_past(first, n, hi)};
    return Range{first_past(first, n, hi), first_past(first, n, lo)};
  }
};

// Whether a position stepped n - 1 times from `first` stays a signed 32-bit value.
inline bool no_wrap(std::int32_t first, std::int32_t n, std::int32_t step) {
  return fits32(first + std::int64_t{n - 1} * step);
}

}  // namespace vsk::fx
