// The palette and full-colour effects against their loops written out plainly, on random
// screens and rectangles that stay inside them, with source and target often one screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/double.h"
#include "effects/fade.h"
#include "effects/fullcolour.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "effects/rotate.h"
#include "effects/scale.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "support/screens.h"

using namespace vsk;
using namespace vsk::test;

namespace {

// A copy of a screen's bytes addressed as the plain loops do; any pixel outside the screen
// marks the case as one a caller may not give.
struct Model {
  std::vector<std::uint8_t> mem;
  int w, h, bpp, curX, curY;
  bool* bad;
  explicit Model(const TestScreen& s, bool* flag)
      : mem(s.mem),
        w(s.rec.width),
        h(s.rec.height),
        bpp(s.bpp_),
        curX(s.rec.curX),
        curY(s.rec.curY),
        bad(flag) {}
  std::uint8_t& px(std::int64_t x, std::int64_t y, int k = 0) {
    static std::uint8_t sink;
    if (x < 0 || x >= w || y < 0 || y >= h) {
      *bad = true;
      return sink;
    }
    return mem[static_cast<size_t>(((h - 1 - y) * w + x) * bpp + k)];
  }
};

class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    g_selection = {};
    g_rotation = {};
    g_fade_window = {};
  }
  std::mt19937 rng{12345};
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool coin(int oneIn) { return rnd(0, oneIn - 1) == 0; }
  // On one screen, often puts the output just beside its source so that the two overlap.
  void near(TestScreen& T, bool same, int x, int y) {
    if (same && coin(2)) T.at(x + rnd(-3, 3), y + rnd(-1, 1));
  }
  // A rectangle that mostly lies inside a screen of sw x sh, now and then past an edge or empty.
  Rect inside(int sw, int sh) {
    const int x = rnd(-1, sw - 1), y = rnd(-1, sh - 1);
    return Rect{x, y, rnd(-1, sw - x + 1), rnd(-1, sh - y + 1)};
  }
};

// Two screens (or one used twice) of a few small indices, so that the transparent colours
// the cases use turn up often.
struct Pair {
  TestScreen s, t;
  bool same;
  Pair(int sw, int sh, int tw, int th, bool one, int bpp = 1)
      : s(sw, sh, bpp), t(one ? 1 : tw, one ? 1 : th, bpp), same(one) {
    std::mt19937 g(static_cast<unsigned>(sw * 131 + sh * 17 + tw * 7 + th));
    for (auto& b : s.mem) b = static_cast<std::uint8_t>(g() % 12);
    for (auto& b : t.mem) b = static_cast<std::uint8_t>(100 + g() % 12);
  }
  TestScreen& tgt() { return same ? s : t; }
  void select() {
    tazu_fset(s.arg(), 0, 0, 0);
    tazu_tset(tgt().arg(), 0, 0, 0);
  }
};

