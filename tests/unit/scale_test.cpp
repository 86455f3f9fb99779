#include "effects/scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
#include "support/layouts.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Scale : public SelectionTest {};

// Source pixels that name their own column, so a target pixel shows which column it took.
void columns(TestScreen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) s.px(x, y) = static_cast<std::uint8_t>(x + 1);
}

TEST_F(Scale, ZoomColumnSteps) {
  struct Case {
    int w, outW;
    std::vector<int> cols;  // source columns, relative to the region's x
  } cases[] = {
      {3, 2, {0, 1}},           // dx 384
      {10, 3, {0, 3, 6}},       // dx 853
      {2, 5, {0, 0, 0, 1, 1}},  // dx 102
      {4, 4, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    TestScreen s(20, 2), t(8, 2);
    columns(s);
    t.fill(0);
    select(s, t);
    tazu_copyset(I(4), I(0), I(c.w), I(1));
    t.at(1, 1);
    EXPECT_EQ(tazu_zoomcopy(I(c.outW), I(1), I(-1), I(-1)), 0);
    for (int x = 0; x < 8; ++x) {
      const int i = x - 1;
      const int want = i >= 0 && i < c.outW ? 4 + c.cols[i] + 1 : 0;
      EXPECT_EQ(t.px(x, 1), want) << c.w << "->" << c.outW << " at " << x;
    }
    for (int x = 0; x < 8; ++x) EXPECT_EQ(t.px(x, 0), 0);
  }
}

TEST_F(Scale, ZoomDoubleMakesBlocks) {
  TestScreen s(6, 5), t(10, 8);
  s.fill_pattern();
  t.fill(0);
  select(s, t);
  tazu_copyset(I(1), I(1), I(4), I(3));
  t.at(1, 1);
  tazu_zoomcopy(I(8), I(6), I(-1), I(-1));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool in = x >= 1 && x < 9 && y >= 1 && y < 7;
      EXPECT_EQ(t.px(x, y), in ? s.px(1 + (x - 1) / 2, 1 + (y - 1) / 2) : 0) << x << "," << y;
    }
}

// Clipping does not move the picture: the part inside equals the same part of the whole.
TEST_F(Scale, ZoomClippedEqualsCutPicture) {
  TestScreen s(16, 12);
  s.fill_pattern();
  select(s, s);
  tazu_copyset(I(2), I(1), I(10), I(7));
  TestScreen whole(40, 30);
  whole.fill(0);
  tazu_tset(whole.arg(), 0, 0, 0);
  whole.at(10, 10);
  tazu_zoomcopy(I(17), I(11), I(-1), I(-1));
  struct At {
    int x, y;
  } cases[] = {{-5, 0}, {0, -3}, {-7, -2}, {3, 4}, {-16, -10}, {4, 5}};
  for (const At& c : cases) {
    TestScreen t(8, 6);
    t.fill(0);
    tazu_tset(t.arg(), 0, 0, 0);
    t.at(c.x, c.y);
    tazu_zoomcopy(I(17), I(11), I(-1), I(-1));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const int i = x - c.x, j = y - c.y;
        const bool in = i >= 0 && i < 17 && j >= 0 && j < 11;
        EXPECT_EQ(t.px(x, y), in ? whole.px(10 + i, 10 + j) : 0) << c.x << "," << c.y;
      }
  }
  // curX = -5 with dx 256: target column 0 shows source column x + 5.
  TestScreen t(8, 4);
  tazu_tset(t.arg(), 0, 0, 0);
  t.at(-5, 0);
  tazu_zoomcopy(I(10), I(7), I(-1), I(-1));
  EXPECT_EQ(t.px(0, 0), s.px(7, 1));
}

