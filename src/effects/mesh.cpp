// Checkerboard meshes: every second pixel of an area, alternating from row to row. The copies
// start the pattern at the area's corner, the fills on the screen's own grid. Pixels whose
// address falls outside a buffer are left alone; tazu_MeshBOX also clips to its screen.
#include "effects/mesh.h"

#include <algorithm>
#include <cstddef>

#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/copy.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {

void mesh_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t key) {
  for (std::ptrdiff_t k = 0; k < 2 * n; k += 2) {
    const std::uint8_t v = s[k];
    if (!matches_whole(key, v)) t[k] = v;
  }
}

void mesh_fill_row_ref(std::uint8_t* t, std::ptrdiff_t n, std::uint8_t colour) {
  for (std::ptrdiff_t k = 0; k < 2 * n; k += 2) t[k] = colour;
}

namespace {

// 16 bytes at a time: the even bytes from the source (less the key), the odd ones rewritten
// with what they hold. Returns the bytes done, a multiple of 16 below `span`. Rows apart
// finish with the last 16 bytes of the span, redone where they overlap the blocks before:
// the same bytes again, since nothing read there was written.
template <bool Keyed>
std::ptrdiff_t mesh_select(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t span,
                           std::uint8_t key, bool backward, bool apart) {
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  auto block = [&](std::ptrdiff_t x, __m128i mesh) {
    const __m128i v = sse::load(s + x);
    const __m128i m = Keyed ? _mm_andnot_si128(_mm_cmpeq_epi8(v, keys), mesh) : mesh;
    sse::store(t + x, sse::select(m, v, sse::load(t + x)));
  };
  const __m128i even = _mm_set1_epi16(0x00FF);
  const std::ptrdiff_t done = blocks<16>(span, backward, [&](std::ptrdiff_t x) { block(x, even); });
  if (!apart || done == span || span < 16) return done;
  block(span - 16, _mm_set1_epi16(static_cast<short>(0xFF00)));  // starts at an odd byte
  return span + 1;
}

}  // namespace

void mesh_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t key) {
  if (n <= 0) return;
  const std::ptrdiff_t span = 2 * n - 1;
  // Whole chunks read ahead of their writes; that gives the ordered loop's bytes unless the
  // target starts inside the source span after its start.
  if (forward_hazard(t, s, span)) {
    mesh_row_ref(t, s, n, key);
    return;
  }
  // Rows apart in memory may go either way; the one that keeps loads clear of recent stores.
  const bool apart = disjoint(t, span, s, span);
  const bool back = apart && backward_apart(t, s);
  const bool keyed = key >= 0 && key <= 255;
  const auto k = static_cast<std::uint8_t>(key);
  const std::ptrdiff_t x = keyed ? mesh_select<true>(t, s, span, k, back, apart)
                                 : mesh_select<false>(t, s, span, k, back, apart);
  mesh_row_ref(t + x, s + x, n - x / 2, key);
}

void mesh_fill_row(std::uint8_t* t, std::ptrdiff_t n, std::uint8_t colour) {
  if (n <= 0) return;
  const std::ptrdiff_t span = 2 * n - 1;
  const __m128i even = _mm_set1_epi16(0x00FF);
  const __m128i c = _mm_set1_epi8(static_cast<char>(colour));
  const std::ptrdiff_t x = blocks<16>(span, false, [&](std::ptrdiff_t i) {
    sse::store(t + i, sse::select(even, c, sse::load(t + i)));
  });
  if (span >= 16 && x < span) {  // the last 16 bytes, from an odd byte, some done again
    const __m128i odd = _mm_set1_epi16(static_cast<short>(0xFF00));
    sse::store(t + span - 16, sse::select(odd, c, sse::load(t + span - 16)));
    return;
  }
  mesh_fill_row_ref(t + x, n - x / 2, colour);
}