TEST_F(Review, BlockCopiesMatchPlainLoops) {
  int checked = 0;  // cases a caller may give, compared
  for (int it = 0; it < 10000; ++it) {
    Pair p(rnd(1, 32), rnd(1, 12), rnd(1, 32), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    T.at(rnd(-3, 32), rnd(-3, 12));
    const Rect reg = inside(p.s.rec.width, p.s.rec.height);
    near(T, p.same, reg.x, reg.y);
    const int which = rnd(0, 2);
    const int key = std::vector<int>{-1, 0, 3, 256, -256, 10}[rnd(0, 5)];
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (which == 0) {  // word copy with its own rectangle
      const int n = reg.w / 4;
      for (int r = 0; r < reg.h; ++r)
        for (int i = 0; i < n; ++i) {
          std::uint8_t v[4];
          for (int b = 0; b < 4; ++b) v[b] = ms.px(reg.x + 4 * i + b, reg.y + r);
          for (int b = 0; b < 4; ++b) mt.px(T.rec.curX + 4 * i + b, T.rec.curY + r) = v[b];
        }
    } else {
      for (int r = 0; r < reg.h; ++r) {
        const int ty = T.rec.curY + r;
        if (which == 2 && (ty < 0 || ty >= T.rec.height)) continue;
        for (int c = 0; c < reg.w; ++c) {
          const int tx = T.rec.curX + c;
          if (which == 2 && (tx < 0 || tx >= T.rec.width)) continue;
          const std::uint8_t v = ms.px(reg.x + c, reg.y + r);
          if (key < 0 || v != key) mt.px(tx, ty) = v;
        }
      }
    }
    if (bad) continue;
    ++checked;
    p.select();
    if (which == 0) {
      tazu_gcopy(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    } else {
      tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
      (which == 1 ? tazu_gcopy2 : tazu_gcopy2e)(I(key), 0, 0, 0);
    }
    ASSERT_EQ(T.mem, mt.mem) << "call " << which << " it " << it;
    if (!p.same) {
      ASSERT_EQ(p.s.mem, ms.mem);
    }
  }
  EXPECT_GT(checked, 3000);  // enough of them lie inside the screens
}

TEST_F(Review, FadeCopiesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 20), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    T.at(rnd(-3, 20), rnd(-3, 12));
    const Rect reg = coin(4) ? Rect{rnd(-2, 12), rnd(-2, 10), rnd(-12, 12), rnd(-8, 8)}
                             : inside(p.s.rec.width, p.s.rec.height);
    near(T, p.same, reg.x, reg.y);
    const bool second = coin(2);
    const int level = rnd(-300, 600);
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    std::uint8_t pattern[16];
    for (auto& e : pattern) e = static_cast<std::uint8_t>(coin(2) ? 0 : rnd(1, 255));
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (!second) {
      const std::int32_t L = level & 0xFF;
      const std::int32_t N = reg.w * reg.h;
      const std::int32_t count = L == 0 || N <= 0 ? 0 : N * L / 255;
      if (count > 0) {
        const std::int32_t step = N * 256 / count;
        for (std::int32_t k = 0; k * step < count * step; ++k) {
          const std::int32_t q = (k * step) >> 8;
          const std::int32_t row = q / reg.w, col = q % reg.w;
          const std::uint8_t v = ms.px(reg.x + col, reg.y + row);
          if (v != key) mt.px(T.rec.curX + col, T.rec.curY + row) = v;
        }
      }
    } else {
      int k = 0;
      for (int r = 0; r < reg.h; ++r)
        for (int c = reg.w - 1; c >= 0; --c, ++k)
          if (pattern[k % 16] != 0)
            mt.px(T.rec.curX + c, T.rec.curY + r) = ms.px(reg.x + c, reg.y + r);
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (second)
      tazu_GFade2(A(pattern), 0, 0, 0);
    else
      tazu_GFade(I(level), I(key), 0, 0);
    ASSERT_EQ(T.mem, mt.mem) << (second ? "pattern" : "level") << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, ScaledCopiesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 30), rnd(1, 20), coin(4));
    TestScreen& T = p.tgt();
    T.at(rnd(-6, 24), rnd(-6, 16));
    const Rect reg{rnd(-4, 22), rnd(-4, 14), rnd(-6, 20), rnd(-6, 14)};
    near(T, p.same, reg.x, reg.y);
    const bool poly = coin(2);
    const int W = rnd(-2, 30), H = rnd(-2, 20);
    const int fill = std::vector<int>{-1, 0, 7, 260, -300}[rnd(0, 4)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    const int W0 = rnd(-10, 40);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    const int sw = p.s.rec.width, sh = p.s.rec.height;
    auto take = [&](int sx, int sy, int tx, int ty, bool keyed) {
      if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
        const std::uint8_t v = ms.px(sx, sy);
        if (!keyed || v != key) mt.px(tx, ty) = v;
      } else if (fill >= 0) {
        mt.px(tx, ty) = static_cast<std::uint8_t>(fill);
      }
    };
    if (!poly) {
      if (W != 0 && H != 0) {
        const int dx = reg.w * 256 / W, dy = reg.h * 256 / H;
        int syf = reg.y * 256;
        for (int ty = T.rec.curY; ty < T.rec.curY + H; ++ty, syf += dy) {
          const int sy = syf >> 8;
          int sxf = reg.x * 256;
          if (ty < 0 || ty >= T.rec.height) continue;
          for (int tx = T.rec.curX; tx < T.rec.curX + W; ++tx, sxf += dx)
            if (tx >= 0 && tx < T.rec.width) take(sxf >> 8, sy, tx, ty, true);
        }
      }
    } else {
      bool zero = H == 0;
      if (!zero) {
        const int dy = reg.h * 256 / H;
        const int half = (W - W0) / 2, dw = half * 256 / H;
        int syf = reg.y * 256, spanf = W0 * 256;
        for (int j = 0; j < H; ++j, syf += dy, spanf += dw) {
          const int span = spanf >> 8;
          if (span == 0) {
            if (W > 0) zero = true;
            continue;
          }
          const int dx = reg.w * 256 / span, sy = syf >> 8;
          int sxf = reg.x * 256 - ((W - span) / 2) * dx;
          for (int i = 0; i < W; ++i, sxf += dx)
            take(sxf >> 8, sy, T.rec.curX + i, T.rec.curY + j, false);
        }
      }
      if (zero) continue;  // a row without a scale: left to the implementer
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (poly)
      tazu_polycopy(I(W), I(H), I(W0), I(fill));
    else
      tazu_zoomcopy(I(W), I(H), I(fill), I(key));
    ASSERT_EQ(T.mem, mt.mem) << (poly ? "poly" : "zoom") << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, RotatedCopyMatchesPlainLoop) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 24), rnd(1, 24), rnd(1, 24), rnd(1, 24), coin(4));
    TestScreen& T = p.tgt();
    T.at(rnd(-6, 24), rnd(-6, 24));
    const int sw = p.s.rec.width, sh = p.s.rec.height;
    const int cx = rnd(-3, 30), cy = rnd(-3, 30), angle = rnd(-300, 600);
    const int rx = rnd(-4, 24), ry = rnd(-4, 24), rw = rnd(-4, 24), rh = rnd(-4, 24);
    near(T, p.same, rx, ry);
    int kx = rnd(-2, sw - 1), ky = rnd(0, sh - 1);
    int kw = rnd(0, sw - std::max(kx, 0)), kh = rnd(0, sh - ky);
    const int w = rnd(-2, 30), h = rnd(-2, 30);
    const int fill = std::vector<int>{-1, 0, 7, 260}[rnd(0, 3)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (w > 0 && h > 0) {
      const int ccx = cx < 0 ? rw / 2 : cx - rx, ccy = cy < 0 ? rh / 2 : cy - ry;
      const int a = angle & 255;
      const int s = static_cast<int>(256 * std::sin(2 * M_PI * a / 256));
      const int c = -static_cast<int>(256 * std::cos(2 * M_PI * a / 256));
      auto turn = [&](int u, int v, int& ox, int& oy) {
        const int du = u - ccx, dv = v - ccy;
        ox = ((c * du - s * dv) >> 8) + ccx;
        oy = ((c * dv + s * du) >> 8) + ccy;
      };
      int p0x, p0y, p1x, p1y, p2x, p2y;
      turn(0, 0, p0x, p0y);
      turn(rw, 0, p1x, p1y);
      turn(0, rh, p2x, p2y);
      const int csx = ((p1x - p0x) * 256 + 256) / w, csy = ((p1y - p0y) * 256 + 256) / w;
      const int rsx = ((p2x - p0x) * 256 + 256) / h, rsy = ((p2y - p0y) * 256 + 256) / h;
      int left = kx, top = ky, right = kx + kw, bottom = ky + kh;
      if (kx < 0) left = 0, top = 0, right = sw - 1, bottom = sh - 1;
      int rowX = (p0x + rx) * 256, rowY = (p0y + ry) * 256;
      for (int ty = T.rec.curY; ty < T.rec.curY + h; ++ty, rowX += rsx, rowY += rsy) {
        if (ty < 0 || ty >= T.rec.height) continue;
        int px = rowX, py = rowY;
        for (int tx = T.rec.curX; tx < T.rec.curX + w; ++tx) {
          px += csx, py += csy;
          const int ix = px >> 8, iy = py >> 8;
          if (tx < 0 || tx >= T.rec.width) continue;
          if (ix >= left && ix < right && iy >= top && iy < bottom) {
            const std::uint8_t v = ms.px(ix, iy);
            if (v != key) mt.px(tx, ty) = v;
          } else if (fill >= 0) {
            mt.px(tx, ty) = static_cast<std::uint8_t>(fill);
          }
        }
      }
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_rotset(I(cx), I(cy), I(angle), 0);
    tazu_rotpos(I(rx), I(ry), I(rw), I(rh));
    tazu_rotclip(I(kx), I(ky), I(kw), I(kh));
    tazu_rotcopy(I(w), I(h), I(fill), I(key));
    ASSERT_EQ(T.mem, mt.mem) << "it " << it;
  }
  EXPECT_GT(checked, 1000);  // enough of them lie inside the screens
}

