#include "effects/mosaic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Blocks : public SelectionTest {};

struct Cell {
  int u, v, cw, ch, sx, sy;  // cell in the area, and its sample
};

// Every pixel of each cell shows the cell's sample; the rest of the target keeps 0xEE.
void expect_cells(TestScreen& s, TestScreen& t, int scx, int scy, int tcx, int tcy,
                  const std::vector<Cell>& cells, const char* what) {
  std::vector<int> want(t.mem.size(), 0xEE);
  for (const Cell& c : cells)
    for (int y = 0; y < c.ch; ++y)
      for (int x = 0; x < c.cw; ++x)
        want[static_cast<size_t>(t.height() - 1 - (tcy + c.v + y)) * t.width() + tcx + c.u + x] =
            s.px(scx + c.sx, scy + c.sy);
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x)
      EXPECT_EQ(t.px(x, y), want[static_cast<size_t>(t.height() - 1 - y) * t.width() + x])
          << what << " at " << x << "," << y;
}

TEST_F(Blocks, MosaicCellsAndSamples) {
  struct Case {
    const char* what;
    int w, h, S;
    std::vector<Cell> cells;
  } cases[] = {
      {"10x7 S=4",
       10,
       7,
       4,
       {{0, 0, 4, 4, 2, 2},
        {4, 0, 4, 4, 6, 2},
        {8, 0, 2, 4, 9, 2},
        {0, 4, 4, 3, 2, 5},
        {4, 4, 4, 3, 6, 5},
        {8, 4, 2, 3, 9, 5}}},
      {"S above w and h", 5, 3, 8, {{0, 0, 5, 3, 2, 1}}},
      {"S=0", 5, 3, 0, {}},
      {"S<0", 5, 3, -3, {}},
      {"w=0", 0, 3, 2, {}},
  };
  for (const Case& c : cases) {
    TestScreen s(16, 16), t(16, 12);
    s.fill_pattern();  // 256 distinct values
    t.fill(0xEE);
    select(s, t);
    s.at(1, 2);
    t.at(3, 1);
    EXPECT_EQ(tazu_mozcopy(I(c.w), I(c.h), I(c.S), I(-1)), 0);
    expect_cells(s, t, 1, 2, 3, 1, c.cells, c.what);
  }
}

// Size 1 copies pixel for pixel; a non-negative transparent keeps its low byte out, a
// negative one paints everything.
TEST_F(Blocks, MosaicTransparent) {
  struct Case {
    int transparent;
    int key;  // -1: none
  } cases[] = {{-1, -1}, {256, 0}, {0x1FF, 255}, {0x10, 0x10}};
  for (const Case& c : cases) {
    TestScreen s(16, 16), t(16, 16);
    for (size_t i = 0; i < s.mem.size(); ++i) s.mem[i] = static_cast<std::uint8_t>(i);
    t.fill(0xEE);
    select(s, t);
    EXPECT_EQ(tazu_mozcopy(I(16), I(16), I(1), I(c.transparent)), 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint8_t v = s.px(x, y);
        EXPECT_EQ(t.px(x, y), v == c.key ? 0xEE : v) << c.transparent;
      }
  }
}

// Each sample lies inside its own cell, so one screen at one position works in place.
TEST_F(Blocks, MosaicInPlace) {
  TestScreen a(16, 12), b(16, 12), t(16, 12);
  a.fill_pattern();
  b.fill_pattern();
  t.fill_pattern();
  select(b, t);
  b.at(2, 1);
  t.at(2, 1);
  tazu_mozcopy(I(11), I(10), I(3), I(-1));
  select(a, a);
  a.at(2, 1);
  tazu_mozcopy(I(11), I(10), I(3), I(-1));
  EXPECT_EQ(a.mem, t.mem);
}

