// Copies built from blocks: mosaic cells, a 640 x 480 wrap-around window and tiles. None of
// them clips; pixels whose address falls outside a buffer are left alone, and everything
// inside is what the unclipped loops give, in their order (source and target may be one screen).
#include "effects/mosaic.h"

#include <algorithm>
#include <cstring>

#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {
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
    for (std::int64_t r = 0; r < h; ++r) std::memset(t.pixels + top - r * t.stride(), colour, w);
    return;
  }
  const Plane p = buffer_plane(t, x, y, 1, 1);
  walk(w, h, {p}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    std::memset(t.pixels + p.at(c0, r), colour, static_cast<std::size_t>(c1 - c0));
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
          const std::int64_t so = fs.at(0, j), to = ft.at(0, j);
          for (std::int64_t i = cr.lo; i < cr.hi; ++i) {
            const std::uint8_t p = src.pixels[so + i];
            if (!(keyed && p == key)) dst.pixels[to + i] = p;
          }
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
  mz.band(0, m, S);
  const std::int64_t ph = h - m * S;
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
  word_block_copy(dst, x, y, src, sx, sy, W - dx, H - dy);
  if (dy > 0) word_block_copy(dst, x, cy, src, sx, sy + H - dy, W - dx, dy);
  if (dx > 0) word_block_copy(dst, cx, y, src, sx + W - dx, sy, dx, H - dy);
  if (dx > 0 && dy > 0) word_block_copy(dst, cx, cy, src, sx + W - dx, sy + H - dy, dx, dy);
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
  walk(groups, h, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    const std::int64_t base = src.offset(reg.x, reg.y + (r + oy) % rh);
    std::uint8_t* t = dst.pixels + pt.at(c0, r);
    std::int64_t q = (ox + 4 * c0) % rw;  // tile column of the group
    // A group may read up to 3 pixels past the tile's right edge.
    const bool inside = base >= 0 && base + rw + 3 <= size;
    for (std::int64_t g = c0; g < c1; ++g, t += 4) {
      const std::int64_t at = base + q;
      if (inside || (at >= 0 && at + 4 <= size)) store32(t, load32(src.pixels + at));
      q += 4;
      if (q >= rw) q = rw >= 4 ? q - rw : q % rw;
    }
  });
  return kOk;
}
