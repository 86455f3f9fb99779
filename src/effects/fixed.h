// 24.8 fixed point as the scaled and rotated copies use it: signed 32-bit values that wrap as
// step-by-step 32-bit additions would, so a skipped range can be jumped over by multiplication.
#pragma once

#include <cstdint>

namespace vsk::fx {

inline std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
// a + n * step, exactly as n 32-bit additions give it.
inline std::int32_t advance(std::int32_t a, std::int64_t n, std::int32_t step) {
  return wrap(std::int64_t{a} + static_cast<std::int64_t>(static_cast<std::uint32_t>(n)) * step);
}
inline std::int32_t fixed(std::int32_t v) { return wrap(std::int64_t{v} * 256); }
// Truncating division; d != 0. The one quotient that does not fit (INT32_MIN / -1) wraps.
inline std::int32_t quot(std::int32_t n, std::int32_t d) { return wrap(std::int64_t{n} / d); }
// The pixel under a position: an arithmetic shift, rounding toward minus infinity.
inline std::int32_t pixel(std::int32_t f) { return f >> 8; }

}  // namespace vsk::fx
