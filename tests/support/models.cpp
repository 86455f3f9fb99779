#include "support/models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace model {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// The width is cut to whole groups of four, so w = 10 copies 8 pixels. Each group is read in full
// before it is written.
void gcopy(View& s, View& t, Box reg) {
  const int n = reg.w / 4;
  for (int r = 0; r < reg.h; ++r)
    for (int i = 0; i < n; ++i) {
      std::uint8_t v[4];
      for (int b = 0; b < 4; ++b) v[b] = s.px(reg.x + 4 * i + b, reg.y + r);
      for (int b = 0; b < 4; ++b) t.px(t.curX + 4 * i + b, t.curY + r) = v[b];
    }
}

void gcopy2(View& s, View& t, Box reg, int key, bool clipToTarget) {
  for (int r = 0; r < reg.h; ++r) {
    const int ty = t.curY + r;
    if (clipToTarget && (ty < 0 || ty >= t.h)) continue;
    for (int c = 0; c < reg.w; ++c) {
      const int tx = t.curX + c;
      if (clipToTarget && (tx < 0 || tx >= t.w)) continue;
      const std::uint8_t v = s.px(reg.x + c, reg.y + r);
      if (key < 0 || v != key) t.px(tx, ty) = v;
    }
  }
}

// Spreads count pixels evenly over the region, numbered row by row: N = 100 at level 51 gives
// count 20 and step 1280, so q runs 0, 5, 10 up to 95.
void gfade(View& s, View& t, Box reg, int level, int key) {
  const std::int32_t L = level & 0xFF;
  const std::int32_t N = reg.w * reg.h;
  const std::int32_t count = L == 0 || N <= 0 ? 0 : N * L / 255;
  // Also keeps a zero out of the division below: N = 100 at L = 1 gives count 0.
  if (count <= 0) return;
  const std::int32_t step = N * 256 / count;
  for (std::int32_t k = 0; k * step < count * step; ++k) {
    const std::int32_t q = (k * step) >> 8;
    const std::int32_t row = q / reg.w, col = q % reg.w;
    const std::uint8_t v = s.px(reg.x + col, reg.y + row);
    if (v != key) t.px(t.curX + col, t.curY + row) = v;
  }
}

// k runs on across rows, so at width 5 the second row starts with pattern[5]. Columns go right to
// left.
void gfade2(View& s, View& t, Box reg, const std::uint8_t pattern[16]) {
  int k = 0;
  for (int r = 0; r < reg.h; ++r)
    for (int c = reg.w - 1; c >= 0; --c, ++k)
      if (pattern[k % 16] != 0) t.px(t.curX + c, t.curY + r) = s.px(reg.x + c, reg.y + r);
}

namespace {
// One scaled pixel: the source pixel when it lies on the source screen (key left out when
// keyed), else the fill when there is one.
void take(View& s, View& t, int sx, int sy, int tx, int ty, bool keyed, int key, int fill) {
  // The source is tested here, so px never flags it. The target is not: zoomcopy tests it
  // beforehand, polycopy leaves it to px.
  if (sx >= 0 && sx < s.w && sy >= 0 && sy < s.h) {
    const std::uint8_t v = s.px(sx, sy);
    if (!keyed || v != key) t.px(tx, ty) = v;
  } else if (fill >= 0) {
    t.px(tx, ty) = static_cast<std::uint8_t>(fill);
  }
}
}  // namespace

// reg sets the starting point and scale, but only the source screen limits the reads. Width 100 to
// W = 200 gives dx = 128, so each source column is used twice.
void zoomcopy(View& s, View& t, Box reg, int W, int H, int fill, int key) {
  if (W == 0 || H == 0) return;
  const int dx = reg.w * 256 / W, dy = reg.h * 256 / H;
  int syf = reg.y * 256;
  // syf moves in the loop header so that rows skipped by continue still use up their share of the
  // source.
  for (int ty = t.curY; ty < t.curY + H; ++ty, syf += dy) {
    const int sy = syf >> 8;
    int sxf = reg.x * 256;
    if (ty < 0 || ty >= t.h) continue;
    for (int tx = t.curX; tx < t.curX + W; ++tx, sxf += dx)
      if (tx >= 0 && tx < t.w) take(s, t, sxf >> 8, sy, tx, ty, true, key, fill);
  }
}