// Straight copy, a split across, the dx = 6 column losses and a split both ways.
TEST_F(Blocks, FillcopyWrapsInsideWindow) {
  TestScreen s(656, 490), t(648, 484);
  s.fill_pattern();
  select(s, t);
  const int cx = 4, cy = 2, sx = 8, sy = 5;
  struct Case {
    int dx, dy;
    std::vector<int> keptColumns;  // window columns the groups of 4 leave out
  } cases[] = {{0, 0, {}}, {100, 0, {}}, {6, 0, {4, 5, 638, 639}}, {8, 30, {}}};
  for (const Case& c : cases) {
    t.fill(0xEE);
    t.at(cx, cy);
    EXPECT_EQ(tazu_fillcopy(I(cx + c.dx), I(cy + c.dy), I(sx), I(sy)), 0);
    for (int v = 0; v < 480; ++v)
      for (int u = 0; u < 640; ++u) {
        const int wx = (c.dx + u) % 640, wy = (c.dy + v) % 480;
        bool kept = false;
        for (int k : c.keptColumns) kept |= k == wx;
        ASSERT_EQ(t.px(cx + wx, cy + wy), kept ? 0xEE : s.px(sx + u, sy + v))
            << "dx=" << c.dx << " dy=" << c.dy << " window " << wx << "," << wy;
      }
    // Nothing outside the window.
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x)
        if (x < cx || x >= cx + 640 || y < cy || y >= cy + 480) {
          ASSERT_EQ(t.px(x, y), 0xEE);
        }
  }
}

// A split point outside the window: the strips are cut to the groups of 4 that lie wholly
// inside the window, each still showing the pixel the wrap-around mapping gives it, and
// nothing outside the window changes.
TEST_F(Blocks, FillcopySplitOutsideWindowStaysInWindow) {
  TestScreen s(720, 520), t(660, 500);
  s.fill_pattern();
  select(s, t);
  const int cx = 8, cy = 6, sx = 64, sy = 24;
  struct Case {
    int dx, dy;
    int ox, oy;            // window pixel (u, v) shows source (sx + ox + u, sy + oy + v)
    int firstCol, endCol;  // window columns the cut strips cover
  } cases[] = {
      {-102, -7, 102, 7, 2, 638},    // one strip, from 102 columns left of the window
      {700, 500, -60, -20, 0, 640},  // only the corner strip, wider and higher than the window
      {-4, 480, 4, 0, 0, 640},       // dy = 480 is inside; dx just outside, on a group edge
  };
  for (const Case& c : cases) {
    t.fill(0xEE);
    t.at(cx, cy);
    tazu_fillcopy(I(cx + c.dx), I(cy + c.dy), I(sx), I(sy));
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const int u = x - cx, v = y - cy;
        const bool in = v >= 0 && v < 480 && u >= c.firstCol && u < c.endCol;
        ASSERT_EQ(t.px(x, y), in ? s.px(sx + c.ox + u, sy + c.oy + v) : 0xEE)
            << "dx=" << c.dx << " dy=" << c.dy << " at " << x << "," << y;
      }
  }
}

// However far outside the window the split point lies, a call copies at most the window:
// here rows of four bytes on one tall screen, which strips of the uncut size would cross
// and cross again, some thousands of millions of words in all.
TEST_F(Blocks, FillcopyFarSplitPointReturnsQuickly) {
  TestScreen s(4, 200000);
  s.fill_pattern();
  select(s, s);
  s.at(0, 1 << 24);
  const auto t0 = std::chrono::steady_clock::now();
  tazu_fillcopy(I(-100000), I(0), I(0), I(0));
  tazu_fillcopy(I(100000), I(-(1 << 24)), I(3), I(5));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(Blocks, TilecopyRepeatsRegion) {
  TestScreen s(40, 40), t(40, 40);
  s.fill_pattern();
  select(s, t);
  struct Case {
    int rx, ry, rw, rh, w, h, ox, oy;
  } cases[] = {
      {4, 3, 16, 16, 32, 32, 0, 0},   // twice across and down
      {4, 3, 16, 16, 32, 8, -4, 20},  // negative offsets act as their size; row 0 is tile row 4
      {4, 3, -16, -16, 16, 4, 8, 1},  // negative region sizes too
  };
  for (const Case& c : cases) {
    t.fill(0xEE);
    t.at(2, 1);
    tazu_copyset(I(c.rx), I(c.ry), I(c.rw), I(c.rh));
    EXPECT_EQ(tazu_tilecopy(I(c.w), I(c.h), I(c.ox), I(c.oy)), 0);
    const int rw = std::abs(c.rw), rh = std::abs(c.rh);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const int r = y - 1, col = x - 2;
        const bool in = r >= 0 && r < c.h && col >= 0 && col < c.w;
        const int want =
            in ? s.px(c.rx + (col + std::abs(c.ox)) % rw, c.ry + (r + std::abs(c.oy)) % rh) : 0xEE;
        ASSERT_EQ(t.px(x, y), want) << c.rx << "," << c.rw << " at " << x << "," << y;
      }
  }
  // Target row 0 with oy = 20 over 16 rows shows tile row 4.
  t.fill(0);
  t.at(0, 0);
  tazu_copyset(I(0), I(0), I(16), I(16));
  tazu_tilecopy(I(16), I(1), I(0), I(20));
  for (int x = 0; x < 16; ++x) EXPECT_EQ(t.px(x, 0), s.px(x, 4));
}