TEST_F(Scale, ZoomFillAndTransparent) {
  struct Case {
    int fill, key;
  } cases[] = {{7, -1}, {-1, -1}, {263, -1}, {7, 3}, {7, 259}};
  for (const Case& c : cases) {
    TestScreen s(6, 3), t(8, 3);
    columns(s);  // values 1..6
    t.fill(0xEE);
    select(s, t);
    tazu_copyset(I(2), I(0), I(6), I(3));  // columns 6 and 7 lie past the right edge
    t.at(0, 0);
    tazu_zoomcopy(I(6), I(3), I(c.fill), I(c.key));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 8; ++x) {
        int want = 0xEE;
        if (x < 4)
          want = (x + 3 == c.key) ? 0xEE : x + 3;
        else if (x < 6 && c.fill >= 0)
          want = c.fill & 0xFF;
        EXPECT_EQ(t.px(x, y), want) << c.fill << "/" << c.key << " at " << x;
      }
  }
}

// Positions and products are 32-bit values that wrap: x = 2^24 + 3 is column 3 once scaled
// by 256, and a width of 2^24 + 6 steps like a width of 6.
TEST_F(Scale, ZoomArithmeticWrapsLikeThirtyTwoBits) {
  struct Case {
    int x, w, first;
  } cases[] = {{(1 << 24) + 3, 6, 3}, {1, (1 << 24) + 6, 1}, {(1 << 24) - 4, 6, -4}};
  for (const Case& c : cases) {
    TestScreen s(8, 2), t(6, 2);
    columns(s);
    t.fill(0);
    select(s, t);
    tazu_copyset(I(c.x), I(0), I(c.w), I(1));
    tazu_zoomcopy(I(6), I(1), I(9), I(-1));
    for (int x = 0; x < 6; ++x) {
      const int sx = c.first + x;
      EXPECT_EQ(t.px(x, 0), sx >= 0 && sx < 8 ? sx + 1 : 9) << c.x << " at " << x;
    }
  }
}

// The centring margin times the step wraps too: 2048 * 2^21 is 0 modulo 2^32, so the row
// starts at the region's own column and comes back to it every 2048 pixels.
TEST_F(Scale, PolyMarginWrapsLikeThirtyTwoBits) {
  TestScreen s(64, 2), t(4097, 1);
  columns(s);
  t.fill(0);
  select(s, t);
  tazu_copyset(I(0), I(0), I(1 << 13), I(1));  // dx = 2^21 with a span of 1
  tazu_polycopy(I(4097), I(1), I(1), I(9));
  for (int i = 0; i < 4097; ++i) EXPECT_EQ(t.px(i, 0), i % 2048 == 0 ? 1 : 9) << i;
}

// One output row with the given span, as the row rule gives it.
std::vector<int> poly_row(TestScreen& s, int x, int w, int sy, int outW, int span, int fill) {
  std::vector<int> row;
  const int dx = (w * 256) / span;
  int sxf = x * 256 - ((outW - span) / 2) * dx;
  for (int i = 0; i < outW; ++i, sxf += dx) {
    const int sx = sxf >> 8;
    if (sx >= 0 && sx < s.width() && sy >= 0 && sy < s.height())
      row.push_back(s.px(sx, sy));
    else
      row.push_back(fill >= 0 ? fill & 0xFF : -1);
  }
  return row;
}

// W = 100, W0 = 50, H = 10: half 25, dw 640, spans 50, 52, 55 ... 72.
TEST_F(Scale, PolySpanGrowsByHalfTheDifference) {
  TestScreen s(160, 12), t(100, 10);
  s.fill_pattern();
  t.fill(0);
  select(s, t);
  tazu_copyset(I(40), I(1), I(60), I(10));  // dy 256: row j reads source row 1 + j
  EXPECT_EQ(tazu_polycopy(I(100), I(10), I(50), I(5)), 0);
  const int spans[] = {50, 52, 55, 57, 60, 62, 65, 67, 70, 72};
  for (int j = 0; j < 10; ++j) {
    const std::vector<int> want = poly_row(s, 40, 60, 1 + j, 100, spans[j], 5);
    ASSERT_NE(want, poly_row(s, 40, 60, 1 + j, 100, spans[j] + 1, 5));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(t.px(i, j), want[i]) << "row " << j << " at " << i;
  }
}