// Fits the region's width to span columns, centred in W, with a new span on each row. A row whose
// span is 0 has no scale and stays unwritten.
bool polycopy(View& s, View& t, Box reg, int W, int H, int W0, int fill) {
  if (H == 0) return false;
  bool zero = false;
  const int dy = reg.h * 256 / H;
  // The span grows by only half the difference: W = 200, W0 = 100 and H = 50 give dw = 256, so
  // span goes from 100 on the first row to 149 on the last.
  const int half = (W - W0) / 2, dw = half * 256 / H;
  int syf = reg.y * 256, spanf = W0 * 256;
  for (int j = 0; j < H; ++j, syf += dy, spanf += dw) {
    const int span = spanf >> 8;
    if (span == 0) {
      if (W > 0) zero = true;
      continue;
    }
    const int dx = reg.w * 256 / span, sy = syf >> 8;
    // Starts left of the region so that reg.x falls on column (W - span) / 2; the columns before
    // it show neighbouring source pixels or fill.
    int sxf = reg.x * 256 - ((W - span) / 2) * dx;
    for (int i = 0; i < W; ++i, sxf += dx)
      take(s, t, sxf >> 8, sy, t.curX + i, t.curY + j, false, 0, fill);
  }
  return !zero;
}

void rotcopy(View& s, View& t, const Rotate& R, int w, int h, int fill, int key) {
  if (w <= 0 || h <= 0) return;
  const int rx = R.src.x, ry = R.src.y, rw = R.src.w, rh = R.src.h;
  const int ccx = R.cx < 0 ? rw / 2 : R.cx - rx, ccy = R.cy < 0 ? rh / 2 : R.cy - ry;
  const int a = R.angle & 255;
  const int sn = static_cast<int>(256 * std::sin(2 * kPi * a / 256));
  // The cosine is negated, so angle 0 gives c = -256 and turns the picture half way round, while
  // angle 128 leaves it upright.
  const int c = -static_cast<int>(256 * std::cos(2 * kPi * a / 256));
  auto turn = [&](int u, int v, int& ox, int& oy) {
    const int du = u - ccx, dv = v - ccy;
    ox = ((c * du - sn * dv) >> 8) + ccx;
    oy = ((c * dv + sn * du) >> 8) + ccy;
  };
  int p0x, p0y, p1x, p1y, p2x, p2y;
  turn(0, 0, p0x, p0y);
  turn(rw, 0, p1x, p1y);
  turn(0, rh, p2x, p2y);
  // The added 256 lengthens the edge by one pixel: 100 pixels at angle 128 with w = 200 give csx =
  // 25856 / 200 = 129.
  const int csx = ((p1x - p0x) * 256 + 256) / w, csy = ((p1y - p0y) * 256 + 256) / w;
  const int rsx = ((p2x - p0x) * 256 + 256) / h, rsy = ((p2y - p0y) * 256 + 256) / h;
  const int kx = R.clip.x, ky = R.clip.y;
  int left = kx, top = ky, right = kx + R.clip.w, bottom = ky + R.clip.h;
  // right and bottom are exclusive, so here the source's last column and row count as outside.
  if (kx < 0) left = 0, top = 0, right = s.w - 1, bottom = s.h - 1;
  int rowX = (p0x + rx) * 256, rowY = (p0y + ry) * 256;
  for (int ty = t.curY; ty < t.curY + h; ++ty, rowX += rsx, rowY += rsy) {
    if (ty < 0 || ty >= t.h) continue;
    int px = rowX, py = rowY;
    for (int tx = t.curX; tx < t.curX + w; ++tx) {
      // Steps before sampling, so the first column lies one step in, and before the clip test, so
      // hidden columns still advance.
      px += csx, py += csy;
      const int ix = px >> 8, iy = py >> 8;
      if (tx < 0 || tx >= t.w) continue;
      if (ix >= left && ix < right && iy >= top && iy < bottom) {
        const std::uint8_t v = s.px(ix, iy);
        if (v != key) t.px(tx, ty) = v;
      } else if (fill >= 0) {
        t.px(tx, ty) = static_cast<std::uint8_t>(fill);
      }
    }
  }
}

