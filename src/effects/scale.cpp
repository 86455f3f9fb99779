// Scaled copies in 24.8 fixed point. Positions are signed 32-bit values that wrap as the
// step-by-step additions would; a skipped row or column range is jumped over by
// multiplication modulo 2^32, which gives the same position.
//
// The zoomed copy maps every target column to the same source column on every row, so the
// column map is worked out once per call and split into runs (outside the source, or inside
// with a regular stride that a vector kernel can take); a target row whose source row is
// the one just drawn is copied from the row above instead of being gathered again.
#include "effects/scale.h"

#include <emmintrin.h>

#include <cstdint>

#include "effects/fill.h"
#include "effects/fixed.h"
#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/copy.h"
#include "frame/status.h"

namespace vsk {

using namespace fx;

namespace {

// Kept here rather than !disjoint(): that form made the 320x240 half-size copy 7% slower.
bool overlaps(const std::uint8_t* a, std::int64_t na, const std::uint8_t* b, std::int64_t nb) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + static_cast<std::uintptr_t>(nb) && pb < pa + static_cast<std::uintptr_t>(na);
}

// Wider target areas than this take the pixel-by-pixel loop; no screen is that wide.
constexpr std::int64_t kMaxColumns = 16384;
// A map that splits into more runs than this comes from wrapping positions.
constexpr int kMaxRuns = 64;

struct Run {
  std::int32_t lo, hi;  // target columns, relative to the first one drawn
  bool inside;
  ColumnRun kind;
};

// Scratch of the one call in progress (the host calls in from one thread, one call at a time).
std::int32_t g_map[kMaxColumns];
std::uint8_t g_row[kMaxColumns];
Run g_runs[kMaxRuns];

// Splits map[0, n) (-1 outside the source) into runs; false when there are too many.
bool split_runs(const std::int32_t* map, std::int64_t n, int* count) {
  int k = 0;
  const auto push = [&](std::int64_t lo, std::int64_t hi, bool inside, ColumnRun kind) {
    if (k == kMaxRuns) return false;
    g_runs[k++] = Run{static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi), inside, kind};
    return true;
  };
  for (std::int64_t i = 0; i < n;) {
    const bool inside = map[i] >= 0;
    std::int64_t j = i + 1;
    while (j < n && (map[j] >= 0) == inside) ++j;
    if (!inside) {
      if (!push(i, j, false, ColumnRun::Any)) return false;
    } else {
      ColumnRun kind = zoom_run_kind(map + i, j - i);
      // A clipped edge can start a run of pairs on the second of a pair.
      if (kind == ColumnRun::Any && j - i >= 3 &&
          zoom_run_kind(map + i + 1, j - i - 1) != ColumnRun::Any) {
        if (!push(i, i + 1, true, ColumnRun::Any)) return false;
        ++i;
        kind = zoom_run_kind(map + i, j - i);
      }
      if (!push(i, j, true, kind)) return false;
    }
    i = j;
  }
  *count = k;
  return true;
}

// One row in the exact order: runs left to right, each pixel read just before it is written.
void exact_row(std::uint8_t* t, const std::uint8_t* s, const std::int32_t* map, int runs,
               std::int32_t fill, std::int32_t key) {
  for (int k = 0; k < runs; ++k) {
    const Run& u = g_runs[k];
    if (!u.inside) {
      fill_colour(t + u.lo, u.hi - u.lo, fill);
    } else if (key < 0) {
      zoom_gather_ref(t + u.lo, s, map + u.lo, u.hi - u.lo);
    } else {
      for (std::int32_t c = u.lo; c < u.hi; ++c) {
        const std::uint8_t v = s[map[c]];
        if (v != key) t[c] = v;
      }
    }
  }
}

}  // namespace

ColumnRun zoom_run_kind(const std::int32_t* map, std::int64_t n) {
  if (n <= 1) return ColumnRun::Step1;
  bool step1 = true, step2 = true, pairs = true;
  for (std::ptrdiff_t i = 0; i + 1 < n; ++i) {
    const std::int32_t d = map[i + 1] - map[i];  // both source columns, 0 or more
    step1 = step1 && d == 1;
    step2 = step2 && d == 2;
    pairs = pairs && d == (i & 1 ? 1 : 0);
  }
  return step1   ? ColumnRun::Step1
         : step2 ? ColumnRun::Step2
         : pairs ? ColumnRun::Pairs
                 : ColumnRun::Any;
}

void zoom_gather_ref(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* map,
                     std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = row[map[i]];
}

