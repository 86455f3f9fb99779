// Copies built from blocks: mosaic cells, a 640 x 480 wrap-around window and tiles. None of
// them clips; pixels whose address falls outside a buffer are left alone, and everything
// inside is what the unclipped loops give, in their order (source and target may be one screen).
#include "effects/mosaic.h"

#include <algorithm>
#include <cstring>

#include "effects/rows.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/copy.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {

void mosaic_cells_ref(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                      std::ptrdiff_t S, std::ptrdiff_t n, std::ptrdiff_t ch, std::int32_t key) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const std::uint8_t v = sample[S * i + S / 2];
    if (matches_whole(key, v)) continue;
    for (std::ptrdiff_t r = 0; r < ch; ++r) fill_bytes(t - r * stride + S * i, v, S);
  }
}

namespace {

// Cells of 2: the odd byte of each pair of the sample row, twice, 16 bytes at a time into
// each of the band's Rows rows (1 or 2). Returns the bytes done.
template <bool Keyed, int Rows>
std::ptrdiff_t pair_blocks(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                           std::ptrdiff_t bytes, std::uint8_t key, bool backward) {
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
  std::uint8_t* const t1 = t - stride;
  return blocks<16>(bytes, backward, [&](std::ptrdiff_t x) {
    const __m128i in = sse::load(sample + x);
    const __m128i v = _mm_or_si128(_mm_srli_epi16(in, 8), _mm_and_si128(in, high));
    if (!Keyed) {
      sse::store(t + x, v);
      if (Rows == 2) sse::store(t1 + x, v);
      return;
    }
    const __m128i m = _mm_cmpeq_epi8(v, keys);  // skipped cells keep the rows' bytes
    sse::store(t + x, sse::select(m, sse::load(t + x), v));
    if (Rows == 2) sse::store(t1 + x, sse::select(m, sse::load(t1 + x), v));
  });
}

std::ptrdiff_t pairs(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                     std::ptrdiff_t bytes, std::ptrdiff_t ch, std::int32_t key) {
  // Each 16 bytes read only the cells they write, so where the rows do not overlap in memory
  // either direction gives the same bytes: backward where that keeps the loads further from
  // the rows' recent stores. Overlapping rows go forward, later cells written last.
  const std::uint8_t* last = t - (ch - 1) * stride;
  const bool back =
      (ch == 1 || bytes <= stride) && std::min(alias_gap(sample, t), alias_gap(sample, last)) >
                                          std::min(alias_gap(t, sample), alias_gap(last, sample));
  const auto k = static_cast<std::uint8_t>(key);
  if (key >= 0 && key <= 255)
    return ch == 1 ? pair_blocks<true, 1>(t, stride, sample, bytes, k, back)
                   : pair_blocks<true, 2>(t, stride, sample, bytes, k, back);
  return ch == 1 ? pair_blocks<false, 1>(t, stride, sample, bytes, k, back)
                 : pair_blocks<false, 2>(t, stride, sample, bytes, k, back);
}

// A line of at least 16 bytes into a row it does not overlap, less the key bytes; the last
// 16 bytes are written again, with the same values.
void put_line(std::uint8_t* row, const std::uint8_t* line, std::ptrdiff_t bytes, bool keyed,
              __m128i keys) {
  auto put = [&](std::ptrdiff_t x) {
    const __m128i v = sse::load(line + x);
    sse::store(row + x, keyed ? sse::select(_mm_cmpeq_epi8(v, keys), sse::load(row + x), v) : v);
  };
  for (std::ptrdiff_t x = 0; x < bytes - 16; x += 16) put(x);
  put(bytes - 16);
}

// Other cells up to kLine / 16 wide: one row of the band built in a line buffer, a run of
// whole cells at a time, then put into every row.
constexpr std::ptrdiff_t kLine = 1024;

void lines(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample, std::ptrdiff_t S,
           std::ptrdiff_t n, std::ptrdiff_t ch, std::int32_t key) {
  alignas(16) std::uint8_t line[kLine + 64];
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const std::ptrdiff_t run = kLine / S;
  for (std::ptrdiff_t i0 = 0; i0 < n; i0 += run) {
    const std::ptrdiff_t cells = std::min(run, n - i0);
    const std::ptrdiff_t bytes = cells * S;
    if (bytes < 16) {
      mosaic_cells_ref(t + S * i0, stride, sample + S * i0, S, cells, ch, key);
      continue;
    }
    bool some = false, all = true;
    for (std::ptrdiff_t i = 0; i < cells; ++i) {
      const std::uint8_t v = sample[S * (i0 + i) + S / 2];
      const bool skip = matches_whole(key, v);
      some |= skip;
      all &= skip;
      const __m128i f = _mm_set1_epi8(static_cast<char>(v));
      for (std::ptrdiff_t b = 0; b < S; b += 16) sse::store(line + S * i + b, f);
    }
    if (all) continue;
    std::uint8_t* row = t + S * i0;
    for (std::ptrdiff_t r = 0; r < ch; ++r, row -= stride) put_line(row, line, bytes, some, keys);
  }
}

}  // namespace