// Groups of 4 read on past the tile's right edge, and w is rounded up to whole groups.
TEST_F(Blocks, TilecopyGroupsReadPastTileEdge) {
  TestScreen s(16, 2), t(16, 2);
  s.fill_pattern();
  t.fill(0xEE);
  select(s, t);
  tazu_copyset(I(2), I(0), I(6), I(1));
  tazu_tilecopy(I(6), I(1), I(4), I(0));
  // Group 0 starts at tile column 4: source 6..9; group 1 at (4 + 4) mod 6 = 2: source 4..7.
  const int src[8] = {6, 7, 8, 9, 4, 5, 6, 7};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(t.px(x, 0), s.px(src[x], 0)) << x;
  for (int x = 8; x < 16; ++x) EXPECT_EQ(t.px(x, 0), 0xEE);

  // A region of width or height 0 draws nothing.
  for (auto [rw, rh] : {std::pair{0, 4}, {4, 0}}) {
    t.fill(0xEE);
    tazu_copyset(I(0), I(0), I(rw), I(rh));
    tazu_tilecopy(I(8), I(2), 0, 0);
    for (auto b : t.mem) EXPECT_EQ(b, 0xEE);
  }
}

// Groups of 4 that would end 1 to 3 bytes past the target's last byte are not drawn, however
// the rectangle starts (the target's buffer is exactly sized: the sanitizers watch its end).
TEST_F(Blocks, TilecopyLastGroupEndingPastTheBuffer) {
  for (int tw : {5, 6, 7}) {
    TestScreen s(16, 2), t(tw, 2);
    s.fill_pattern();
    t.fill(0xEE);
    select(s, t);
    tazu_copyset(I(0), I(0), I(8), I(1));
    tazu_tilecopy(I(8), I(1), 0, 0);  // the top row is the buffer's last tw bytes
    for (int x = 0; x < tw; ++x) EXPECT_EQ(t.px(x, 0), x < 4 ? s.px(x, 0) : 0xEE) << tw << " " << x;
  }
}

// One screen as source and target: each group is read just before it is written, so a
// later group reads what an earlier one wrote.
TEST_F(Blocks, TilecopySameScreenOrder) {
  TestScreen s(16, 1);
  s.fill_pattern();
  std::uint8_t o[16];
  for (int x = 0; x < 16; ++x) o[x] = s.px(x, 0);
  select(s, s);
  tazu_copyset(I(0), I(0), I(8), I(1));
  s.at(2, 0);
  tazu_tilecopy(I(8), I(1), 0, 0);
  // Group 0: columns 0..3 to 2..5. Group 1: columns 4..7, two of them just written, to 6..9.
  const std::uint8_t want[10] = {o[0], o[1], o[0], o[1], o[2], o[3], o[2], o[3], o[6], o[7]};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.px(x, 0), want[x]) << x;
}

TEST_F(Blocks, NullScreens) {
  EXPECT_EQ(tazu_mozcopy(I(8), I(8), I(2), I(-1)), 0);
  EXPECT_EQ(tazu_fillcopy(0, 0, 0, 0), 0);
  tazu_copyset(I(0), I(0), I(4), I(4));
  EXPECT_EQ(tazu_tilecopy(I(8), I(8), 0, 0), 0);
}