// W0 = W: no margins, the zoomed copy without clipping.
TEST_F(Scale, PolyWithEqualSpansIsZoom) {
  TestScreen s(12, 9), a(20, 14), b(20, 14);
  s.fill_pattern();
  a.fill(0);
  b.fill(0);
  select(s, a);
  tazu_copyset(I(1), I(2), I(9), I(5));
  a.at(2, 1);
  b.at(2, 1);
  tazu_polycopy(I(15), I(11), I(15), I(-1));
  tazu_tset(b.arg(), 0, 0, 0);
  tazu_zoomcopy(I(15), I(11), I(-1), I(-1));
  EXPECT_EQ(a.mem, b.mem);
}

// A region at the source's left edge: the left margin reads columns left of 0.
TEST_F(Scale, PolyMarginFill) {
  for (int fill : {-1, 9}) {
    TestScreen s(10, 4), t(20, 4);
    columns(s);
    t.fill(0xEE);
    select(s, t);
    tazu_copyset(I(0), I(0), I(10), I(4));
    tazu_polycopy(I(20), I(4), I(10), I(fill));  // span 10, 11, 12, 13
    const int spans[] = {10, 11, 12, 13};
    for (int j = 0; j < 4; ++j) {
      const int margin = (20 - spans[j]) / 2;
      for (int i = 0; i < margin; ++i)
        EXPECT_EQ(t.px(i, j), fill < 0 ? 0xEE : fill) << j << "," << i;
      EXPECT_EQ(t.px(margin, j), 1) << j;  // the region's first column starts the span
    }
  }
}

// Zero divisors: W, H 0 or less write nothing; a row whose span is 0 is left alone.
TEST_F(Scale, ZeroDivisorsAreNeverUsed) {
  TestScreen s(10, 4), t(10, 4);
  s.fill_pattern();
  select(s, t);
  tazu_copyset(I(0), I(0), I(4), I(4));
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-3, 4}, {4, -3}}) {
    t.fill(0xEE);
    tazu_zoomcopy(I(w), I(h), I(1), I(-1));
    tazu_polycopy(I(w), I(h), I(4), I(1));
    for (auto b : t.mem) EXPECT_EQ(b, 0xEE);
  }
  // W0 = -4, W = 8, H = 4: spans -4, -3, -1, 0.
  t.fill(0xEE);
  tazu_polycopy(I(8), I(4), I(-4), I(1));
  for (int j = 0; j < 3; ++j) EXPECT_NE(t.px(0, j), 0xEE) << j;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.px(i, 3), 0xEE) << i;
  // W0 = 0 leaves the first row alone and draws the rest.
  t.fill(0xEE);
  tazu_polycopy(I(8), I(4), I(0), I(1));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.px(i, 0), 0xEE) << i;
  EXPECT_NE(t.px(4, 3), 0xEE);
}

// polycopy does not clip: a row past the right edge runs on into the next row in memory (the
// row above on screen), and nothing is written outside the buffer.
TEST_F(Scale, PolyUnclippedWrapsWithinBuffer) {
  TestScreen s(8, 4), t(8, 4);
  columns(s);
  t.fill(0);
  select(s, t);
  tazu_copyset(I(0), I(0), I(4), I(2));
  t.at(6, 1);
  tazu_polycopy(I(4), I(2), I(4), I(-1));
  EXPECT_EQ(t.px(6, 1), 1);
  EXPECT_EQ(t.px(7, 1), 2);
  EXPECT_EQ(t.px(0, 0), 3);
  EXPECT_EQ(t.px(1, 0), 4);
  EXPECT_EQ(t.px(6, 2), 1);
  EXPECT_EQ(t.px(1, 1), 4);
  t.fill(0);
  t.at(6, 0);  // the top row's overflow would leave the buffer
  tazu_polycopy(I(4), I(2), I(4), I(-1));
  EXPECT_EQ(t.px(7, 0), 2);
  EXPECT_EQ(t.px(1, 0), 4);
}

