#include "effects/fade.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

__extension__ typedef __int128 i128;

class Fade : public SelectionTest {};

// The level walk written out plainly, with exact wide arithmetic: which region pixels are
// copied, in order, and what each one reads and writes at its buffer address.
void model_gfade(std::vector<std::uint8_t>& smem, int sw, int sh, std::vector<std::uint8_t>& tmem,
                 int tw, int th, int cx, int cy, Rect reg, int level, int key, i128 pmin = 0) {
  const i128 l = level & 0xFF;
  const i128 n = i128{reg.w} * reg.h;
  if (l == 0 || n <= 0) return;
  const i128 count = n * l / 255;
  if (count == 0) return;
  const i128 step = n * 256 / count;
  // Steps are at least 256, so this k still lies before pixel pmin.
  const i128 kmin = pmin * 256 / step - 1;
  for (i128 k = kmin > 0 ? kmin : 0; k < count; ++k) {
    const i128 p = k * step / 256;
    const i128 row = p / reg.w, col = p % reg.w;
    const i128 so = (i128{sh} - 1 - (reg.y + row)) * sw + reg.x + col;
    const i128 to = (i128{th} - 1 - (cy + row)) * tw + cx + col;
    if (so < 0 || so >= static_cast<i128>(smem.size()) || to < 0 ||
        to >= static_cast<i128>(tmem.size())) {
      // With one row both offsets only grow.
      if (reg.h == 1 && so >= 0 && to >= 0) break;
      continue;
    }
    const std::uint8_t v = smem[static_cast<size_t>(so)];
    if (!(key >= 0 && key <= 255 && v == key)) tmem[static_cast<size_t>(to)] = v;
  }
}

