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

// Calls row(r, cLo, cHi) for each row, top to bottom, that has cells inside every plane;
// [cLo, cHi) are those cells.
template <class F>
void walk(std::int64_t cols, std::int64_t rows, std::initializer_list<Plane> planes, F&& row) {
  if (cols <= 0 || rows <= 0) return;
  Range rr{0, rows};
  for (const Plane& p : planes) rr = intersect(rr, plane_rows(p, cols, rows));
  for (std::int64_t r = rr.lo; r < rr.hi; ++r) {
    Range cr{0, cols};
    for (const Plane& p : planes) cr = intersect(cr, plane_cols(p, r, cols));
    if (!cr.empty()) row(r, cr.lo, cr.hi);
  }
}

}  // namespace vsk
