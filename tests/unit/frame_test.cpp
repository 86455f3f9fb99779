#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "frame/args.h"
#include "frame/clip.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "frame/status.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Frame : public SelectionTest {};

TEST(FrameState, ZeroAtLoad) {
  EXPECT_EQ(g_selection.source, nullptr);
  EXPECT_EQ(g_selection.target, nullptr);
  EXPECT_EQ(g_selection.region.w, 0);
  EXPECT_EQ(g_selection.region.h, 0);
  // Copies before any selection touch nothing and succeed.
  EXPECT_EQ(tazu_gcopy(0, 0, 8, 8), 0);
  EXPECT_EQ(tazu_gcopy2(-1, 0, 0, 0), 0);
  EXPECT_EQ(tazu_gcopy2e(-1, 0, 0, 0), 0);
}

TEST(Frame_, Version) {
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(tazu_GetTazuVER(I(123), I(-1), I(7), A(buf)), 0);
  EXPECT_EQ(std::memcmp(buf, "[tazu 0.25]", 12), 0);
  EXPECT_EQ(buf[11], '\0');
  for (int i = 12; i < 16; ++i) EXPECT_EQ(buf[i], 'x');
}

TEST(Frame_, StatusAndArguments) {
  EXPECT_EQ(report(5), -5);
  EXPECT_EQ(report(0x80000000u), INT32_MIN);
  EXPECT_EQ(report(0xFFFFFFFFu), 1);
  EXPECT_EQ(fail(100), -100);
  EXPECT_EQ(arg::integer(I(-1)), -1);
  EXPECT_EQ(arg::integer(I(0x1'0000'0005LL)), 5);  // only the low 32 bits count
}

TEST(Frame_, RowAddressing) {
  TestScreen one(8, 1);
  Surface s = surface8(one.record());
  EXPECT_EQ(s.at(0, 0), one.mem.data());
  TestScreen s8(320, 240);
  Surface v = surface8(s8.record());
  EXPECT_EQ(v.at(0, 10) - s8.mem.data(), (239 - 10) * 320);
  // Records of 2 GiB or more have no usable buffer, however large their sides.
  HostScreen huge{};
  huge.width = huge.height = INT32_MAX;
  huge.pixels = one.mem.data();
  EXPECT_TRUE(surface24(&huge).empty());
  EXPECT_TRUE(surface8(&huge).empty());
  TestScreen s24(640, 4, 3);
  Surface f = surface24(s24.record());
  EXPECT_EQ(f.at(5, 1) - s24.mem.data(), (4 - 1 - 1) * 1920 + 3 * 5);
}