TEST_F(Fade, LevelPicksEvenlySpacedColumns) {
  struct Case {
    int level;
    std::set<int> cols;
  } cases[] = {
      {128, {0, 2, 4, 6, 8}},        // count 5, step 512
      {200, {0, 1, 2, 4, 5, 7, 8}},  // count 7, step 365
      {0, {}},
      {256, {}},
      {-256, {}},
      {1, {}},  // 10 * 1 / 255 is 0: nothing, no division
      {255, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {511, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    TestScreen s(12, 3), t(14, 3);
    s.fill_pattern();
    t.fill(0);
    select(s, t);
    tazu_copyset(I(1), I(1), I(10), I(1));
    t.at(3, 2);
    EXPECT_EQ(tazu_GFade(I(c.level), I(-1), 0, 0), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 14; ++x) {
        const bool in = y == 2 && x >= 3 && x < 13 && c.cols.count(x - 3);
        EXPECT_EQ(t.px(x, y), in ? s.px(x - 2, 1) : 0) << "level " << c.level << " at " << x;
      }
  }
}

TEST_F(Fade, TransparentComparesWholeValue) {
  TestScreen s(8, 2), t(8, 2);
  for (int x = 0; x < 8; ++x) s.px(x, 0) = s.px(x, 1) = static_cast<std::uint8_t>(x % 3);
  select(s, t);
  tazu_copyset(I(0), I(0), I(8), I(2));
  for (int key : {-1, 300, 0, 2}) {
    t.fill(9);
    tazu_GFade(I(255), I(key), 0, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t v = s.px(x, y);
        EXPECT_EQ(t.px(x, y), v == key ? 9 : v) << key << " at " << x << "," << y;
      }
  }
}

// Rows, levels, different screen widths, a region that leaves the buffers and a same-screen
// overlap, all against the plain walk.
TEST_F(Fade, MatchesPlainWalk) {
  struct Case {
    Rect reg;
    int cx, cy;
    bool same;
  } cases[] = {
      {{1, 1, 7, 5}, 2, 0, false},     {{0, 0, 4, 3}, 0, 0, false}, {{3, 2, 9, 4}, 5, 3, false},
      {{-3, -2, 9, 6}, -4, 1, false},  {{0, 0, 11, 7}, 1, 1, true}, {{2, 3, 6, 4}, 0, 1, true},
      {{-2, -3, -5, -4}, 2, 6, false},  // both negative: rows run upwards
  };
  for (const Case& c : cases)
    for (int level : {1, 37, 64, 128, 129, 200, 254, 255}) {
      for (int key : {-1, 3}) {
        TestScreen s(11, 8), t(13, 9);
        s.fill_pattern();
        t.fill_pattern(100);
        TestScreen& tgt = c.same ? s : t;
        std::vector<std::uint8_t> sm = s.mem, tm = tgt.mem;
        select(s, tgt);
        tazu_copyset(I(c.reg.x), I(c.reg.y), I(c.reg.w), I(c.reg.h));
        tgt.at(c.cx, c.cy);
        tazu_GFade(I(level), I(key), 0, 0);
        if (c.same) {
          model_gfade(sm, 11, 8, sm, 11, 8, c.cx, c.cy, c.reg, level, key);
          EXPECT_EQ(s.mem, sm) << "level " << level << " x " << c.reg.x;
        } else {
          model_gfade(sm, 11, 8, tm, 13, 9, c.cx, c.cy, c.reg, level, key);
          EXPECT_EQ(t.mem, tm) << "level " << level << " x " << c.reg.x;
        }
      }
    }
}

// 2^23 pixels and more overflow the 32-bit walk; the wide arithmetic keeps the exact spacing.
// Only the region's last 32 rows lie on the screens.
TEST_F(Fade, LargeRegionKeepsExactSpacing) {
  for (std::int64_t h : {std::int64_t{1} << 17, std::int64_t{1} << 26}) {  // 2^23 and 2^32 pixels
    const int y = static_cast<int>(32 - h);
    for (int level : {255, 128, 77}) {
      TestScreen s(64, 32), t(64, 32);
      s.fill_pattern();
      t.fill(0);
      select(s, t);
      tazu_copyset(I(0), I(y), I(64), I(h));
      std::vector<std::uint8_t> sm = s.mem, tm = t.mem;
      t.at(0, y);
      tazu_GFade(I(level), I(-1), 0, 0);
      const Rect reg{0, y, 64, static_cast<int>(h)};
      model_gfade(sm, 64, 32, tm, 64, 32, 0, y, reg, level, -1, 64 * (h - 32));
      EXPECT_EQ(t.mem, tm) << level;
      if (level == 255) {
        EXPECT_EQ(t.mem, s.mem);
      } else {
        EXPECT_NE(t.mem, s.mem);
      }
    }
  }
}

TEST_F(Fade, PatternCases) {
  struct Case {
    int w, h;
    std::vector<int> on;                  // pattern entries that are non-zero
    std::set<std::pair<int, int>> cells;  // copied (col, row) of the region; empty with all
    bool all;
  } cases[] = {
      {5, 3, {}, {}, false},
      {5, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}, true},
      {16, 3, {0}, {{15, 0}, {15, 1}, {15, 2}}, false},
      {3, 17, {0}, {{2, 0}, {1, 5}, {0, 10}, {2, 16}}, false},
      {4, 2, {1, 6}, {{2, 0}, {1, 1}}, false},  // k = 1 and k = 6
  };
  for (const Case& c : cases) {
    TestScreen s(20, 20), t(20, 20);
    s.fill_pattern();
    t.fill(0);
    select(s, t);
    tazu_copyset(I(2), I(1), I(c.w), I(c.h));
    t.at(1, 2);
    std::uint8_t pattern[16] = {};
    for (int i : c.on) pattern[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(tazu_GFade2(A(pattern), 0, 0, 0), 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int col = x - 1, row = y - 2;
        const bool inRegion = col >= 0 && col < c.w && row >= 0 && row < c.h;
        const bool in = inRegion && (c.all || c.cells.count({col, row}));
        EXPECT_EQ(t.px(x, y), in ? s.px(col + 2, row + 1) : 0)
            << c.w << " at " << col << "," << row;
      }
  }
}

// Right to left on one screen: every pixel reads the one its right neighbour just wrote.
TEST_F(Fade, PatternWalksRightToLeft) {
  TestScreen s(8, 2);
  s.fill_pattern();
  const std::uint8_t last = s.px(6, 0), below = s.px(1, 1);
  select(s, s);
  tazu_copyset(I(2), I(0), I(5), I(1));
  s.at(1, 0);
  std::uint8_t pattern[16];
  std::memset(pattern, 1, sizeof pattern);
  tazu_GFade2(A(pattern), 0, 0, 0);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(s.px(x, 0), last) << x;
  EXPECT_EQ(s.px(1, 1), below);
}

TEST_F(Fade, EmptyOrUnselectedDoesNothing) {
  std::uint8_t pattern[16];
  std::memset(pattern, 1, sizeof pattern);
  tazu_copyset(I(0), I(0), I(4), I(4));
  EXPECT_EQ(tazu_GFade(I(255), I(-1), 0, 0), 0);
  EXPECT_EQ(tazu_GFade2(A(pattern), 0, 0, 0), 0);
  TestScreen s(8, 8), t(8, 8);
  s.fill_pattern();
  t.fill(3);
  select(s, t);
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-4, 4}, {4, -4}}) {
    tazu_copyset(I(0), I(0), I(w), I(h));
    tazu_GFade(I(255), I(-1), 0, 0);
    tazu_GFade2(A(pattern), 0, 0, 0);
  }
  for (auto b : t.mem) EXPECT_EQ(b, 3);
}