TEST_F(Scale, OverlapReadsEachPixelJustBeforeWriting) {
  TestScreen s(8, 1);
  s.fill_pattern();
  const std::uint8_t first = s.px(0, 0);
  select(s, s);
  tazu_copyset(I(0), I(0), I(6), I(1));
  s.at(1, 0);
  tazu_zoomcopy(I(6), I(1), I(-1), I(-1));
  for (int x = 1; x < 7; ++x) EXPECT_EQ(s.px(x, 0), first) << x;
  s.fill_pattern();
  tazu_polycopy(I(6), I(1), I(6), I(-1));
  for (int x = 1; x < 7; ++x) EXPECT_EQ(s.px(x, 0), first) << x;
}

TEST_F(Scale, HostileRectanglesStayInsideAndReturnAtOnce) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  const int big = 0x7FFFFFF0;
  // Before selection nothing is read.
  EXPECT_EQ(tazu_zoomcopy(I(4), I(4), I(1), I(-1)), 0);
  EXPECT_EQ(tazu_polycopy(I(4), I(4), I(4), I(1)), 0);
  select(s, t);
  struct R {
    int x, y, w, h, cx, cy, outW, outH, span0;
  } cases[] = {{-5, -5, 30, 30, -3, -3, 40, 40, 10},  {big, big, big, big, 0, 0, big, big, big},
               {0, 0, 12, 6, big, -big, big, big, 1}, {0, 0, 12, 6, -big, -big, big, big, -big},
               {-big, 2, big, big, 2, 2, 3, big, 1},  {0, 0, 12, 6, 0, 4, 48, 3, 48},
               {0, 0, -big, -big, 7, 4, big, big, 2}, {0, 0, 1, 1, -4, 2, big, 2, big},
               {3, 3, big, 1, 0, 0, 1, big, -1},      {0, 0, 12, 6, 0, 4, big, big, 5},
               {0, 0, 12, 6, 0, 4, 41, big, 41}};
  const auto start = std::chrono::steady_clock::now();
  for (const R& c : cases) {
    t.at(c.cx, c.cy);
    tazu_copyset(I(c.x), I(c.y), I(c.w), I(c.h));
    tazu_zoomcopy(I(c.outW), I(c.outH), I(3), I(-1));
    tazu_polycopy(I(c.outW), I(c.outH), I(c.span0), I(3));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Each kind of column run is recognised, and its kernel gives the plain loop's bytes. The row
// ends at the last column the run uses, so a block that read past it would be caught.
TEST(ZoomKernel, RunsMatchPlainLoop) {
  std::mt19937 g(7);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  for (int it = 0; it < 4000; ++it) {
    const int n = rnd(1, 100), start = rnd(0, 5), kind = rnd(0, 3), phase = rnd(0, 1);
    std::vector<std::int32_t> map(n);
    for (int i = 0; i < n; ++i) {
      switch (kind) {
        case 0:
          map[i] = start + i;
          break;
        case 1:
          map[i] = start + 2 * i;
          break;
        case 2:
          map[i] = start + (i + phase) / 2;
          break;
        default:
          map[i] = rnd(0, 120);
      }
    }
    const int last = *std::max_element(map.begin(), map.end());
    std::vector<std::uint8_t> row(last + 1);
    for (auto& b : row) b = static_cast<std::uint8_t>(rnd(0, 255));
    std::vector<std::uint8_t> want(n, 0xEE), got(n, 0xEE);
    zoom_gather_ref(want.data(), row.data(), map.data(), n);
    const ColumnRun k = zoom_run_kind(map.data(), n);
    if (kind < 2 && n > 1) {
      EXPECT_EQ(k, kind == 0 ? ColumnRun::Step1 : ColumnRun::Step2);
    }
    if (kind == 2 && phase == 0 && n > 2) {
      EXPECT_EQ(k, ColumnRun::Pairs);
    }
    zoom_gather(got.data(), row.data(), map.data(), n, k);
    ASSERT_EQ(got, want) << "kind " << kind << " n " << n;
    std::vector<std::uint8_t> first(n, 0xEE), twin(n, 0xEE);
    zoom_gather(first.data(), row.data(), map.data(), n, k, twin.data());
    ASSERT_EQ(first, want) << "kind " << kind << " n " << n;
    ASSERT_EQ(twin, want) << "kind " << kind << " n " << n;
  }
}

// The fast copies against their plain loops over random geometry: exact 2x scales both ways
// and one-to-one (the vector runs and the repeated rows), odd clipping at every edge, fill and
// transparent colours, 32-bit wrapping sizes, and source and target on one screen or on
// buffers that overlap in memory.
TEST(ZoomKernel, CopiesMatchPlainLoops) {
  Arena g(11);
  const int big = 0x7FFFFFF0;
  for (int it = 0; it < 6000; ++it) {
    Layout a = Layout::random(g.rng, 120, 24);
    const int mode = g.rnd(0, 5);
    Rect reg{g.rnd(-8, a.sw), g.rnd(-4, a.sh), g.rnd(-4, a.sw + 4), g.rnd(-4, a.sh + 4)};
    int outW = g.rnd(-2, a.tw + 40), outH = g.rnd(-2, a.th + 10);
    if (mode == 0) outW = 2 * reg.w, outH = 2 * reg.h;  // 2x up
    if (mode == 1) reg.w = 2 * outW, reg.h = 2 * outH;  // 2x down
    if (mode == 2) outW = reg.w, outH = reg.h;          // one to one
    if (mode == 3 && g.rnd(0, 3) == 0) reg.x = g.rnd(0, 1) ? big : -big;
    if (mode == 3 && g.rnd(0, 3) == 0) outW = big;
    if (mode == 4) reg.w = (1 << 24) + g.rnd(1, 40);  // the scaled width wraps
    const int curX = g.rnd(-outW / 2 - 3, a.tw), curY = g.rnd(-outH / 2 - 3, a.th);
    const int fill = std::vector<int>{-1, 0, 7, 260, -300}[g.rnd(0, 4)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[g.rnd(0, 4)];
    const int span0 = g.rnd(-10, outW + 10);
    const bool poly = g.rnd(0, 3) == 0;
    Layout b = a;
    if (poly) {
      poly_copy_ref(a.source(), a.target(curX, curY), reg, outW, outH, span0, fill);
      poly_copy(b.source(), b.target(curX, curY), reg, outW, outH, span0, fill);
    } else {
      zoom_copy_ref(a.source(), a.target(curX, curY), reg, outW, outH, fill, key);
      zoom_copy(b.source(), b.target(curX, curY), reg, outW, outH, fill, key);
    }
    ASSERT_TRUE(a == b) << (poly ? "poly" : "zoom") << " it " << it << " layout " << a.kind
                        << " mode " << mode;
  }
}

}  // namespace

namespace {

// A target row that begins on the last byte of the source row it reads (two screens sharing
// a buffer), or just after it: each pixel read just before it is written, as the plain loop.
TEST(ZoomKernel, TargetRowOnTheSourceRowsLastByte) {
  for (int sw : {8, 16, 40})
    for (int outW : {sw, 2 * sw, sw / 2})
      for (int gap : {-1, 0, 1}) {
        Layout a;
        a.kind = Layout::Overlapping;
        a.sw = sw;
        a.tw = 2 * sw + 8;
        a.to = static_cast<std::size_t>(sw + gap);
        a.one.resize(a.to + static_cast<std::size_t>(a.tw));
        for (std::size_t i = 0; i < a.one.size(); ++i) a.one[i] = static_cast<std::uint8_t>(i + 1);
        Layout b = a;
        const Rect reg{0, 0, sw, 1};
        zoom_copy_ref(a.source(), a.target(0, 0), reg, outW, 1, -1, -1);
        zoom_copy(b.source(), b.target(0, 0), reg, outW, 1, -1, -1);
        ASSERT_TRUE(a == b) << "width " << sw << " to " << outW << " gap " << gap;
      }
}

}  // namespace