// Touches alternate pixels in a checkerboard. The copies take parity from the row within the box,
// so their pattern moves with the target; the fills take it from screen coordinates and line up
// between calls.
void mesh(View& s, View& t, int which, Box a, int v3) {
  const int x = a.x, y = a.y, w = a.w, h = a.h;
  if (which <= 1) {
    const int sx = which == 0 ? x : s.curX, sy = which == 0 ? y : s.curY;
    for (int r = 0; r < h; ++r)
      for (int k = 0; k < w / 2; ++k) {
        const int o = r & 1;
        const std::uint8_t v = s.px(sx + o + 2 * k, sy + r);
        if (which == 0 || v != (v3 & 0xFF)) t.px(t.curX + o + 2 * k, t.curY + r) = v;
      }
    return;
  }
  for (int r = 0; r < h; ++r) {
    const int Y = t.curY + r;
    if (which == 3 && (Y < 0 || Y >= t.h)) continue;
    for (int c = 0; c < w; ++c) {
      const int X = t.curX + c;
      if (which == 3 && (X < 0 || X >= t.w)) continue;
      if ((X & 1) == (Y & 1)) t.px(X, Y) = static_cast<std::uint8_t>(v3);
    }
  }
}

// Fills each cell with its centre pixel; leftovers at the right and bottom form smaller cells.
// With w = 10 and S = 4 the last cell is 2 wide and samples column 8 + 1 = 9.
void mozcopy(View& s, View& t, int w, int h, int S, int key) {
  if (w <= 0 || h <= 0 || S <= 0) return;
  const int n = w / S, m = h / S, pw = w - n * S, ph = h - m * S;
  auto cell = [&](int u, int v, int cw, int ch) {
    const std::uint8_t c = s.px(s.curX + u + cw / 2, s.curY + v + ch / 2);
    if (key >= 0 && c == (key & 0xFF)) return;
    for (int r = 0; r < ch; ++r)
      for (int k = 0; k < cw; ++k) t.px(t.curX + u + k, t.curY + v + r) = c;
  };
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < n; ++i) cell(S * i, S * j, S, S);
    if (pw > 0) cell(S * n, S * j, pw, S);
  }
  if (ph > 0) {
    for (int i = 0; i < n; ++i) cell(S * i, S * m, S, ph);
    if (pw > 0) cell(S * n, S * m, pw, ph);
  }
}

void tilecopy(View& s, View& t, Box reg, int w, int h, int ox, int oy) {
  const int rw = std::abs(reg.w), rh = std::abs(reg.h);
  if (rw == 0 || rh == 0) return;
  for (int r = 0; r < h; ++r) {
    const int sy = reg.y + (r + std::abs(oy)) % rh;
    for (int c = 0; c < w; c += 4) {
      // Only a group's first column wraps: with rw = 10 and ox = 0, the group at c = 8 reads
      // region columns 8 to 11, and the next starts at column 2.
      const int sx = reg.x + (std::abs(ox) + c) % rw;
      std::uint8_t v[4];
      for (int b = 0; b < 4; ++b) v[b] = s.px(sx + b, sy);
      for (int b = 0; b < 4; ++b) t.px(t.curX + c + b, t.curY + r) = v[b];
    }
  }
}

// Wraps what runs off the window's right and bottom round to its left and top. With dx = 100 and
// dy = 0, 540 columns go at x and the source's last 100 at cx.
void fillcopy(View& s, View& t, int x, int y, int sx, int sy) {
  auto block = [&](int tx, int ty, int bx, int by, int bw, int bh) {
    for (int r = 0; r < bh; ++r)
      for (int g = 0; g < bw / 4; ++g) {
        std::uint8_t v[4];
        for (int b = 0; b < 4; ++b) v[b] = s.px(bx + 4 * g + b, by + r);
        for (int b = 0; b < 4; ++b) t.px(tx + 4 * g + b, ty + r) = v[b];
      }
  };
  const int cx = t.curX, cy = t.curY;
  const int dx = x - cx, dy = y - cy;
  block(x, y, sx, sy, 640 - dx, 480 - dy);
  if (dy > 0) block(x, cy, sx, sy + 480 - dy, 640 - dx, dy);
  if (dx > 0) block(cx, y, sx + 640 - dx, sy, dx, 480 - dy);
  if (dx > 0 && dy > 0) block(cx, cy, sx + 640 - dx, sy + 480 - dy, dx, dy);
}