// Areas, split points and regions far outside or larger than the buffers touch nothing
// outside them (the sanitizers watch the exact-size buffers) and return at once.
TEST_F(Blocks, HostileAreasStayInsideBuffers) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  select(s, t);
  const int big = 0x7FFFFFF0;
  struct R {
    int x, y, w, h, cx, cy;
  } cases[] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, big, big}, {-big, 2, big, 4, 2, 2},
               {0, 0, big, 3, 0, 0},     {0, 0, 12, 6, big, -big},       {3, -big, 4, big, 1, 1},
               {0, 5, 48, 1, 0, 4},      {-12, 6, 36, 3, -8, 5},         {0, 0, 3, big, -1, -1},
               {0, 0, big, big, 0, 0},   {-big, -big, -big, -big, 1, 1}};
  const auto t0 = std::chrono::steady_clock::now();
  for (const R& c : cases) {
    s.at(c.x, c.y);
    t.at(c.cx, c.cy);
    for (int S : {1, 3, big, -2}) tazu_mozcopy(I(c.w), I(c.h), I(S), I(-1));
    tazu_fillcopy(I(c.x), I(c.y), I(c.cx), I(c.cy));
    tazu_fillcopy(I(c.cx), I(c.cy), I(c.x), I(c.y));
    tazu_copyset(I(c.x), I(c.y), I(c.w), I(c.h));
    tazu_tilecopy(I(c.w), I(c.h), I(c.x), I(c.y));
    tazu_copyset(I(c.x), I(c.y), I(5), I(3));
    tazu_tilecopy(I(c.w), I(c.h), I(c.cx), I(c.cy));
  }
  // Split points outside the window: the strips grow wider and higher than the window.
  t.at(0, 0);
  for (auto [x, y] : {std::pair{-100, -100}, {1000, 2000}, {-big, big}, {big, -big}})
    tazu_fillcopy(I(x), I(y), I(0), I(0));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

  // Rows longer than the whole buffer are left alone.
  t.fill(0xEE);
  s.at(0, 0);
  tazu_mozcopy(I(41), I(2), I(1), I(-1));
  tazu_mozcopy(I(big), I(big), I(big), I(-1));
  tazu_copyset(I(0), I(0), I(4), I(4));
  tazu_tilecopy(I(41), I(big), 0, 0);
  tazu_fillcopy(I(-big), I(0), 0, 0);  // the first strip is wider than any buffer here
  for (auto b : t.mem) EXPECT_EQ(b, 0xEE);
}

// A row as long as the whole buffer and a huge height cover a full-size screen again and again;
// one-pixel cells must cost no more per pixel than the other copies do.
TEST_F(Blocks, OnePixelCellsOverAWholeScreenReturnQuickly) {
  TestScreen s(640, 480), t(640, 480);
  s.fill_pattern();
  select(s, t);
  t.fill(0xEE);
  const auto t0 = std::chrono::steady_clock::now();
  tazu_mozcopy(I(640 * 480), I(0x7FFFFFFF), I(1), I(7));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // Each target byte took the source byte at the same place, unless that was index 7.
  for (size_t i = 0; i < t.mem.size(); ++i) ASSERT_EQ(t.mem[i], s.mem[i] == 7 ? 0xEE : s.mem[i]);
}

}  // namespace

namespace {

// The band kernel against its plain loop: cells of every width up to past the vector paths'
// limit, bands whose rows overlap in memory, samples inside the band (in place), just beside
// it and apart from it.
TEST(MosaicKernels, CellsMatchPlainLoop) {
  Arena g(31);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(16, 1200);
    std::vector<std::uint8_t> a = g.bytes(size), b = a;
    const int S = std::vector<int>{1, 2, 2, 3, 4, 7, 8, 16, 17, 64, 65}[g.rnd(0, 10)];
    const int ch = g.rnd(1, std::min(S, 6));
    const int n = g.rnd(0, 40);
    const int bytes = S * n;
    const int stride = g.rnd(0, 2) == 0 ? g.rnd(1, bytes + 2) : bytes + g.rnd(0, 50);
    const int band = (ch - 1) * stride + bytes;  // from the bottom row's start
    if (band > size) continue;
    const int low = g.rnd(0, size - band);
    const int top = low + (ch - 1) * stride;
    const int so = g.rnd(0, 3) == 0 ? top - (ch / 2) * stride : g.start(size, bytes, low);
    const int key = std::vector<int>{-1, 0, 37, 256}[g.rnd(0, 3)];
    mosaic_cells(a.data() + top, stride, a.data() + so, S, n, ch, key);
    mosaic_cells_ref(b.data() + top, stride, b.data() + so, S, n, ch, key);
    ASSERT_EQ(a, b) << "it " << it << " S " << S << " n " << n << " ch " << ch << " stride "
                    << stride << " so " << so << " top " << top;
  }
}

}  // namespace

