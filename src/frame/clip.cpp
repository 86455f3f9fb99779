#include "frame/clip.h"

namespace vsk {
namespace {

// Floor and ceiling of a / b for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && (a > 0)) ++q;
  return q;
}

}  // namespace

Range fit(std::int64_t first, std::int64_t step, std::int64_t n, std::int64_t extent,
          std::int64_t limit) {
  if (n <= 0) return Range{};
  const std::int64_t top = limit - extent;  // last allowed start
  if (step == 0) return (first >= 0 && first <= top) ? Range{0, n} : Range{};
  // Most rows lie wholly inside: no division.
  std::int64_t last;
  if (!__builtin_mul_overflow(n - 1, step, &last) && !__builtin_add_overflow(first, last, &last) &&
      std::min(first, last) >= 0 && std::max(first, last) <= top)
    return Range{0, n};
  std::int64_t lo;
  std::int64_t hi;  // inclusive
  if (step > 0) {
    lo = ceil_div(-first, step);
    hi = floor_div(top - first, step);
  } else {
    lo = ceil_div(first - top, -step);
    hi = floor_div(first, -step);
  }
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, n - 1);
  return lo <= hi ? Range{lo, hi + 1} : Range{};
}

Range plane_rows(const Plane& p, std::int64_t cols, std::int64_t rows) {
  // Lowest and highest cell start within a row, relative to the row's first cell.
  const std::int64_t last = (cols - 1) * p.colStep;
  const std::int64_t lo = std::min<std::int64_t>(0, last);
  const std::int64_t hi = std::max<std::int64_t>(0, last);
  // Need: first + hi + r * rowStep >= 0 and first + lo + r * rowStep + extent <= limit.
  return fit(p.first + hi, p.rowStep, rows, lo - hi + p.extent, p.limit);
}

Range plane_full_rows(const Plane& p, std::int64_t cols, std::int64_t rows) {
  const std::int64_t last = (cols - 1) * p.colStep;
  const std::int64_t lo = std::min<std::int64_t>(0, last);
  const std::int64_t hi = std::max<std::int64_t>(0, last);
  // Need: first + lo + r * rowStep >= 0 and first + hi + r * rowStep + extent <= limit.
  return fit(p.first + lo, p.rowStep, rows, hi - lo + p.extent, p.limit);
}

}  // namespace vsk