TEST_F(Review, MeshesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 20), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    T.at(rnd(-3, 20), rnd(-3, 12));
    const int which = rnd(0, 3);
    const Rect a = inside(p.s.rec.width, p.s.rec.height);
    const int x = a.x, y = a.y, w = a.w, h = a.h;
    near(T, p.same, x, y);
    const int v3 = std::vector<int>{-1, 0, 3, 256, 10, 511, -253}[rnd(0, 6)];
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (which <= 1) {
      const int sx = which == 0 ? x : p.s.rec.curX, sy = which == 0 ? y : p.s.rec.curY;
      for (int r = 0; r < h; ++r)
        for (int k = 0; k < w / 2; ++k) {
          const int o = r & 1;
          const std::uint8_t v = ms.px(sx + o + 2 * k, sy + r);
          if (which == 0 || v != (v3 & 0xFF)) mt.px(T.rec.curX + o + 2 * k, T.rec.curY + r) = v;
        }
    } else {
      for (int r = 0; r < h; ++r) {
        const int Y = T.rec.curY + r;
        if (which == 3 && (Y < 0 || Y >= T.rec.height)) continue;
        for (int c = 0; c < w; ++c) {
          const int X = T.rec.curX + c;
          if (which == 3 && (X < 0 || X >= T.rec.width)) continue;
          if ((X & 1) == (Y & 1)) mt.px(X, Y) = static_cast<std::uint8_t>(v3);
        }
      }
    }
    if (bad) continue;
    ++checked;
    p.select();
    switch (which) {
      case 0:
        tazu_meshcpy(I(x), I(y), I(w), I(h));
        break;
      case 1:
        tazu_meshcopy(I(w), I(h), I(v3), 0);
        break;
      case 2:
        tazu_meshboxs(I(w), I(h), I(v3), 0);
        break;
      default:
        tazu_MeshBOX(T.arg(), I(w), I(h), I(v3));
        break;
    }
    ASSERT_EQ(T.mem, mt.mem) << "call " << which << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, MosaicAndTilesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 24), rnd(1, 16), rnd(1, 24), rnd(1, 16), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    T.at(rnd(-3, 20), rnd(-3, 12));
    const bool tile = coin(2);
    const int w = rnd(-2, 24), h = rnd(-2, 16);
    const Rect reg{rnd(-2, 20), rnd(-2, 14), rnd(-8, 12), rnd(-8, 12)};
    const int S = rnd(-2, 9), key = std::vector<int>{-1, 0, 3, 256, 10, -256}[rnd(0, 5)];
    const int ox = rnd(-40, 40), oy = rnd(-40, 40);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (!tile) {
      if (S <= 0) continue;  // a negative size is left to the implementer
      if (w > 0 && h > 0) {
        const int n = w / S, m = h / S, pw = w - n * S, ph = h - m * S;
        auto cell = [&](int u, int v, int cw, int ch) {
          const std::uint8_t s = ms.px(p.s.rec.curX + u + cw / 2, p.s.rec.curY + v + ch / 2);
          if (key >= 0 && s == (key & 0xFF)) return;
          for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) mt.px(T.rec.curX + u + c, T.rec.curY + v + r) = s;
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
    } else {
      const int rw = std::abs(reg.w), rh = std::abs(reg.h);
      if (rw != 0 && rh != 0)
        for (int r = 0; r < h; ++r) {
          const int sy = reg.y + (r + std::abs(oy)) % rh;
          for (int c = 0; c < w; c += 4) {
            const int sx = reg.x + (std::abs(ox) + c) % rw;
            std::uint8_t v[4];
            for (int b = 0; b < 4; ++b) v[b] = ms.px(sx + b, sy);
            for (int b = 0; b < 4; ++b) mt.px(T.rec.curX + c + b, T.rec.curY + r) = v[b];
          }
        }
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (tile)
      tazu_tilecopy(I(w), I(h), I(ox), I(oy));
    else
      tazu_mozcopy(I(w), I(h), I(S), I(key));
    ASSERT_EQ(T.mem, mt.mem) << (tile ? "tile" : "mosaic") << " it " << it;
  }
  EXPECT_GT(checked, 300);  // enough of them lie inside the screens
}