void fullcolour(View& mw, View& mp, int which, Box window, int level, const int rgb[3]) {
  const int gx = window.x, gy = window.y, fw = window.w, fh = window.h;
  int wp = level * 256 / 100;
  wp = wp < 0 ? 0 : wp > 256 ? 256 : wp;
  for (int r = 0; r < fh; ++r)
    for (int c = 0; c < fw; ++c) {
      if (which == 0) {
        std::uint8_t pic[3];
        for (int k = 0; k < 3; ++k) pic[k] = mp.px(mp.curX + c, mp.curY + r, k);
        if (pic[0] == 0 && pic[1] == 0 && pic[2] == 0) {
          mw.px(gx + c, gy + r);  // must still be inside
          continue;
        }
        // Each picture byte is read just before its window byte is written: where the two
        // buffers overlap a byte apart, the blend of one byte sees the one written before.
        for (int k = 0; k < 3; ++k) {
          const std::uint8_t pk = mp.px(mp.curX + c, mp.curY + r, k);
          std::uint8_t& q = mw.px(gx + c, gy + r, k);
          // The terms are cut separately: at level 50, wp is 128, and 255 blended with 255 gives
          // 127 + 127 = 254.
          q = static_cast<std::uint8_t>(q * (256 - wp) / 256 + pk * wp / 256);
        }
      } else {
        for (int k = 0; k < 3; ++k) {
          std::uint8_t& q = mw.px(gx + c, gy + r, k);
          const int d = rgb[2 - k] & 255;
          q = static_cast<std::uint8_t>(which == 1 ? std::max(0, q - d) : std::min(255, q + d));
        }
      }
    }
}

void put8(View& t, const std::uint8_t* slot, int w, int h, bool transparent) {
  // Bottom row first: where rows fall outside the screen nothing is compared anyway.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const std::uint8_t v = slot[static_cast<std::size_t>(r) * w + c];
      if (!transparent || v != 0) t.px(t.curX + c, t.curY + h - 1 - r) = v;
    }
}

// The target needs bpp 3, because px adds k to a position scaled by its own bpp.
void put24(View& t, const std::uint8_t* slot, int w, int h) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k)
        t.px(t.curX + c, t.curY + h - 1 - r, k) =
            slot[(static_cast<std::size_t>(r) * w + c) * 3 + k];
}

void putm(View& t, const std::uint8_t* slot, int w, int h, int key, Corners clip) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int X = t.curX + c, Y = t.curY + h - 1 - r;
      if (X < 0 || X >= t.w || Y < 0 || Y >= t.h) continue;
      if (X < clip.x1 || X > clip.x2 || Y < clip.y1 || Y > clip.y2) continue;
      const std::uint8_t v = slot[static_cast<std::size_t>(r) * w + c];
      if (v != key) t.px(X, Y) = v;
    }
}

// Rows come out in the order put8 and put24 expect. A size of zero or less gives an empty vector.
std::vector<std::uint8_t> capture(View& s, int w, int h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w > 0 && h > 0 ? w * h * s.bpp : 0));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < s.bpp; ++k)
        out[(static_cast<std::size_t>(h - 1 - r) * w + c) * s.bpp + k] =
            s.px(s.curX + c, s.curY + r, k);
  return out;
}