void mosaic_cells(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                  std::ptrdiff_t S, std::ptrdiff_t n, std::ptrdiff_t ch, std::int32_t key) {
  if (n <= 0 || ch <= 0) return;
  const std::ptrdiff_t bytes = S * n;
  // Samples are read ahead of the cells before them. That gives the ordered loop's bytes when
  // no cell is written over the sample row, or when the sample row is the band's own middle
  // row (in place: each sample lies in its own cell, and the rows do not overlap).
  const std::uint8_t* low = t - (ch - 1) * stride;
  const bool apart = disjoint(sample, bytes, low, t + bytes - low);
  const bool inPlace = sample == t - (ch / 2) * stride && bytes <= stride;
  if (!(apart || inPlace) || S > kLine / 16) {
    mosaic_cells_ref(t, stride, sample, S, n, ch, key);
    return;
  }
  std::ptrdiff_t done = 0;
  if (S == 2 && ch <= 2) done = pairs(t, stride, sample, bytes, ch, key) / 2;
  if (done < n) lines(t + S * done, stride, sample + S * done, S, n - done, ch, key);
}

void tile_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups, std::ptrdiff_t q,
                  std::ptrdiff_t rw) {
  for (std::ptrdiff_t g = 0; g < groups; ++g, t += 4) {
    store32(t, load32(s + q));
    q += 4;
    if (q >= rw) q = rw >= 4 ? q - rw : q % rw;
  }
}

void tile_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups, std::ptrdiff_t q,
              std::ptrdiff_t rw) {
  // Groups read ahead of their writes give the same bytes where nothing read is written.
  if (rw < 4 || !disjoint(t, 4 * groups, s, rw + 3)) {
    tile_row_ref(t, s, groups, q, rw);
    return;
  }
  // Between wraps the groups read one run of the tile row: a plain copy of it. With rw a
  // multiple of 4, every run after the first starts at the same place, so from the end of the
  // second on the row repeats itself every rw bytes.
  const bool repeats = rw % 4 == 0 && rw >= 16;
  for (int run = 0; groups > 0 && !(repeats && run == 2); ++run) {
    const std::ptrdiff_t k = std::min(groups, (rw - q + 3) / 4);
    const std::ptrdiff_t bytes = 4 * k;
    const std::uint8_t* from = s + q;
    if (bytes >= 16) {
      for (std::ptrdiff_t x = 0; x < bytes - 16; x += 16) sse::store(t + x, sse::load(from + x));
      sse::store(t + bytes - 16, sse::load(from + bytes - 16));
    } else {
      for (std::ptrdiff_t x = 0; x < bytes; x += 4) store32(t + x, load32(from + x));
    }
    t += bytes;
    groups -= k;
    q += bytes - rw;  // below 4, and rw >= 4
  }
  // The rest from rw bytes back, already final: 16 at a time while they fit, then groups.
  const std::ptrdiff_t rest = 4 * groups;
  std::ptrdiff_t x = 0;
  for (; x + 16 <= rest; x += 16) sse::store(t + x, sse::load(t + x - rw));
  for (; x < rest; x += 4) store32(t + x, load32(t + x - rw));
}