TEST_F(Review, FillWindowMatchesPlainLoop) {
  int checked = 0;
  for (int it = 0; it < 24; ++it) {
    Pair p(rnd(640, 660), rnd(480, 490), rnd(640, 660), rnd(480, 490), coin(3));
    TestScreen& T = p.tgt();
    T.at(rnd(0, T.rec.width - 640), rnd(0, T.rec.height - 480));
    const int cx = T.rec.curX, cy = T.rec.curY;
    const int x = cx + rnd(0, 640), y = cy + rnd(0, 480);
    const int sx = rnd(0, p.s.rec.width - 640), sy = rnd(0, p.s.rec.height - 480);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    auto block = [&](int tx, int ty, int bx, int by, int bw, int bh) {
      for (int r = 0; r < bh; ++r)
        for (int g = 0; g < bw / 4; ++g) {
          std::uint8_t v[4];
          for (int b = 0; b < 4; ++b) v[b] = ms.px(bx + 4 * g + b, by + r);
          for (int b = 0; b < 4; ++b) mt.px(tx + 4 * g + b, ty + r) = v[b];
        }
    };
    const int dx = x - cx, dy = y - cy;
    block(x, y, sx, sy, 640 - dx, 480 - dy);
    if (dy > 0) block(x, cy, sx, sy + 480 - dy, 640 - dx, dy);
    if (dx > 0) block(cx, y, sx + 640 - dx, sy, dx, 480 - dy);
    if (dx > 0 && dy > 0) block(cx, cy, sx + 640 - dx, sy + 480 - dy, dx, dy);
    if (bad) continue;
    ++checked;
    p.select();
    tazu_fillcopy(I(x), I(y), I(sx), I(sy));
    ASSERT_EQ(T.mem, mt.mem) << "it " << it;
  }
  EXPECT_GT(checked, 12);  // enough of them lie inside the screens
}