namespace {

// The mosaic against its plain loop by address, on screens wide enough for the band kernel:
// areas inside, past an edge, or beside the output on one screen, cells of every kind.
TEST_F(Blocks, WideMosaicsMatchPlainLoop) {
  Arena g(32);
  for (int it = 0; it < 600; ++it) {
    const int sw = g.rnd(1, 160), sh = g.rnd(1, 24), tw = g.rnd(1, 160), th = g.rnd(1, 24);
    const bool same = g.rnd(0, 2) == 0;
    TestScreen s(sw, sh), t(same ? 1 : tw, same ? 1 : th);
    s.fill_pattern();
    for (auto& b : s.mem) b = static_cast<std::uint8_t>(b % 7);  // the keys turn up
    t.fill_pattern(100);
    TestScreen& T = same ? s : t;
    const int w = g.rnd(-2, sw + 20), h = g.rnd(-2, sh + 4);
    const int S = std::vector<int>{1, 2, 2, 3, 4, 8, 17, 70}[g.rnd(0, 7)];
    const int key = std::vector<int>{-1, 0, 3, 256}[g.rnd(0, 3)];
    s.at(g.rnd(-20, sw), g.rnd(-4, sh));
    T.at(g.rnd(-20, T.width()), g.rnd(-4, T.height()));
    if (same && g.rnd(0, 1) == 0)
      T.at(s.rec.curX + g.rnd(0, 1) * g.rnd(-3, 3), s.rec.curY + g.rnd(0, 1) * g.rnd(-1, 1));
    std::vector<std::uint8_t> sm = s.mem, tm = T.mem;
    std::vector<std::uint8_t>& out = same ? sm : tm;
    const auto ss = static_cast<std::int64_t>(sm.size()),
               ts = static_cast<std::int64_t>(out.size());
    select(s, T);
    tazu_mozcopy(I(w), I(h), I(S), I(key));
    if (w > 0 && h > 0 && w <= ss && w <= ts) {
      const int n = w / S, m = h / S, pw = w - n * S, ph = h - m * S;
      auto cell = [&](int u, int v, int cw, int ch) {
        const std::int64_t so = s.offset(s.rec.curX + u + cw / 2, s.rec.curY + v + ch / 2);
        if (so < 0 || so >= ss) return;
        const std::uint8_t p = sm[static_cast<size_t>(so)];
        if (key >= 0 && p == (key & 0xFF)) return;
        for (int r = 0; r < ch; ++r)
          for (int c = 0; c < cw; ++c) {
            const std::int64_t to = T.offset(T.rec.curX + u + c, T.rec.curY + v + r);
            if (to >= 0 && to < ts) out[static_cast<size_t>(to)] = p;
          }
      };
      for (int j = 0; j <= m; ++j) {
        const int ch = j < m ? S : ph;
        if (ch == 0) continue;
        for (int i = 0; i < n; ++i) cell(S * i, S * j, S, ch);
        if (pw > 0) cell(S * n, S * j, pw, ch);
      }
    }
    ASSERT_EQ(T.mem, out) << "it " << it << " S " << S << " w " << w << " h " << h;
  }
}

// The tile row kernel against its plain loop: tiles narrower than a group, runs shorter and
// longer than a vector, target and tile row overlapping.
TEST(MosaicKernels, TileRowMatchesPlainLoop) {
  Arena g(33);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(8, 700);
    std::vector<std::uint8_t> a = g.bytes(size, 256), b = a;
    const int rw = std::vector<int>{1, 2, 3, 4, 5, 6, 8, 13, 16, 17, 32, 61, 64, 100}[g.rnd(0, 13)];
    if (rw + 3 > size) continue;
    const int groups = g.rnd(0, size / 4);
    const int q = g.rnd(0, rw - 1);
    const int so = g.start(size, rw + 3, 0), to = g.start(size, 4 * groups, so);
    tile_row(a.data() + to, a.data() + so, groups, q, rw);
    tile_row_ref(b.data() + to, b.data() + so, groups, q, rw);
    ASSERT_EQ(a, b) << "it " << it << " rw " << rw << " q " << q << " so " << so << " to " << to;
  }
}

}  // namespace