namespace {

// The kernels, writing each block to one row or to two.
template <bool Twin>
inline void gather(std::uint8_t* dst, std::uint8_t* twin, const std::uint8_t* row,
                   const std::int32_t* map, std::ptrdiff_t n, ColumnRun kind) {
  const std::uint8_t* s = row + map[0];
  std::ptrdiff_t i = 0;
  const auto put = [&](std::ptrdiff_t at, __m128i v) {
    sse::store(dst + at, v);
    if (Twin) sse::store(twin + at, v);
  };
  switch (kind) {
    case ColumnRun::Step1:
      copy_bytes_forward(dst, s, n);
      if (Twin) copy_bytes_forward(twin, s, n);
      return;
    case ColumnRun::Step2: {
      // 32 source bytes give 16 target bytes; a block never reads past the last column used.
      const __m128i even = _mm_set1_epi16(0x00FF);
      for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_and_si128(sse::load(s + 2 * i), even);
        const __m128i b = _mm_and_si128(sse::load(s + 2 * i + 16), even);
        put(i, _mm_packus_epi16(a, b));
      }
      if (i < n && n >= 17) {
        // The last 16 from the odd bytes of a block one byte earlier, which ends at the last
        // column used; it overlaps bytes already written with the same values.
        const std::uint8_t* q = s + 2 * (n - 16) - 1;
        const __m128i a = _mm_srli_epi16(sse::load(q), 8);
        const __m128i b = _mm_srli_epi16(sse::load(q + 16), 8);
        put(n - 16, _mm_packus_epi16(a, b));
        i = n;
      }
      break;
    }
    case ColumnRun::Pairs:
      // 16 source bytes give 32 target bytes; the last block, from the last whole pair that
      // leaves room for it, overlaps bytes already written with the same values.
      for (; i + 32 <= n; i += 32) {
        const __m128i v = sse::load(s + i / 2);
        put(i, _mm_unpacklo_epi8(v, v));
        put(i + 16, _mm_unpackhi_epi8(v, v));
      }
      if (i < n && n >= 32) {
        const std::ptrdiff_t last = (n - 32) & ~std::ptrdiff_t{1};
        const __m128i v = sse::load(s + last / 2);
        put(last, _mm_unpacklo_epi8(v, v));
        put(last + 16, _mm_unpackhi_epi8(v, v));
        i = last + 32;
      }
      break;
    case ColumnRun::Any:
      break;
  }
    // The rest, and Any, in order: each byte read just before it is written.
#pragma GCC unroll 4
  for (; i < n; ++i) {
    const std::uint8_t v = row[map[i]];
    dst[i] = v;
    if (Twin) twin[i] = v;
  }
}

}  // namespace

void zoom_gather(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* map,
                 std::int64_t count, ColumnRun kind, std::uint8_t* twin) {
  if (count <= 0) return;
  const auto n = static_cast<std::ptrdiff_t>(count);  // a run of a row of a buffer
  if (twin != nullptr)
    gather<true>(dst, twin, row, map, n, kind);
  else
    gather<false>(dst, nullptr, row, map, n, kind);
}

void zoom_copy_ref(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
                   std::int32_t outH, std::int32_t fill, std::int32_t key) {
  if (dst.empty() || outW <= 0 || outH <= 0) return;
  const std::int32_t dx = quot(fixed(reg.w), outW);
  const std::int32_t dy = quot(fixed(reg.h), outH);
  const std::int32_t sx0 = fixed(reg.x), sy0 = fixed(reg.y);
  walk(outW, outH, {x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         const std::int32_t sy = pixel(advance(sy0, r, dy));
         const bool rowIn = src.contains(0, sy);
         const std::uint8_t* s = rowIn ? src.at(0, sy) : nullptr;
         std::uint8_t* t = dst.at(dst.curX + c0, dst.curY + r);
         std::int32_t sxf = advance(sx0, c0, dx);
         for (std::int64_t c = c0; c < c1; ++c, ++t, sxf = advance(sxf, 1, dx)) {
           const std::int32_t sx = pixel(sxf);
           put_or_fill(t, rowIn && sx >= 0 && sx < src.width ? s + sx : nullptr, key, fill);
         }
       });
}