namespace {

constexpr std::int64_t kWindowWidth = 640;
constexpr std::int64_t kWindowHeight = 480;

// Sets w pixels in each of h rows from (x, y) of the target to colour.
void box_fill(const Surface& t, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
              std::uint8_t colour) {
  if (w <= 0 || h <= 0) return;
  const std::int64_t top = t.offset(x, y);
  const std::int64_t low = top - (h - 1) * t.stride();
  if (low >= 0 && top + w <= t.size()) {
    for (std::int64_t r = 0; r < h; ++r) fill_bytes(t.pixels + top - r * t.stride(), colour, w);
    return;
  }
  const Plane p = buffer_plane(t, x, y, 1, 1);
  walk(w, h, {p}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    fill_bytes(t.pixels + p.at(c0, r), colour, c1 - c0);
  });
}

// Copies h rows of w / 4 groups of 4 pixels from (sx, sy) of the source to (tx, ty) of the
// target; the last w mod 4 pixels of each row stay as they are.
void word_block_copy(const Surface& t, std::int64_t tx, std::int64_t ty, const Surface& s,
                     std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h) {
  if (!row_fits(w, s.size()) || !row_fits(w, t.size())) return;
  const Plane ps = buffer_plane(s, sx, sy, 4, 4);
  const Plane pt = buffer_plane(t, tx, ty, 4, 4);
  walk(w / 4, h, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    copy_words_forward(t.pixels + pt.at(c0, r), s.pixels + ps.at(c0, r), c1 - c0);
  });
}

// a / b rounded down and up, for b > 0 and any a.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((b - 1 - a) / b);
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

