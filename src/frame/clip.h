// Clipping of grid walks against buffers and coordinate ranges.
//
// A walk visits cells (c, r), c in [0, cols), r in [0, rows). Each buffer (or axis) that takes
// part is described by a Plane: cell (c, r) starts at first + r * rowStep + c * colStep and
// covers `extent` units, all of which must lie in [0, limit). walk() works out arithmetically
// which rows and, per row, which contiguous columns satisfy every plane at once, so a hostile
// rectangle costs only the cells that land inside the buffers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "frame/surface.h"

namespace vsk {

struct Range {
  std::int64_t lo = 0;
  std::int64_t hi = 0;  // exclusive
  bool empty() const { return lo >= hi; }
  std::int64_t size() const { return empty() ? 0 : hi - lo; }
};

inline Range intersect(Range a, Range b) {
  return Range{std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

// Indices i in [0, n) with 0 <= first + i * step and first + i * step + extent <= limit.
Range fit(std::int64_t first, std::int64_t step, std::int64_t n, std::int64_t extent,
          std::int64_t limit);

struct Plane {
  std::int64_t first;
  std::int64_t rowStep;
  std::int64_t colStep;
  std::int64_t extent;
  std::int64_t limit;

  std::int64_t at(std::int64_t c, std::int64_t r) const {
    return first + r * rowStep + c * colStep;
  }
};

// A rectangle on a screen buffer: cell (c, r) is the `cellBytes` bytes at pixel
// (x + c * colPixels, y + r), one screen row down per walk row.
inline Plane buffer_plane(const Surface& s, std::int64_t x, std::int64_t y, std::int64_t colPixels,
                          std::int64_t cellBytes) {
  if (s.empty()) return Plane{0, 0, 0, 1, 0};
  return Plane{s.offset(x, y), -s.stride(), colPixels * s.bpp, cellBytes, s.size()};
}
// Coordinate limits: column x0 + c in [0, limit), row y0 + r in [0, limit).
inline Plane x_axis(std::int64_t x0, std::int64_t limit) { return Plane{x0, 0, 1, 1, limit}; }
inline Plane y_axis(std::int64_t y0, std::int64_t limit) { return Plane{y0, 1, 0, 1, limit}; }

// Rows in which some cell could satisfy the plane (a superset; columns are settled per row).
Range plane_rows(const Plane& p, std::int64_t cols, std::int64_t rows);
// Columns of row r that satisfy the plane.
inline Range plane_cols(const Plane& p, std::int64_t r, std::int64_t cols) {
  return fit(p.first + r * p.rowStep, p.colStep, cols, p.extent, p.limit);
}

// A rectangle whose row is longer than a whole buffer cannot lie on a screen; walking it by
// address would cover the buffer again on every row, so callers leave such rectangles alone.
inline bool row_fits(std::int64_t rowBytes, std::int64_t bufferBytes) {
  return rowBytes <= bufferBytes;
}

// Rows in which every cell lies inside the plane (an exact interval).
Range plane_full_rows(const Plane& p, std::int64_t cols, std::int64_t rows);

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

// Calls band(r0, r1, cLo, cHi) for runs of rows, top to bottom, that have cells inside every
// plane, [cLo, cHi) being those cells in each row of [r0, r1). The rows in which every plane
// holds the whole row, or the same columns, come as one band: clipped once per call; only
// rows that cross a buffer's first or last byte are worked out one by one.
template <class F>
void walk_bands(std::int64_t cols, std::int64_t rows, std::initializer_list<Plane> planes,
                F&& band) {
  if (cols <= 0 || rows <= 0) return;
  Range rr{0, rows};
  Range inner{0, rows};  // rows where the planes that move with the row hold every column
  Range fixed{0, cols};  // columns allowed by the planes that do not
  for (const Plane& p : planes) {
    rr = intersect(rr, plane_rows(p, cols, rows));
    if (p.rowStep == 0)
      fixed = intersect(fixed, plane_cols(p, 0, cols));
    else
      inner = intersect(inner, plane_full_rows(p, cols, rows));
  }
  if (rr.empty() || fixed.empty()) return;
  inner = intersect(inner, rr);
  if (inner.empty()) inner = Range{rr.hi, rr.hi};
  auto edge = [&](std::int64_t r) {
    Range cr = fixed;
    for (const Plane& p : planes)
      if (p.rowStep != 0) cr = intersect(cr, plane_cols(p, r, cols));
    if (!cr.empty()) band(r, r + 1, cr.lo, cr.hi);
  };
  for (std::int64_t r = rr.lo; r < inner.lo; ++r) edge(r);
  if (!inner.empty()) band(inner.lo, inner.hi, fixed.lo, fixed.hi);
  for (std::int64_t r = inner.hi; r < rr.hi; ++r) edge(r);
}

// Calls row(r, cLo, cHi) for each row, top to bottom, that has cells inside every plane;
// [cLo, cHi) are those cells.
template <class F>
void walk(std::int64_t cols, std::int64_t rows, std::initializer_list<Plane> planes, F&& row) {
  walk_bands(cols, rows, planes,
             [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
               for (std::int64_t r = r0; r < r1; ++r) row(r, c0, c1);
             });
}

}  // namespace vsk