void zoom_copy(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
               std::int32_t outH, std::int32_t fill, std::int32_t key) {
  if (dst.empty() || outW <= 0 || outH <= 0) return;
  const Range cols = fit(dst.curX, 1, outW, 1, dst.width);
  const Range rows = fit(dst.curY, 1, outH, 1, dst.height);
  if (cols.empty() || rows.empty()) return;
  if (cols.size() > kMaxColumns) return zoom_copy_ref(src, dst, reg, outW, outH, fill, key);
  const auto n = static_cast<std::int32_t>(cols.size());
  const std::int32_t dx = quot(fixed(reg.w), outW);
  const std::int32_t dy = quot(fixed(reg.h), outH);

  // Source column per target column, -1 where it lies outside the source.
  std::uint32_t sxf = static_cast<std::uint32_t>(advance(fixed(reg.x), cols.lo, dx));
  for (std::int32_t i = 0; i < n; ++i, sxf += static_cast<std::uint32_t>(dx)) {
    const std::int32_t sx = pixel(static_cast<std::int32_t>(sxf));
    g_map[i] = sx >= 0 && sx < src.width ? sx : -1;
  }
  int runs = 0;
  if (!split_runs(g_map, n, &runs)) return zoom_copy_ref(src, dst, reg, outW, outH, fill, key);

  const std::int32_t k = key >= 0 && key <= 255 ? key : -1;
  const bool sourceRows = !src.empty();
  const std::uint8_t* const row0 = sourceRows ? src.at(0, 0) : nullptr;
  const std::ptrdiff_t sw = src.width, down = dst.width;
  std::uint8_t* t = dst.at(dst.curX + cols.lo, dst.curY + rows.lo);
  std::uint32_t syf = static_cast<std::uint32_t>(advance(fixed(reg.y), rows.lo, dy));
  // The last row drawn, when the next one may be taken from it: its source row, unchanged
  // by its own writes.
  const std::uint8_t* prev = nullptr;
  std::int32_t prevSy = 0;
  // Rows left to draw, counting this one; within the target's height.
  for (auto left = static_cast<std::int32_t>(rows.size()); left > 0;
       --left, t -= down, syf += static_cast<std::uint32_t>(dy)) {
    const std::int32_t sy = pixel(static_cast<std::int32_t>(syf));
    if (!sourceRows || sy < 0 || sy >= src.height) {
      fill_colour(t, n, fill);
      prev = nullptr;
      continue;
    }
    const std::uint8_t* s = row0 - sy * sw;
    if (overlaps(t, n, s, sw)) {
      // The row reads what it writes: only the plain order gives the right bytes.
      exact_row(t, s, g_map, runs, fill, k);
      prev = nullptr;
      continue;
    }
    const bool again = prev != nullptr && sy == prevSy;
    if (k < 0 && again) {
      if (fill >= 0) {
        copy_bytes_forward(t, prev, n);
      } else {
        for (int j = 0; j < runs; ++j)
          if (g_runs[j].inside)
            copy_bytes_forward(t + g_runs[j].lo, prev + g_runs[j].lo, g_runs[j].hi - g_runs[j].lo);
      }
    } else if (k < 0) {
      // When the next row shows the same source row and does not cover it either, one pass
      // writes both.
      std::uint8_t* twin = t - down;
      if (left == 1 ||
          pixel(static_cast<std::int32_t>(syf + static_cast<std::uint32_t>(dy))) != sy ||
          overlaps(twin, n, s, sw))
        twin = nullptr;
      for (int j = 0; j < runs; ++j) {
        const Run& u = g_runs[j];
        const std::int32_t len = u.hi - u.lo;
        if (u.inside) {
          // The kernels inlined here: a call per run made small copies a sixth slower.
          if (twin)
            gather<true>(t + u.lo, twin + u.lo, s, g_map + u.lo, len, u.kind);
          else
            gather<false>(t + u.lo, nullptr, s, g_map + u.lo, len, u.kind);
        } else {
          fill_colour(t + u.lo, len, fill);
          if (twin) fill_colour(twin + u.lo, len, fill);
        }
      }
      if (twin) {
        --left, t = twin, syf += static_cast<std::uint32_t>(dy);
      }
    } else {
      // Gathered once per source row, then laid over each target row that shows it.
      for (int j = 0; j < runs; ++j) {
        const Run& u = g_runs[j];
        const std::int32_t len = u.hi - u.lo;
        if (!u.inside) {
          fill_colour(t + u.lo, len, fill);
        } else {
          if (!again) gather<false>(g_row + u.lo, nullptr, s, g_map + u.lo, len, u.kind);
          copy_bytes_keyed(t + u.lo, g_row + u.lo, len, k);
        }
      }
    }
    prev = t;
    prevSy = sy;
  }
}