Range hull(Range a, Range b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Range{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// One band of mosaic cells: `rows` cell rows, each `ch` pixels high, starting at area row v0.
// Cell (i, j) is S wide at area column S * i for i < n, then the partial cell pw wide.
struct Mosaic {
  Surface src, dst;
  std::int64_t S, n, pw;
  bool keyed;
  std::uint8_t key;

  // Where the sample of cells cw wide starting at area column u0 lies on the source.
  Plane sample_plane(std::int64_t u0, std::int64_t v0, std::int64_t cw, std::int64_t ch,
                     std::int64_t colStep) const {
    return Plane{
        src.offset(std::int64_t{src.curX} + u0 + cw / 2, std::int64_t{src.curY} + v0 + ch / 2),
        -S * src.stride(), colStep, 1, src.size()};
  }
  // Cells whose box reaches into the target buffer: the box's last byte in memory lies in
  // [0, size + span - 1), span being the bytes from its first to its last.
  Plane box_plane(std::int64_t u0, std::int64_t v0, std::int64_t cw, std::int64_t ch,
                  std::int64_t colStep) const {
    const std::int64_t top = dst.offset(std::int64_t{dst.curX} + u0, std::int64_t{dst.curY} + v0);
    const std::int64_t span = (ch - 1) * dst.stride() + cw;
    return Plane{top + cw - 1, -S * dst.stride(), colStep, 1, dst.size() + span - 1};
  }

  void cell(std::int64_t sampleAt, std::int64_t u, std::int64_t v, std::int64_t cw,
            std::int64_t ch) const {
    const std::uint8_t p = src.pixels[sampleAt];
    if (keyed && p == key) return;
    box_fill(dst, std::int64_t{dst.curX} + u, std::int64_t{dst.curY} + v, cw, ch, p);
  }

  // `bands` bands of ch rows from area row v, each S rows below the last, whose cells and
  // samples all lie inside the buffers. The addresses step by pointer-sized figures: on a
  // 32-bit processor 64-bit offsets per band cost as much as a narrow band's pixels.
  void clean_bands(std::int64_t v, std::int64_t bands, std::int64_t ch) const {
    const std::uint8_t* sample =
        src.pixels + src.offset(src.curX, std::int64_t{src.curY} + v + ch / 2);
    std::uint8_t* t = dst.pixels + dst.offset(dst.curX, std::int64_t{dst.curY} + v);
    const auto sDown = static_cast<std::ptrdiff_t>(S * src.stride());
    const auto tDown = static_cast<std::ptrdiff_t>(S * dst.stride());
    const auto stride = static_cast<std::ptrdiff_t>(dst.stride());
    const auto cells = static_cast<std::ptrdiff_t>(n), size = static_cast<std::ptrdiff_t>(S);
    const auto part = static_cast<std::ptrdiff_t>(pw), rows = static_cast<std::ptrdiff_t>(ch);
    const std::int32_t k = keyed ? key : -1;
    for (std::int64_t b = 0; b < bands; ++b, sample -= sDown, t -= tDown) {
      if (size == 1) {
        copy_bytes_keyed(t, sample, cells, k);  // one-pixel cells: each its own sample
        continue;
      }
      mosaic_cells(t, stride, sample, size, cells, rows, k);
      if (part > 0)
        mosaic_cells_ref(t + size * cells, stride, sample + size * cells, part, 1, rows, k);
    }
  }

  void band(std::int64_t v0, std::int64_t rows, std::int64_t ch) const {
    const Plane fs = sample_plane(0, v0, S, ch, S);
    const Plane ft = box_plane(0, v0, S, ch, S);
    const Plane ps = sample_plane(S * n, v0, pw, ch, 0);
    const Plane pt = box_plane(S * n, v0, pw, ch, 0);
    const Range full =
        n > 0 ? intersect(plane_rows(fs, n, rows), plane_rows(ft, n, rows)) : Range{};
    const Range part =
        pw > 0 ? intersect(plane_rows(ps, 1, rows), plane_rows(pt, 1, rows)) : Range{};
    const Range rr = intersect(Range{0, rows}, hull(full, part));
    for (std::int64_t j = rr.lo; j < rr.hi; ++j) {
      const std::int64_t v = v0 + S * j;
      if (n > 0) {
        const Range cr = intersect(plane_cols(fs, j, n), plane_cols(ft, j, n));
        if (S == 1 && ch == 1) {
          // Each one-pixel cell is its own sample: a keyed byte copy in cell order.
          copy_bytes_keyed(dst.pixels + ft.at(cr.lo, j), src.pixels + fs.at(cr.lo, j), cr.size(),
                           keyed ? key : -1);
        } else {
          for (std::int64_t i = cr.lo; i < cr.hi; ++i) cell(fs.at(i, j), S * i, v, S, ch);
        }
      }
      if (pw > 0 && !plane_cols(ps, j, 1).empty() && !plane_cols(pt, j, 1).empty())
        cell(ps.at(0, j), S * n, v, pw, ch);
    }
  }
};

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_mozcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::int64_t w = arg::integer(a1), h = arg::integer(a2), S = arg::integer(a3);
  const std::int32_t transparent = arg::integer(a4);
  // A negative cell size draws nothing.
  if (S <= 0 || w <= 0 || h <= 0 || !row_fits(w, src.size()) || !row_fits(w, dst.size()))
    return kOk;
  const std::int64_t n = w / S, m = h / S;
  const Mosaic mz{
      src, dst, S, n, w - n * S, transparent >= 0, static_cast<std::uint8_t>(transparent & 0xFF)};
  const std::int64_t ph = h - m * S;
  if (covers({buffer_plane(src, src.curX, src.curY, 1, 1),
              buffer_plane(dst, dst.curX, dst.curY, 1, 1)},
             w, h)) {
    mz.clean_bands(0, m, S);
    if (ph > 0) mz.clean_bands(S * m, 1, ph);
    return kOk;
  }
  mz.band(0, m, S);
  if (ph > 0) mz.band(S * m, 1, ph);
  return kOk;
}

VSK_EXPORT(tazu_fillcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::int64_t x = arg::integer(a1), y = arg::integer(a2);
  const std::int64_t sx = arg::integer(a3), sy = arg::integer(a4);
  const std::int64_t cx = dst.curX, cy = dst.curY;
  const std::int64_t dx = x - cx, dy = y - cy;
  const std::int64_t W = kWindowWidth, H = kWindowHeight;
  // A split point outside the window makes a strip wider or higher than the window; only its
  // groups of 4 that lie wholly inside the window's columns, on the window's rows, are copied.
  // With the split point inside the window that is every group; outside it, no group outside
  // the window is written and a call costs at most the window's pixels.
  auto strip = [&](std::int64_t tx, std::int64_t ty, std::int64_t bx, std::int64_t by,
                   std::int64_t w, std::int64_t h) {
    if (w < 4 || h <= 0) return;
    const std::int64_t g0 = std::max<std::int64_t>(0, ceil_div(cx - tx, 4));
    const std::int64_t g1 = std::min(w / 4, floor_div(cx + W - tx, 4));
    const std::int64_t r0 = std::max<std::int64_t>(0, cy - ty);
    const std::int64_t r1 = std::min(h, cy + H - ty);
    if (g0 >= g1 || r0 >= r1) return;
    word_block_copy(dst, tx + 4 * g0, ty + r0, src, bx + 4 * g0, by + r0, 4 * (g1 - g0), r1 - r0);
  };
  strip(x, y, sx, sy, W - dx, H - dy);
  if (dy > 0) strip(x, cy, sx, sy + H - dy, W - dx, dy);
  if (dx > 0) strip(cx, y, sx + W - dx, sy, dx, H - dy);
  if (dx > 0 && dy > 0) strip(cx, cy, sx + W - dx, sy + H - dy, dx, dy);
  return kOk;
}

VSK_EXPORT(tazu_tilecopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const Rect reg = g_selection.region;
  const std::int64_t w = arg::integer(a1), h = arg::integer(a2);
  const std::int64_t ox = std::abs(std::int64_t{arg::integer(a3)});
  const std::int64_t oy = std::abs(std::int64_t{arg::integer(a4)});
  const std::int64_t rw = std::abs(std::int64_t{reg.w}), rh = std::abs(std::int64_t{reg.h});
  if (rw == 0 || rh == 0 || w <= 0 || h <= 0 || !row_fits(w, dst.size())) return kOk;
  const std::int64_t groups = (w + 3) / 4;
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 4, 4);
  const std::int64_t size = src.size();
  // A group may read up to 3 pixels past the tile's right edge.
  auto inside = [&](std::int64_t base) { return base >= 0 && base + rw + 3 <= size; };
  // `groups` groups from tile column q of the tile row at base; only the groups wholly in the
  // source buffer where the row is not.
  auto groups_of = [&](std::uint8_t* t, std::int64_t base, std::int64_t q, std::int64_t count) {
    if (inside(base)) return tile_row(t, src.pixels + base, count, q, rw);
    for (std::int64_t g = 0; g < count; ++g, t += 4) {
      const std::int64_t at = base + q;
      if (at >= 0 && at + 4 <= size) store32(t, load32(src.pixels + at));
      q += 4;
      if (q >= rw) q = rw >= 4 ? q - rw : q % rw;
    }
  };
  if (covers(pt, groups, h)) {
    // Whole target rows: the tile row and column carried along, no division per row.
    std::int64_t ty = oy % rh;
    const std::int64_t q0 = ox % rw;
    std::uint8_t* t = dst.pixels + pt.first;
    for (std::int64_t r = 0; r < h; ++r, t += pt.rowStep) {
      groups_of(t, src.offset(reg.x, reg.y + ty), q0, groups);
      if (++ty == rh) ty = 0;
    }
    return kOk;
  }
  walk(groups, h, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    // (ox + 4 * c0) % rw: the tile column of the row's first group.
    groups_of(dst.pixels + pt.at(c0, r), src.offset(reg.x, reg.y + (r + oy) % rh),
              (ox + 4 * c0) % rw, c1 - c0);
  });
  return kOk;
}