namespace {

Range hull(Range a, Range b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Range{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// A walk whose rows alternate between two sets of planes: even rows use `even` with nEven
// cells, odd rows `odd` with nOdd. Calls row(r, odd?, c0, c1) top row first.
template <std::size_t N, class F>
void walk_checker(std::int64_t rows, const Plane (&even)[N], std::int64_t nEven,
                  const Plane (&odd)[N], std::int64_t nOdd, F&& row) {
  if (rows <= 0) return;
  Range rr{0, rows};
  for (std::size_t i = 0; i < N; ++i) {
    const Range a = nEven > 0 ? plane_rows(even[i], nEven, rows) : Range{};
    const Range b = nOdd > 0 ? plane_rows(odd[i], nOdd, rows) : Range{};
    rr = intersect(rr, hull(a, b));
  }
  for (std::int64_t r = rr.lo; r < rr.hi; ++r) {
    const bool isOdd = (r & 1) != 0;
    const Plane* set = isOdd ? odd : even;
    const std::int64_t n = isOdd ? nOdd : nEven;
    if (n <= 0) continue;
    Range cr{0, n};
    for (std::size_t i = 0; i < N; ++i) cr = intersect(cr, plane_cols(set[i], r, n));
    if (!cr.empty()) row(r, isOdd, cr.lo, cr.hi);
  }
}

// Copies the mesh of the w x h area at (sx, sy) of src to the target's current position.
// Row r takes columns (r AND 1) + 2k for k below w / 2.
void mesh_copy(const Surface& src, std::int64_t sx, std::int64_t sy, const Surface& dst,
               std::int32_t w, std::int32_t h, std::int32_t key) {
  if (!row_fits(w, src.size()) || !row_fits(w, dst.size())) return;
  const std::int64_t n = w / 2;
  const Plane even[2] = {buffer_plane(src, sx, sy, 2, 1),
                         buffer_plane(dst, dst.curX, dst.curY, 2, 1)};
  const Plane odd[2] = {buffer_plane(src, sx + 1, sy, 2, 1),
                        buffer_plane(dst, std::int64_t{dst.curX} + 1, dst.curY, 2, 1)};
  if (covers({even[0], even[1], odd[0], odd[1]}, n, h)) {
    // Inside both buffers: whole rows, each starting one pixel further on in odd rows.
    const std::uint8_t* s = src.pixels + even[0].first;
    std::uint8_t* t = dst.pixels + even[1].first;
    for (std::int64_t r = 0; r < h; ++r, s += even[0].rowStep, t += even[1].rowStep)
      mesh_row(t + (r & 1), s + (r & 1), n, key);
    return;
  }
  walk_checker(h, even, n, odd, n,
               [&](std::int64_t r, bool isOdd, std::int64_t c0, std::int64_t c1) {
                 const Plane* p = isOdd ? odd : even;
                 mesh_row(dst.pixels + p[1].at(c0, r), src.pixels + p[0].at(c0, r), c1 - c0, key);
               });
}

// Paints the pixels with X + Y even of the w x h area at the screen's current position.
void mesh_fill(const Surface& s, std::int32_t w, std::int32_t h, std::uint8_t colour,
               bool clipToScreen) {
  if (w <= 0 || (!clipToScreen && !row_fits(w, s.size()))) return;
  const std::int64_t x = s.curX, y = s.curY;
  // First column of even rows; odd rows start on the other parity. AND on the signed values.
  const std::int64_t o = (y - x) & 1;
  const std::int64_t nEven = (w - o + 1) / 2;
  const std::int64_t nOdd = (w - (o ^ 1) + 1) / 2;
  const std::int64_t xo[2] = {x + o, x + (o ^ 1)};
  Plane planes[2][3];
  for (int p = 0; p < 2; ++p) {
    const Plane buf = buffer_plane(s, xo[p], y, 2, 1);
    // Unclipped, the buffer plane stands in for the coordinate limits.
    planes[p][0] = buf;
    planes[p][1] = clipToScreen ? Plane{xo[p], 0, 2, 1, s.width} : buf;
    planes[p][2] = clipToScreen ? y_axis(y, s.height) : buf;
  }
  const Plane(&even)[3] = planes[0];
  const Plane(&odd)[3] = planes[1];
  if (covers({even[0], even[1], even[2]}, nEven, h) && covers({odd[0], odd[1], odd[2]}, nOdd, h)) {
    std::uint8_t* t[2] = {s.pixels + even[0].first, s.pixels + odd[0].first};
    const std::int64_t n[2] = {nEven, nOdd};
    for (std::int64_t r = 0; r < h; ++r)
      mesh_fill_row(t[r & 1] + r * even[0].rowStep, n[r & 1], colour);
    return;
  }
  walk_checker(h, even, nEven, odd, nOdd,
               [&](std::int64_t r, bool isOdd, std::int64_t c0, std::int64_t c1) {
                 mesh_fill_row(s.pixels + (isOdd ? odd : even)[0].at(c0, r), c1 - c0, colour);
               });
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_meshcpy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  mesh_copy(src, arg::integer(a1), arg::integer(a2), dst, arg::integer(a3), arg::integer(a4), -1);
  return kOk;
}

VSK_EXPORT(tazu_meshcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  // Only the low byte names the transparent index; no value turns it off.
  const auto key = static_cast<std::int32_t>(arg::word(a3) & 0xFF);
  mesh_copy(src, src.curX, src.curY, dst, arg::integer(a1), arg::integer(a2), key);
  return kOk;
}

VSK_EXPORT(tazu_meshboxs) {
  using namespace vsk;
  const Surface dst = target8();
  if (dst.empty()) return kOk;
  mesh_fill(dst, arg::integer(a1), arg::integer(a2), static_cast<std::uint8_t>(arg::word(a3)),
            false);
  return kOk;
}

VSK_EXPORT(tazu_MeshBOX) {
  using namespace vsk;
  const Surface s = surface8(arg::screen(a1));
  if (s.empty()) return kOk;
  mesh_fill(s, arg::integer(a2), arg::integer(a3), static_cast<std::uint8_t>(arg::word(a4)), true);
  return kOk;
}