TEST(Clip, FitTable) {
  struct Case {
    std::int64_t first, step, n, extent, limit, lo, hi;
  } cases[] = {
      {0, 1, 10, 1, 10, 0, 10},  {-3, 1, 10, 1, 10, 3, 10}, {5, 1, 10, 1, 10, 0, 5},
      {0, 4, 5, 4, 18, 0, 4},    {-2, 4, 5, 4, 18, 1, 5},   {9, -3, 10, 1, 10, 0, 4},
      {20, -3, 10, 1, 10, 4, 7}, {3, 0, 7, 1, 10, 0, 7},    {-1, 0, 7, 1, 10, 0, 0},
      {0, 1, 0, 1, 10, 0, 0},    {0, 1, 5, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Range r = fit(c.first, c.step, c.n, c.extent, c.limit);
    if (c.lo >= c.hi) {
      EXPECT_TRUE(r.empty()) << c.first << "," << c.step;
    } else {
      EXPECT_EQ(r.lo, c.lo) << c.first << "," << c.step;
      EXPECT_EQ(r.hi, c.hi) << c.first << "," << c.step;
    }
  }
}

// gcopy: w / 4 words per row; the rest of the row keeps its pixels.
TEST_F(Frame, GcopyWidthRule) {
  struct Case {
    int w, copied;
  } cases[] = {{8, 8}, {5, 4}, {6, 4}, {3, 0}, {-8, 0}, {0, 0}};
  for (const Case& c : cases) {
    TestScreen s(16, 4), t(16, 4);
    s.fill_pattern();
    t.fill(0xEE);
    select(s, t);
    t.at(2, 1);
    tazu_copyset(I(9), I(9), I(9), I(9));  // ignored by gcopy
    EXPECT_EQ(tazu_gcopy(I(1), I(0), I(c.w), I(2)), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) {
        bool in = y >= 1 && y < 3 && x >= 2 && x < 2 + c.copied;
        std::uint8_t want = in ? s.px(x - 2 + 1, y - 1) : 0xEE;
        EXPECT_EQ(t.px(x, y), want) << "w=" << c.w << " at " << x << "," << y;
      }
  }
}

TEST_F(Frame, Gcopy2TransparentTable) {
  struct Case {
    int key;
    bool zeroKept;
  } cases[] = {{-1, false}, {0, true}, {256, false}};
  for (const Case& c : cases) {
    TestScreen s(8, 2), t(8, 2);
    for (int x = 0; x < 8; ++x) s.px(x, 0) = s.px(x, 1) = static_cast<std::uint8_t>(x % 2 ? x : 0);
    t.fill(9);
    select(s, t);
    tazu_copyset(I(0), I(0), I(8), I(2));
    EXPECT_EQ(tazu_gcopy2(I(c.key), 0, 0, 0), 0);
    for (int x = 0; x < 8; ++x) {
      std::uint8_t v = s.px(x, 0);
      EXPECT_EQ(t.px(x, 1), (v == 0 && c.zeroKept) ? 9 : v) << c.key << " x=" << x;
    }
  }
}

// Same screen, region at (x, y), target at (x, y + 2): the top two rows repeat downwards.
TEST_F(Frame, Gcopy2ReadsWhatEarlierRowsWrote) {
  TestScreen s(6, 10);
  s.fill_pattern();
  std::uint8_t row0[6], row1[6];
  for (int x = 0; x < 6; ++x) row0[x] = s.px(x, 1), row1[x] = s.px(x, 2);
  select(s, s);
  tazu_copyset(I(0), I(1), I(6), I(6));
  s.at(0, 3);
  tazu_gcopy2(I(-1), 0, 0, 0);
  for (int y = 3; y < 9; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.px(x, y), (y - 3) % 2 ? row1[x] : row0[x]) << y;
}

// Overlap inside one row: each byte is read just after its left neighbour was written.
TEST_F(Frame, OverlapWithinRowKeepsLoopOrder) {
  TestScreen s(16, 1);
  s.fill_pattern();
  std::uint8_t a = s.px(0, 0), b = s.px(1, 0);
  select(s, s);
  tazu_copyset(I(0), I(0), I(12), I(1));
  s.at(2, 0);
  tazu_gcopy2(I(-1), 0, 0, 0);
  for (int x = 2; x < 14; ++x) EXPECT_EQ(s.px(x, 0), x % 2 ? b : a) << x;

  // Word copies read a whole word before writing it.
  TestScreen w(16, 1);
  w.fill_pattern();
  std::uint8_t orig[16];
  for (int x = 0; x < 16; ++x) orig[x] = w.px(x, 0);
  select(w, w);
  w.at(1, 0);
  tazu_gcopy(I(0), I(0), I(12), I(1));
  // word k is read from bytes 4k..4k+3 after word k-1 wrote 4k-3..4k.
  std::uint8_t model[16];
  std::memcpy(model, orig, 16);
  for (int k = 0; k < 3; ++k) {
    std::uint8_t tmp[4];
    std::memcpy(tmp, model + 4 * k, 4);
    std::memcpy(model + 1 + 4 * k, tmp, 4);
  }
  for (int x = 0; x < 16; ++x) EXPECT_EQ(w.px(x, 0), model[x]) << x;
}

TEST_F(Frame, Gcopy2eClipsToTarget) {
  TestScreen s(10, 4), t(8, 4);
  s.fill_pattern();
  t.fill(0);
  select(s, t);
  tazu_copyset(I(2), I(1), I(5), I(2));
  t.at(-2, 0);
  s.px(2, 1) = s.px(3, 1) = 0x55;  // columns x and x + 1 are never needed
  tazu_gcopy2e(I(-1), 0, 0, 0);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(t.px(x, 0), s.px(4 + x, 1));
  EXPECT_EQ(t.px(3, 0), 0);
  for (int y : {4, 100}) {
    TestScreen u(8, 4);
    u.fill(1);
    tazu_tset(u.arg(), 0, 0, 0);
    u.at(0, y);
    EXPECT_EQ(tazu_gcopy2e(I(-1), 0, 0, 0), 0);
    for (auto b : u.mem) EXPECT_EQ(b, 1);
  }
}

TEST_F(Frame, EmptyRegionCopiesNothing) {
  TestScreen s(8, 8), t(8, 8);
  s.fill_pattern();
  t.fill(3);
  select(s, t);
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}}) {
    tazu_copyset(I(0), I(0), I(w), I(h));
    tazu_gcopy2(I(-1), 0, 0, 0);
    tazu_gcopy2e(I(-1), 0, 0, 0);
  }
  for (auto b : t.mem) EXPECT_EQ(b, 3);
}