namespace {
// Pixel index i of the slot on the screen's buffer; false when that byte lies outside it.
bool shared_at(const Shared& m, std::int64_t i, std::int64_t& at) {
  const std::int64_t r = i / m.w, c = i % m.w;
  // Only the whole buffer is a limit, so with W = 640, curX = 630 and c = 20 the byte falls in
  // column 10 of the next buffer row.
  at = (std::int64_t{m.H} - m.curY - m.h + r) * m.W + m.curX + c;
  return at >= 0 && at < std::int64_t{m.W} * m.H;
}
std::uint32_t word_at(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
}  // namespace

void put8_shared(const Shared& m, bool transparent) {
  for (std::int64_t i = 0; i < std::int64_t{m.w} * m.h; ++i) {
    std::int64_t at = 0;
    if (!shared_at(m, i, at)) continue;
    const std::uint8_t v = m.mem[m.slot + i];
    if (!transparent || v != 0) m.mem[m.screen + at] = v;
  }
}

void putm_shared(const Shared& m, int key, Corners clip) {
  for (int r = 0; r < m.h; ++r)
    for (int c = 0; c < m.w; ++c) {
      const std::int64_t X = std::int64_t{m.curX} + c, Y = std::int64_t{m.curY} + m.h - 1 - r;
      if (X < 0 || X >= m.W || Y < 0 || Y >= m.H) continue;
      if (X < clip.x1 || X > clip.x2 || Y < clip.y1 || Y > clip.y2) continue;
      const std::uint8_t v = m.mem[m.slot + std::int64_t{r} * m.w + c];
      if (v != key) m.mem[m.screen + (m.H - 1 - Y) * m.W + X] = v;
    }
}

void expand_shared(const Shared& m, std::int64_t size) {
  const std::int64_t pixels = std::int64_t{m.w} * m.h, words = pixels / 4 * 4;
  if (size < 4 || pixels <= 0) return;
  const std::uint8_t* s = m.mem + m.slot;
  auto put = [&](std::int64_t i, std::uint8_t v) {
    std::int64_t at = 0;
    if (shared_at(m, i, at)) m.mem[m.screen + at] = v;
  };
  // link is the stream offset of the next run record. An offset already passed is never met, so
  // the rest reads as literals.
  std::int64_t link = word_at(s), pos = 4, i = 0;
  while (i < words) {
    if (pos == link) {
      if (size - pos < 12) return;
      std::uint8_t v[4];
      for (int k = 0; k < 4; ++k) v[k] = s[pos + k];
      const std::int64_t count = word_at(s + pos + 4);
      link = word_at(s + pos + 8);
      pos += 12;
      for (std::int64_t j = 0; j < 4 * count && i + j < words; ++j) put(i + j, v[j % 4]);
      // Adds the uncut length, so an overlong run fails the test after the loop: with words = 8, a
      // count of 3 gives i = 12. A count of 0 still moves pos, so the loop ends.
      i += 4 * count;
    } else {
      if (size - pos < 4) return;
      std::uint8_t v[4];
      for (int k = 0; k < 4; ++k) v[k] = s[pos + k];
      for (int k = 0; k < 4; ++k) put(i + k, v[k]);
      pos += 4;
      i += 4;
    }
  }
  const std::int64_t tail = pixels - words;
  if (i != words || size - pos < tail) return;
  std::uint8_t v[4];
  for (std::int64_t k = 0; k < tail; ++k) v[k] = s[pos + k];
  for (std::int64_t k = 0; k < tail; ++k) put(i + k, v[k]);
}

void hgcp320(View& s, View& t, bool blocks) {
  const std::int64_t ss = std::int64_t{s.w} * s.h, ts = std::int64_t{t.w} * t.h;
  for (int row = 0; row < 240; ++row)
    for (int g = 0; g < 80; ++g) {
      const std::int64_t sAt = row * 320 + 4 * g, tAt = row * 1280 + 8 * g;
      if (sAt + 4 > ss || tAt + 8 > ts) break;  // later groups lie further on in both
      std::uint8_t v[4];
      for (int b = 0; b < 4; ++b) v[b] = s.mem[sAt + b];
      const std::uint8_t d[8] = {v[0], v[0], v[1], v[1], v[2], v[2], v[3], v[3]};
      for (int b = 0; b < 8; ++b) t.mem[tAt + b] = d[b];
      if (blocks && tAt + 648 <= ts)
        for (int b = 0; b < 8; ++b) t.mem[tAt + 640 + b] = d[b];
    }
}

}  // namespace model