// Rectangles far outside or far larger than the buffers touch nothing outside them (the
// sanitizers watch the exact-size buffers) and return at once.
TEST_F(Fade, HostileRectanglesStayInsideAndReturnAtOnce) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  select(s, t);
  const int big = 0x7FFFFFF0;
  struct R {
    int x, y, w, h, cx, cy;
  } cases[] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, 0, 0}, {-big, 2, big, big, 2, 2},
               {0, 0, big, 3, 0, 0},     {0, 0, 12, 6, big, -big},   {3, -big, 4, big, 1, 1},
               {0, 5, 48, 1, 0, 4},      {-12, 6, 36, 3, -8, 5},     {-big, -big, -big, -big, 1, 1},
               {0, 0, big, big, 0, 4}};
  std::uint8_t pattern[16];
  std::memset(pattern, 1, sizeof pattern);
  const auto start = std::chrono::steady_clock::now();
  for (const R& c : cases) {
    t.at(c.cx, c.cy);
    tazu_copyset(I(c.x), I(c.y), I(c.w), I(c.h));
    for (int level : {255, 128, 1}) tazu_GFade(I(level), I(-1), 0, 0);
    tazu_GFade2(A(pattern), 0, 0, 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace

namespace {

// The row kernels against their plain loops, source and target overlapping every way.
TEST(FadeKernels, PatternRowMatchesPlainLoop) {
  Arena g(21);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(1, 300);
    std::vector<std::uint8_t> a = g.bytes(size), b = a;
    std::uint8_t entries[16];
    for (auto& e : entries) e = static_cast<std::uint8_t>(g.rnd(0, 1) * g.rnd(1, 255));
    const FadePattern p = fade_pattern(entries);
    const int n = g.rnd(0, size);
    // Both point at the rightmost pixel of their n.
    const int so = g.start(size, n, 0) + n - 1, to = g.start(size, n, so - n + 1) + n - 1;
    const std::int64_t k = g.rnd(0, 1000);
    fade_pattern_row(a.data() + to, a.data() + so, n, k, p);
    fade_pattern_row_ref(b.data() + to, b.data() + so, n, k, p);
    ASSERT_EQ(a, b) << "it " << it << " n " << n << " so " << so << " to " << to;
  }
}

TEST(FadeKernels, LevelRowMatchesPlainLoop) {
  Arena g(22);
  LevelWalk w;
  for (int step : {256, 257, 300, 511, 1020, 2040, 4096, 4097, 8160, 130000}) {
    level_walk(w, step);
    // The mask holds the period's copies, every 256th k one period on.
    if (w.masked()) {
      int copies = 0;
      for (int q = 0; q < step; ++q) copies += w.mask[q] != 0;
      EXPECT_EQ(copies, 256) << step;
    }
    for (int it = 0; it < 3000; ++it) {
      const int size = g.rnd(1, 600);
      std::vector<std::uint8_t> a = g.bytes(size), b = a;
      const int n = g.rnd(0, size);
      const int so = g.start(size, n, 0), to = g.start(size, n, so);
      const int phase = g.rnd(0, step - 1);
      const int key = std::vector<int>{-1, 0, 37, 300}[g.rnd(0, 3)];
      fade_level_row(a.data() + to, a.data() + so, n, phase, w, key);
      fade_level_row_ref(b.data() + to, b.data() + so, n, phase, w, key);
      ASSERT_EQ(a, b) << "step " << step << " it " << it << " so " << so << " to " << to;
    }
  }
}

}  // namespace

namespace {

// Both exports against plain walks by address, on screens wide enough for the row kernels:
// regions inside, past an edge or beside the output on one screen, levels dense and sparse.
TEST_F(Fade, WideRegionsMatchPlainWalks) {
  Arena g(23);
  for (int it = 0; it < 400; ++it) {
    const int sw = g.rnd(1, 160), sh = g.rnd(1, 24), tw = g.rnd(1, 160), th = g.rnd(1, 24);
    const bool same = g.rnd(0, 2) == 0;
    TestScreen s(sw, sh), t(same ? 1 : tw, same ? 1 : th);
    s.fill_pattern();
    t.fill_pattern(100);
    TestScreen& tgt = same ? s : t;
    const Rect reg{g.rnd(-20, sw), g.rnd(-4, sh), g.rnd(-2, sw + 20), g.rnd(-2, sh + 4)};
    select(s, tgt);
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    tgt.at(g.rnd(-20, tgt.width()), g.rnd(-4, tgt.height()));
    if (same && g.rnd(0, 1) == 0) tgt.at(reg.x + g.rnd(-3, 3), reg.y + g.rnd(-1, 1));
    std::vector<std::uint8_t> sm = s.mem, tm = tgt.mem;
    std::vector<std::uint8_t>& out = same ? sm : tm;
    if (g.rnd(0, 1) == 0) {
      const int level = std::vector<int>{1, 8, 16, 33, 64, 128, 200, 254, 255}[g.rnd(0, 8)];
      const int key = std::vector<int>{-1, 8, 300}[g.rnd(0, 2)];
      tazu_GFade(I(level), I(key), 0, 0);
      // Rows longer than a buffer are left alone.
      const size_t cols = static_cast<size_t>(std::abs(reg.w));
      if (cols <= sm.size() && cols <= out.size())
        model_gfade(sm, sw, sh, out, tgt.width(), tgt.height(), tgt.rec.curX, tgt.rec.curY, reg,
                    level, key);
    } else {
      std::uint8_t pattern[16];
      for (auto& e : pattern) e = static_cast<std::uint8_t>(g.rnd(0, 1));
      tazu_GFade2(A(pattern), 0, 0, 0);
      // Right to left by address; rows longer than a buffer are left alone.
      const auto ss = static_cast<std::int64_t>(sm.size()),
                 ts = static_cast<std::int64_t>(out.size());
      if (reg.w > 0 && reg.h > 0 && reg.w <= ss && reg.w <= ts) {
        std::int64_t k = 0;
        for (int r = 0; r < reg.h; ++r)
          for (int c = reg.w - 1; c >= 0; --c, ++k) {
            const std::int64_t so = s.offset(reg.x + c, reg.y + r);
            const std::int64_t to = tgt.offset(tgt.rec.curX + c, tgt.rec.curY + r);
            if (pattern[k & 15] != 0 && so >= 0 && so < ss && to >= 0 && to < ts)
              out[static_cast<size_t>(to)] = sm[static_cast<size_t>(so)];
          }
      }
    }
    ASSERT_EQ(tgt.mem, out) << "it " << it << " same " << same << " reg " << reg.x << "," << reg.y
                            << " " << reg.w << "x" << reg.h << " s " << sw << "x" << sh << " t "
                            << tgt.width() << "x" << tgt.height() << " at " << tgt.rec.curX << ","
                            << tgt.rec.curY;
  }
}

}  // namespace