// Rectangles far outside or larger than the buffers: nothing outside is touched (the
// sanitizers watch the exact-size buffers), and the call returns at once.
TEST_F(Frame, HostileRectanglesStayInsideBuffers) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  select(s, t);
  const int big = 0x7FFFFFF0;
  struct R {
    int x, y, w, h, cx, cy;
  } cases[] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, 0, 0}, {-big, 2, big, big, 2, 2},
               {0, 0, big, 3, 0, 0},     {0, 0, 12, 6, big, -big},   {3, -big, 4, big, 1, 1},
               {0, 5, 48, 1, 0, 4},      {-12, 6, 36, 3, -8, 5}};
  for (const R& c : cases) {
    t.at(c.cx, c.cy);
    tazu_copyset(I(c.x), I(c.y), I(c.w), I(c.h));
    tazu_gcopy(I(c.x), I(c.y), I(c.w), I(c.h));
    tazu_gcopy2(I(-1), 0, 0, 0);
    tazu_gcopy2(I(0), 0, 0, 0);
    tazu_gcopy2e(I(-1), 0, 0, 0);
  }
}

// Inside the buffers the unclipped copy is exact, including the wrap of a row that runs past
// the right edge into the next row in memory.
TEST_F(Frame, Gcopy2UnclippedWrapsWithinBuffer) {
  TestScreen s(4, 3), t(4, 3);
  s.fill_pattern();
  t.fill(0);
  select(s, t);
  tazu_copyset(I(2), I(1), I(4), I(1));  // columns 2..5 of row 1: 2, 3, then row 0's 0, 1
  t.at(0, 2);
  tazu_gcopy2(I(-1), 0, 0, 0);
  EXPECT_EQ(t.px(0, 2), s.px(2, 1));
  EXPECT_EQ(t.px(1, 2), s.px(3, 1));
  EXPECT_EQ(t.px(2, 2), s.px(0, 0));
  EXPECT_EQ(t.px(3, 2), s.px(1, 0));
}

}  // namespace

namespace {

// The word-at-a-time keyed copy against the plain per-pixel loop, over lengths and offsets that
// exercise whole words, tails and unaligned starts.
TEST_F(Frame, KeyedCopyMatchesPixelLoop) {
  std::uint32_t seed = 12345;
  auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int w : {1, 7, 8, 9, 31, 64, 77}) {
    TestScreen s(80, 3), t(80, 3);
    for (auto& b : s.mem) b = static_cast<std::uint8_t>(rnd() % 4);  // many key hits
    for (auto& b : t.mem) b = static_cast<std::uint8_t>(rnd());
    std::vector<std::uint8_t> want = t.mem;
    select(s, t);
    tazu_copyset(I(1), I(0), I(w), I(3));
    t.at(2, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t v = s.px(1 + x, y);
        if (v != 2) want[static_cast<size_t>(2 - y) * 80 + 2 + x] = v;
      }
    tazu_gcopy2(I(2), 0, 0, 0);
    EXPECT_EQ(t.mem, want) << "w=" << w;
  }
}

}  // namespace

namespace {

// Rows longer than a whole buffer cannot lie on a screen: such a rectangle touches nothing and
// returns at once instead of covering the buffer again on every row.
TEST_F(Frame, OverlongRowsTouchNothingAndReturnAtOnce) {
  TestScreen s(8, 5), t(8, 5);
  s.fill_pattern();
  t.fill(4);
  select(s, t);
  const auto t0 = std::chrono::steady_clock::now();
  tazu_copyset(I(0), I(0), I(0x7FFFFFFF), I(0x7FFFFFFF));
  tazu_gcopy2(I(-1), 0, 0, 0);
  tazu_gcopy2e(I(-1), 0, 0, 0);
  tazu_gcopy(I(0), I(0), I(0x7FFFFFFF), I(0x7FFFFFFF));
  tazu_copyset(I(0), I(0), I(41), I(2));
  tazu_gcopy2(I(-1), 0, 0, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  for (auto b : t.mem) EXPECT_EQ(b, 4);
}

}  // namespace