TEST_F(Review, FullColourFadesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 16), rnd(1, 12), rnd(1, 16), rnd(1, 12), coin(3), 3);
    TestScreen& W = p.s;
    TestScreen& P = p.tgt();
    W.at(rnd(-2, 16), rnd(-2, 12));
    P.at(rnd(-2, 16), rnd(-2, 12));
    // Some black picture pixels.
    for (auto& b : P.mem)
      if (coin(4)) b = 0;
    const int ww = rnd(-2, 16), wh = rnd(-2, 12);
    const int which = rnd(0, 2);
    const int level = rnd(-50, 150);
    const int rgb[3] = {rnd(-300, 600), rnd(-300, 600), rnd(-300, 600)};
    bool bad = false;
    Model mw(W, &bad);
    Model mp_(P, &bad);
    Model& mp = p.same ? mw : mp_;
    const int gx = W.rec.curX, gy = W.rec.curY;
    const int fw = ww == 0 ? W.rec.width : ww, fh = wh == 0 ? W.rec.height : wh;
    const int pcx = P.rec.curX, pcy = P.rec.curY;
    int wp = level * 256 / 100;
    wp = wp < 0 ? 0 : wp > 256 ? 256 : wp;
    for (int r = 0; r < fh; ++r)
      for (int c = 0; c < fw; ++c) {
        if (which == 0) {
          std::uint8_t pic[3];
          for (int k = 0; k < 3; ++k) pic[k] = mp.px(pcx + c, pcy + r, k);
          if (pic[0] == 0 && pic[1] == 0 && pic[2] == 0) {
            mw.px(gx + c, gy + r);  // must still be inside
            continue;
          }
          for (int k = 0; k < 3; ++k) {
            std::uint8_t& q = mw.px(gx + c, gy + r, k);
            q = static_cast<std::uint8_t>(q * (256 - wp) / 256 + pic[k] * wp / 256);
          }
        } else {
          for (int k = 0; k < 3; ++k) {
            std::uint8_t& q = mw.px(gx + c, gy + r, k);
            const int d = rgb[2 - k] & 255;
            q = static_cast<std::uint8_t>(which == 1 ? std::max(0, q - d) : std::min(255, q + d));
          }
        }
      }
    if (bad) continue;
    ++checked;
    tazu_gfini(W.arg(), I(ww), I(wh), 0);
    if (!p.same) W.at(rnd(-2, 16), rnd(-2, 12));  // the window stays where it was set
    switch (which) {
      case 0:
        tazu_gfcopy(P.arg(), I(level), 0, 0);
        break;
      case 1:
        tazu_gfdec(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
        break;
      default:
        tazu_gfinc(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
        break;
    }
    ASSERT_EQ(W.mem, mw.mem) << "call " << which << " it " << it;
  }
  EXPECT_GT(checked, 300);  // enough of them lie inside the screens
}

}  // namespace