namespace {

// The polygon copy's steps for the call and, per row, its scale and where its source starts.
struct PolySteps {
  std::int32_t outW, dy, dw, sy0, spanf0, w256, x256;
  PolySteps(const Rect& reg, std::int32_t outW_, std::int32_t outH, std::int32_t span0)
      : outW(outW_),
        dy(quot(fixed(reg.h), outH)),
        dw(quot(fixed(quot(wrap(std::int64_t{outW_} - span0), 2)), outH)),
        sy0(fixed(reg.y)),
        spanf0(fixed(span0)),
        w256(fixed(reg.w)),
        x256(fixed(reg.x)) {}
  struct Row {
    std::int32_t dx, sy, sxStart;
  };
  // False for a row with no scale (span 0), which is left alone.
  bool row(std::int64_t r, Row& out) const {
    const std::int32_t span = pixel(advance(spanf0, r, dw));
    if (span == 0) return false;
    out.dx = quot(w256, span);
    out.sy = pixel(advance(sy0, r, dy));
    const std::int32_t margin = quot(wrap(std::int64_t{outW} - span), 2);
    out.sxStart = wrap(std::int64_t{x256} - std::int64_t{margin} * out.dx);
    return true;
  }
};

// n target pixels from source position `first` on, pixel by pixel; s is null for a row
// outside the source.
void poly_row_ref(std::uint8_t* t, std::int64_t n, const std::uint8_t* s, std::int32_t first,
                  std::int32_t dx, std::int32_t srcWidth, std::int32_t fill) {
  std::int32_t sxf = first;
  for (std::int64_t c = 0; c < n; ++c, sxf = advance(sxf, 1, dx)) {
    const std::int32_t sx = pixel(sxf);
    put_or_fill(t + c, s != nullptr && sx >= 0 && sx < srcWidth ? s + sx : nullptr, -1, fill);
  }
}

}  // namespace

void poly_copy_ref(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
                   std::int32_t outH, std::int32_t span0, std::int32_t fill) {
  if (dst.empty() || outW <= 0 || outH <= 0 || !row_fits(outW, dst.size())) return;
  const PolySteps steps(reg, outW, outH, span0);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  walk(outW, outH, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    PolySteps::Row row;
    if (!steps.row(r, row)) return;
    const std::uint8_t* s = src.contains(0, row.sy) ? src.at(0, row.sy) : nullptr;
    poly_row_ref(dst.pixels + pt.at(c0, r), c1 - c0, s, advance(row.sxStart, c0, row.dx), row.dx,
                 src.width, fill);
  });
}

// The target side is not clipped: rows and columns whose address falls outside the target
// buffer are stepped over, the rest is exactly the unclipped output. Each row has a scale
// of its own; its columns inside the source are found arithmetically.
void poly_copy(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
               std::int32_t outH, std::int32_t span0, std::int32_t fill) {
  if (dst.empty() || outW <= 0 || outH <= 0 || !row_fits(outW, dst.size())) return;
  const PolySteps steps(reg, outW, outH, span0);
  const std::int64_t sourceEnd = std::int64_t{src.width} * 256;
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  walk(outW, outH, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    PolySteps::Row row;
    if (!steps.row(r, row)) return;
    const std::int32_t dx = row.dx;
    std::uint8_t* t = dst.pixels + pt.at(c0, r);
    const auto n = static_cast<std::int32_t>(c1 - c0);  // within outW
    if (!src.contains(0, row.sy)) return fill_colour(t, n, fill);
    const std::uint8_t* s = src.at(0, row.sy);
    const std::int32_t first = advance(row.sxStart, c0, dx);
    // A position that wraps within the row: pixel by pixel.
    if (!no_wrap(first, n, dx)) return poly_row_ref(t, n, s, first, dx, src.width, fill);
    const Line line(dx);
    const Range in = line.inside(first, n, 0, sourceEnd);
    if (in.empty()) return fill_colour(t, n, fill);
    fill_colour(t, in.lo, fill);
    auto pos = static_cast<std::uint32_t>(line.at(first, static_cast<std::int32_t>(in.lo)));
    for (std::uint8_t *p = t + in.lo, *end = t + in.hi; p != end;
         ++p, pos += static_cast<std::uint32_t>(dx))
      *p = s[static_cast<std::int32_t>(pos) >> 8];
    fill_colour(t + in.hi, n - in.hi, fill);
  });
}

}  // namespace vsk

VSK_EXPORT(tazu_zoomcopy) {
  using namespace vsk;
  if (g_selection.source == nullptr) return kOk;
  zoom_copy(source8(), target8(), g_selection.region, arg::integer(a1), arg::integer(a2),
            arg::integer(a3), arg::integer(a4));
  return kOk;
}

VSK_EXPORT(tazu_polycopy) {
  using namespace vsk;
  if (g_selection.source == nullptr) return kOk;
  poly_copy(source8(), target8(), g_selection.region, arg::integer(a1), arg::integer(a2),
            arg::integer(a3), arg::integer(a4));
  return kOk;
}
