#include "effects/rotate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "effects/fixed.h"
#include "frame/copy.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
#include "support/layouts.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

constexpr CopyPaths kPathSets[] = {CopyPaths::kAll, CopyPaths::kUpToAvx512bw, CopyPaths::kUpToAvx2,
                                   CopyPaths::kSse2};
const char* path_name(CopyPaths p) {
  return p == CopyPaths::kAll            ? "all"
         : p == CopyPaths::kUpToAvx512bw ? "up to AVX-512BW"
         : p == CopyPaths::kUpToAvx2     ? "up to AVX2"
                                         : "SSE2";
}
// Pixel i of a picture in five colours, in no short period.
std::uint8_t few_colours(std::size_t i) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(i) * 2654435761u >> 13) % 5);
}

class Rotate : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    g_rotation = {};
  }
};

struct XY {
  int x, y;
  bool operator==(const XY&) const = default;
};

// Draws the 64 x 64 example twice, once from a source whose pixels name their column and once
// from one whose pixels name their row: each target pixel then shows the source point it took.
// 255 marks a pixel that was not written.
std::vector<XY> sample(int angle, int w, int h, int cx = -1, int cy = -1, int rx = 8, int ry = 8,
                       int rw = 10, int rh = 10) {
  std::vector<XY> out(static_cast<size_t>(w) * h);
  TestScreen sx(64, 64), sy(64, 64), t(w, h);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      sx.px(x, y) = static_cast<std::uint8_t>(x), sy.px(x, y) = static_cast<std::uint8_t>(y);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_rotset(I(cx), I(cy), I(angle), 0);
  tazu_rotpos(I(rx), I(ry), I(rw), I(rh));
  tazu_rotclip(I(-1), I(0), I(0), I(0));
  for (int pass = 0; pass < 2; ++pass) {
    t.fill(255);
    tazu_fset((pass ? sy : sx).arg(), 0, 0, 0);
    EXPECT_EQ(tazu_rotcopy(I(w), I(h), I(-1), I(-1)), 0);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) (pass ? out[j * w + i].y : out[j * w + i].x) = t.px(i, j);
  }
  return out;
}

TEST(RotateTables, TruncatedSineAndNegatedCosine) {
  for (int i = 0; i < 256; ++i) {
    const double a = 2 * M_PI * i / 256;
    EXPECT_EQ(rot_sin(i), static_cast<int>(256 * std::sin(a))) << i;
    EXPECT_EQ(rot_ncos(i), -static_cast<int>(256 * std::cos(a))) << i;
  }
  struct Entry {
    int i, sine, ncos;
  } entries[] = {{0, 0, -256}, {1, 6, -255},  {2, 12, -255}, {32, 181, -181},
                 {64, 256, 0}, {128, 0, 256}, {192, -256, 0}};
  for (const Entry& e : entries) {
    EXPECT_EQ(rot_sin(e.i), e.sine) << e.i;
    EXPECT_EQ(rot_ncos(e.i), e.ncos) << e.i;
  }
}

// Source rectangle (8, 8, 10, 10) about its middle, the whole screen as clip, a 10 x 10 area:
// every target pixel is start + (row) * rowStep + (col + 1) * colStep, shifted.
TEST_F(Rotate, FourQuarterTurns) {
  struct Case {
    int angle;
    XY start;  // in pixels
    int colX, colY, rowX, rowY;
    std::vector<std::pair<int, XY>> corners;  // target pixel index, source point
  } cases[] = {
      {128, {8, 8}, 281, 25, 25, 281, {{0, {9, 8}}, {9, {18, 8}}, {90, {9, 17}}, {99, {19, 18}}}},
      {0, {18, 18}, -230, 25, 25, -230, {{0, {17, 18}}}},
      {64, {18, 8}, 25, 281, -230, 25, {{0, {18, 9}}, {9, {18, 18}}}},
      {192, {8, 18}, 25, -230, 281, 25, {{0, {8, 17}}, {9, {8, 9}}}},
  };
  for (const Case& c : cases) {
    const std::vector<XY> got = sample(c.angle, 10, 10);
    for (auto [k, p] : c.corners) EXPECT_EQ(got[k], p) << c.angle << " pixel " << k;
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        const int px = c.start.x * 256 + j * c.rowX + (i + 1) * c.colX;
        const int py = c.start.y * 256 + j * c.rowY + (i + 1) * c.colY;
        EXPECT_EQ(got[j * 10 + i], (XY{px >> 8, py >> 8})) << c.angle << " at " << i << "," << j;
      }
  }
}

TEST_F(Rotate, AngleIsTakenModulo256) {
  tazu_rotset(I(1), I(2), I(256), 0);
  EXPECT_EQ(g_rotation.angle, 0);
  EXPECT_EQ(g_rotation.centreX, 1);
  EXPECT_EQ(g_rotation.centreY, 2);
  EXPECT_EQ(sample(256, 10, 10), sample(0, 10, 10));
  EXPECT_EQ(sample(-1, 10, 10), sample(255, 10, 10));
  EXPECT_EQ(sample(128 + 512, 10, 10), sample(128, 10, 10));
  EXPECT_NE(sample(255, 10, 10), sample(0, 10, 10));
}

// Each axis of the centre is decided by itself: (-1, 40) with source y 8 turns about
// (w / 2, 32) relative to the rectangle, the same as (8 + 5, 40).
TEST_F(Rotate, CentreAxesIndependent) {
  const std::vector<XY> got = sample(64, 10, 10, -1, 40);
  EXPECT_EQ(got, sample(64, 10, 10, 13, 40));
  EXPECT_NE(got, sample(64, 10, 10, -1, -1));
  EXPECT_EQ(got[0], (XY{45, 36}));
}

// A target area past any edge draws only the part inside, the same as that part of the whole.
TEST_F(Rotate, ClippedTargetEqualsCutPicture) {
  TestScreen s(64, 64), whole(40, 40);
  s.fill_pattern();
  whole.fill(0);
  select(s, whole);
  tazu_rotset(I(-1), I(-1), I(40), 0);
  tazu_rotpos(I(10), I(12), I(30), I(20));
  tazu_rotclip(I(-1), I(0), I(0), I(0));
  whole.at(5, 6);
  tazu_rotcopy(I(23), I(17), I(3), I(-1));
  struct At {
    int x, y;
  } cases[] = {{-5, 0}, {0, -3}, {-7, -2}, {3, 4}, {-20, -14}, {6, 5}};
  for (const At& c : cases) {
    TestScreen t(9, 7);
    t.fill(0);
    tazu_tset(t.arg(), 0, 0, 0);
    t.at(c.x, c.y);
    tazu_rotcopy(I(23), I(17), I(3), I(-1));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const int i = x - c.x, j = y - c.y;
        const bool in = i >= 0 && i < 23 && j >= 0 && j < 17;
        EXPECT_EQ(t.px(x, y), in ? whole.px(5 + i, 6 + j) : 0)
            << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

// Fill and transparent colours against the mapping of a turned copy: inside the clip rectangle
// a pixel copies unless it equals the whole 32-bit transparent value; outside, a fill of 0 or
// more writes its low byte.
TEST_F(Rotate, TransparentAndFill) {
  const std::vector<XY> map = sample(40, 12, 11);
  TestScreen s(64, 64), t(12, 11);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.px(x, y) = static_cast<std::uint8_t>((x + y) % 3);
  select(s, t);
  tazu_rotclip(I(10), I(9), I(6), I(7));
  struct Case {
    int fill, key;
  } cases[] = {{-1, -1}, {-1, 0}, {-1, 256}, {260, -1}, {4, 1}, {0, 258}};
  int inside = 0;
  for (const Case& c : cases) {
    t.fill(0xEE);
    EXPECT_EQ(tazu_rotcopy(I(12), I(11), I(c.fill), I(c.key)), 0);
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 12; ++i) {
        const XY p = map[j * 12 + i];
        const bool in = p.x >= 10 && p.x < 16 && p.y >= 9 && p.y < 16;
        inside += in;
        int want = c.fill >= 0 ? c.fill & 0xFF : 0xEE;
        if (in) {
          const int v = (p.x + p.y) % 3;
          want = v == c.key ? 0xEE : v;
        }
        EXPECT_EQ(t.px(i, j), want) << c.fill << "/" << c.key << " at " << i << "," << j;
      }
  }
  EXPECT_GT(inside, 6 * 10);
  EXPECT_LT(inside, 6 * 120);
}

// A negative clip x takes the whole source screen less its last column and row, whatever
// clip y says; an explicit clip of the whole screen reads them.
TEST_F(Rotate, NegativeClipLeavesLastColumnAndRow) {
  TestScreen s(64, 64), a(10, 10), b(10, 10), c(10, 10);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.px(x, y) = static_cast<std::uint8_t>(x + 1);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_rotset(I(-1), I(-1), I(128), 0);
  tazu_rotpos(I(54), I(54), I(10), I(10));  // upright: column i reads x = 54 + (i + 1) * 281 / 256
  const struct {
    TestScreen* t;
    int cx, cy, cw, ch;
  } runs[] = {{&a, -1, 5, 0, 0}, {&b, -1, 0, 0, 0}, {&c, 0, 0, 64, 64}};
  for (auto& r : runs) {
    r.t->fill(0xEE);
    tazu_tset(r.t->arg(), 0, 0, 0);
    tazu_rotclip(I(r.cx), I(r.cy), I(r.cw), I(r.ch));
    tazu_rotcopy(I(10), I(10), I(0), I(-1));
  }
  EXPECT_EQ(a.mem, b.mem);
  for (int j = 0; j < 2; ++j) {  // the row step moves x by 25 / 256 per row
    EXPECT_EQ(a.px(7, j), 63) << j;
    EXPECT_EQ(a.px(8, j), 0) << j;  // x = 63
    EXPECT_EQ(c.px(8, j), 64) << j;
    EXPECT_EQ(c.px(9, j), 0) << j;  // x = 64 lies off the screen
  }
  EXPECT_EQ(a.px(3, 8), 0);  // y = 63
  EXPECT_EQ(c.px(3, 8), 60);
}

// Before any set-up the clip is empty: only the fill colour is painted.
TEST_F(Rotate, BeforeSetupOnlyFill) {
  EXPECT_EQ(tazu_rotcopy(I(4), I(4), I(1), I(-1)), 0);  // no screens yet
  TestScreen s(8, 8), t(5, 4);
  s.fill_pattern();
  t.fill(0xEE);
  select(s, t);
  tazu_rotcopy(I(5), I(4), I(-1), I(-1));
  for (auto v : t.mem) EXPECT_EQ(v, 0xEE);
  tazu_rotcopy(I(5), I(4), I(7), I(-1));
  for (auto v : t.mem) EXPECT_EQ(v, 7);
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -9}}) {
    t.fill(0xEE);
    EXPECT_EQ(tazu_rotcopy(I(w), I(h), I(7), I(-1)), 0);
    for (auto v : t.mem) EXPECT_EQ(v, 0xEE);
  }
}

// The centre given by tazu_rotset stays for later copies, also with a clip x of 0 or more.
TEST_F(Rotate, CentreSurvivesACopy) {
  TestScreen s(64, 64), a(12, 12), b(12, 12);
  s.fill_pattern();
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_rotset(I(20), I(18), I(50), 0);
  tazu_rotpos(I(12), I(10), I(14), I(12));
  tazu_rotclip(I(3), I(4), I(50), I(50));
  for (TestScreen* t : {&a, &b}) {
    t->fill(0);
    tazu_tset(t->arg(), 0, 0, 0);
    tazu_rotcopy(I(12), I(12), I(1), I(-1));
  }
  EXPECT_EQ(a.mem, b.mem);
  EXPECT_EQ(g_rotation.centreX, 20);
  EXPECT_EQ(g_rotation.centreY, 18);
}

// A clip rectangle reaching past the source screen is limited to it: positions off the
// screen get the fill treatment instead of being read.
TEST_F(Rotate, ClipPastSourceIsLimited) {
  TestScreen s(16, 16), t(12, 12);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s.px(x, y) = static_cast<std::uint8_t>(x + 1);
  select(s, t);
  tazu_rotset(I(-1), I(-1), I(128), 0);
  tazu_rotpos(I(8), I(8), I(11), I(11));  // upright, steps 256: reaches x, y = 9 .. 20
  tazu_rotclip(I(0), I(0), I(100), I(100));
  t.fill(0xEE);
  tazu_rotcopy(I(12), I(12), I(0), I(-1));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.px(i, 0), 9 + i < 16 ? 10 + i : 0) << i;
  for (int j = 0; j < 12; ++j) EXPECT_EQ(t.px(0, j), 8 + j < 16 ? 10 : 0) << j;
}

// Positions are 32-bit values: a source x of 2^24 + 8 scales to the same start as 8.
TEST_F(Rotate, StartWrapsLikeThirtyTwoBits) {
  const std::vector<XY> got = sample(128, 10, 10, -1, -1, (1 << 24) + 8, 8, 10, 10);
  EXPECT_EQ(got, sample(128, 10, 10));
}

// On one screen each pixel is read just before it is written, left to right.
TEST_F(Rotate, OverlapKeepsPixelOrder) {
  TestScreen s(16, 4);
  s.fill_pattern();
  const std::uint8_t one = s.px(1, 0);
  select(s, s);
  tazu_rotset(I(-1), I(-1), I(128), 0);
  tazu_rotpos(I(0), I(0), I(9), I(1));  // steps 256 and 25: pixel i reads (i + 1, 0)
  tazu_rotclip(I(-1), I(0), I(0), I(0));
  s.at(2, 0);
  tazu_rotcopy(I(10), I(1), I(-1), I(-1));
  for (int x = 2; x < 12; ++x) EXPECT_EQ(s.px(x, 0), one) << x;
}

TEST_F(Rotate, HostileParametersStayInsideAndReturnAtOnce) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  select(s, t);
  const int big = 0x7FFFFFF0;
  struct R {
    int rx, ry, rw, rh, clipX, clipY, clipW, clipH, cx, cy, w, h;
  } cases[] = {
      {0, 0, 12, 6, 0, 0, big, big, 0, 0, 8, 5},
      {0, 0, 12, 6, -1, 0, 0, 0, -big, -big, big, big},
      {big, big, big, big, 0, 0, big, big, 0, 0, big, big},
      {-big, -big, big, big, 5, 5, big, big, 3, 2, big, 7},
      {0, 0, 12, 6, big, big, big, big, big, big, big, big},
      {3, 2, -big, -big, 0, 0, 12, 6, -3, -2, 20, big},
      {0, 0, 12, 6, -1, 0, 0, 0, 7, 4, big, big},
      {0, 0, 1 << 30, 1, 0, 0, 12, 6, -big, 0, big, 3},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const R& c : cases)
    for (int angle : {0, 37, 64, 128, 200}) {
      tazu_rotset(I(-1), I(c.ry), I(angle), 0);
      tazu_rotpos(I(c.rx), I(c.ry), I(c.rw), I(c.rh));
      tazu_rotclip(I(c.clipX), I(c.clipY), I(c.clipW), I(c.clipH));
      t.at(c.cx, c.cy);
      tazu_rotcopy(I(c.w), I(c.h), I(3), I(-1));
    }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The columns of a row inside a range, found without division, against counting them, near
// the ends of the 32-bit range too.
TEST(RotateKernel, LineInsideMatchesCounting) {
  std::mt19937 g(3);
  const auto rnd = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(g);
  };
  for (int it = 0; it < 20000; ++it) {
    const int n = static_cast<int>(rnd(1, 300));
    const auto step = static_cast<std::int32_t>(rnd(0, 3) == 0 ? rnd(-3, 3)
                                                : rnd(0, 1)    ? rnd(-600, 600)
                                                               : rnd(INT32_MIN / n, INT32_MAX / n));
    const std::int64_t span = std::int64_t{step} * (n - 1);
    const auto first =
        static_cast<std::int32_t>(rnd(std::max<std::int64_t>(INT32_MIN, INT32_MIN - span),
                                      std::min<std::int64_t>(INT32_MAX, INT32_MAX - span)));
    ASSERT_TRUE(fx::no_wrap(first, n, step));
    std::int64_t lo = rnd(-2000, 2000) * 64, hi = lo + rnd(-10, 3000) * 32;
    if (rnd(0, 4) == 0) lo = first + rnd(-3, 3), hi = first + span + rnd(-3, 3);
    if (rnd(0, 9) == 0) lo = INT32_MIN - rnd(0, 1), hi = std::int64_t{INT32_MAX} + rnd(0, 2);
    std::int64_t a = -1, b = -1;
    for (int k = 0; k < n; ++k) {
      const std::int64_t p = first + std::int64_t{k} * step;
      if (p >= lo && p < hi) {
        if (a < 0) a = k;
        b = k + 1;
      }
    }
    const Range in = fx::Line(step).inside(first, n, lo, hi);
    if (a < 0) {
      ASSERT_TRUE(in.empty()) << first << " " << step << " " << n << " " << lo << " " << hi;
    } else {
      ASSERT_EQ(in.lo, a) << first << " " << step << " " << n << " " << lo << " " << hi;
      ASSERT_EQ(in.hi, b) << first << " " << step << " " << n << " " << lo << " " << hi;
    }
  }
}

// The span kernel against its plain loop, also writing over its own source.
TEST(RotateKernel, SpanMatchesPlainLoop) {
  std::mt19937 g(5);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  for (int it = 0; it < 4000; ++it) {
    copy_kernels_limit(kPathSets[it % 3]);
    const int w = rnd(1, 80), h = rnd(1, 60), n = rnd(0, 70);
    std::vector<std::uint8_t> a(std::size_t(w) * h);
    for (auto& v : a) v = static_cast<std::uint8_t>(rnd(0, 5));
    // A line from one point inside the source to another, n samples.
    const int x0 = rnd(0, w * 256 - 1), y0 = rnd(0, h * 256 - 1);
    const int x1 = rnd(0, w * 256 - 1), y1 = rnd(0, h * 256 - 1);
    const int colX = n > 1 ? (x1 - x0) / (n - 1) : rnd(-500, 500);
    const int colY = n > 1 ? (y1 - y0) / (n - 1) : rnd(-500, 500);
    const int key = std::vector<int>{-1, 0, 3, 256}[rnd(0, 3)];
    std::vector<std::uint8_t> b = a, outA(n + 8, 9), outB = outA;
    const bool self = rnd(0, 1) && n <= static_cast<int>(a.size());
    const std::size_t at = self ? rnd(0, static_cast<int>(a.size()) - n) : 0;
    Surface sa{a.data(), w, h, 0, 0, 1}, sb{b.data(), w, h, 0, 0, 1};
    rot_span_ref(self ? a.data() + at : outA.data(), n, sa, x0, y0, colX, colY, key);
    rot_span(self ? b.data() + at : outB.data(), n, sb, x0, y0, colX, colY, key);
    ASSERT_EQ(a, b) << it;
    ASSERT_EQ(outA, outB) << it;
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// The fast paths gather a block before writing any of it, so they may run only where
// the target cannot be a byte the span reads. Every target start from before the lowest byte
// a span reads to past its highest, on spans in every direction, with and without the key,
// on every kernel path set: the result is the plain loop's, which reads each byte just before
// it writes it.
TEST(RotateKernel, SpanOverItsOwnBytesAtEveryStart) {
  constexpr int kW = 24, kH = 20;
  // Sixteen pixels are one gathered block: a span that reads its highest byte last and
  // starts its target there shows a wrong choice at once; longer ones gather their last
  // block after the first is written.
  struct Line {
    int x, y, colX, colY, n;  // start in 1/256 pixel
  } lines[] = {
      {2 * 256, 5 * 256, 256, 0, 16},
      {3 * 256, 17 * 256, 0, -256, 16},
      {4 * 256 + 7, 9 * 256, 128, -60, 16},
      {2 * 256, 5 * 256, 256, 0, 20},
      {22 * 256 + 9, 5 * 256, -256, 0, 20},
      {300, 2 * 256, 200, 120, 16},
      {23 * 256 - 1, 11 * 256 - 1, -200, -120, 17},
      {7 * 256, 0, 0, 256, 12},
      {7 * 256, 11 * 256 + 255, 0, -256, 8},
      {256, 10 * 256, 181, -181, 9},
      {0, 256, 180, 60, 33},
      {0, 0, 256, 0, 24},
      {23 * 256 + 255, 11 * 256 + 255, -256, 0, 24},
      {5 * 256 + 128, 3 * 256, 223, 126, 15},
  };
  std::vector<std::uint8_t> base(kW * kH);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = few_colours(i);
  const Surface probe{base.data(), kW, kH, 0, 0, 1};
  for (const CopyPaths paths : kPathSets) {
    copy_kernels_limit(paths);
    for (const Line& l : lines) {
      // The bytes the span reads.
      std::ptrdiff_t lo = PTRDIFF_MAX, hi = -1;
      for (int i = 0; i < l.n; ++i) {
        const std::ptrdiff_t at =
            probe.at(fx::advance(l.x, i, l.colX) >> 8, fx::advance(l.y, i, l.colY) >> 8) -
            base.data();
        lo = std::min(lo, at), hi = std::max(hi, at);
      }
      for (std::ptrdiff_t d = std::max<std::ptrdiff_t>(0, lo - l.n - 1);
           d <= std::min<std::ptrdiff_t>(hi + 2, kW * kH - l.n); ++d)
        for (const int key : {-1, 0, 3}) {
          std::vector<std::uint8_t> a = base, b = base;
          const Surface sa{a.data(), kW, kH, 0, 0, 1}, sb{b.data(), kW, kH, 0, 0, 1};
          rot_span_ref(a.data() + d, l.n, sa, l.x, l.y, l.colX, l.colY, key);
          rot_span(b.data() + d, l.n, sb, l.x, l.y, l.colX, l.colY, key);
          ASSERT_EQ(a, b) << "line " << (&l - lines) << " target at " << d << " (reads " << lo
                          << ".." << hi << ") key " << key << " paths " << path_name(paths);
        }
    }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// The same for whole copies: a target whose bytes run from wholly before the source to
// wholly after it, one byte further each time, for a clip of the whole screen and a clip
// inside it, fill or none, key or none, on every kernel path set.
TEST(RotateKernel, CopyOverItsOwnSourceAtEveryStart) {
  constexpr int kW = 24, kH = 12, kS = kW * kH, kTW = 19, kTH = 5;
  std::vector<std::uint8_t> base(3 * kS);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = few_colours(i);
  Rotation p;
  p.centreX = p.centreY = -1;
  p.w = kW;
  p.h = kH;
  for (const CopyPaths paths : kPathSets) {
    copy_kernels_limit(paths);
    for (const int angle : {107, 128, 0, 200})
      for (const bool whole : {true, false}) {
        p.angle = angle;
        p.clipX = whole ? -1 : 3;
        p.clipY = 2, p.clipW = 15, p.clipH = 7;
        for (int to = kS - kTW * kTH - 2; to <= 2 * kS + 2; ++to)
          for (const int fill : {-1, 4})
            for (const int key : {-1, 0}) {
              std::vector<std::uint8_t> a = base, b = base;
              rot_copy_ref(p, {a.data() + kS, kW, kH, 0, 0, 1}, {a.data() + to, kTW, kTH, 0, 0, 1},
                           kTW, kTH, fill, key);
              rot_copy(p, {b.data() + kS, kW, kH, 0, 0, 1}, {b.data() + to, kTW, kTH, 0, 0, 1}, kTW,
                       kTH, fill, key);
              ASSERT_EQ(a, b) << "angle " << angle << (whole ? " whole" : " inner")
                              << " clip, target at " << to - kS << " from the source, fill " << fill
                              << " key " << key << " paths " << path_name(paths);
            }
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// A one-row target whose first byte is the highest source byte inside the clip, which its
// seventh pixel reads after the first has been written there: the row must go in order.
TEST(RotateKernel, CopyStartingOnTheLastByteItReads) {
  constexpr int kW = 24, kH = 12, kS = kW * kH;
  std::vector<std::uint8_t> base(3 * kS);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = few_colours(i);
  base[kS + kS - kW + 20] = 1;  // source (20, 0), which pixel 0 shows
  base[kS + kS - kW + 22] = 2;  // source (22, 0), the clip's highest byte, which pixel 6 shows
  Rotation p;
  p.centreX = p.centreY = -1;
  p.angle = 128;
  p.x = 20;
  p.w = 4;
  p.h = 1;
  p.clipX = -1;  // right edge 23: the highest byte is (22, 0)
  for (const CopyPaths paths : kPathSets) {
    copy_kernels_limit(paths);
    for (int to = kS + kS - kW + 20; to <= kS + kS - kW + 24; ++to)
      for (const int key : {-1, 0}) {
        std::vector<std::uint8_t> a = base, b = base;
        rot_copy_ref(p, {a.data() + kS, kW, kH, 0, 0, 1}, {a.data() + to, 16, 1, 0, 0, 1}, 16, 1,
                     -1, key);
        rot_copy(p, {b.data() + kS, kW, kH, 0, 0, 1}, {b.data() + to, 16, 1, 0, 0, 1}, 16, 1, -1,
                 key);
        ASSERT_EQ(a, b) << "target at " << to - kS << ", key " << key << ", paths "
                        << path_name(paths);
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// Sources wider or higher than 32767 pixels, whose offsets the gathering kernels cannot form.
TEST(RotateKernel, CopyFromAVeryWideOrHighSource) {
  for (const bool wide : {true, false}) {
    const int sw = wide ? 33000 : 3, sh = wide ? 3 : 33000;
    std::vector<std::uint8_t> s(std::size_t(sw) * sh), a(64 * 4, 9), b = a;
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = few_colours(i);
    Rotation p;
    p.centreX = p.centreY = -1;
    p.angle = 120;
    p.x = wide ? 32700 : 0;
    p.y = wide ? 0 : 32700;
    p.w = wide ? 60 : 3;
    p.h = wide ? 3 : 60;
    p.clipX = -1;
    const Surface src{s.data(), sw, sh, 0, 0, 1};
    for (const CopyPaths paths : kPathSets) {
      copy_kernels_limit(paths);
      rot_copy_ref(p, src, {a.data(), 64, 4, 0, 0, 1}, 64, 4, 1, 0);
      rot_copy(p, src, {b.data(), 64, 4, 0, 0, 1}, 64, 4, 1, 0);
      ASSERT_EQ(a, b) << (wide ? "wide" : "high") << " source, paths " << path_name(paths);
    }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// Sprite-sized copies into a separate screen, four rows at a time through a window of source
// rows where the processor has byte permutes: turns in every octant, one to one, enlarged,
// shrunk (a block wider or higher than the window), steps that wrap within a block, the
// window at each edge of the source and of an inner clip, rows not a multiple of four.
TEST(RotateKernel, CopyIntoAnotherScreenMatchesPlainLoop) {
  constexpr int kW = 40, kH = 36;
  std::vector<std::uint8_t> s(kW * kH);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = few_colours(i * 7);
  const Surface src{s.data(), kW, kH, 0, 0, 1};
  struct Case {
    int w, h;    // source rectangle, about its middle
    int ow, oh;  // target area
  };
  const int big = 0x7FFFFFF0;
  constexpr Case kCases[] = {{40, 36, 40, 36}, {40, 36, 20, 18}, {20, 18, 40, 36},
                             {40, 36, 9, 37},  {big, 36, 30, 7}, {40, big, 16, 30}};
  for (const CopyPaths paths : kPathSets) {
    copy_kernels_limit(paths);
    for (const Case& c : kCases)
      for (int angle = 0; angle < 256; angle += 13)
        for (const bool whole : {true, false})
          for (const int fill : {-1, 4})
            for (const int key : {-1, 0}) {
              Rotation p;
              p.centreX = p.centreY = -1;
              p.angle = angle;
              p.w = c.w;
              p.h = c.h;
              p.clipX = whole ? -1 : 2;
              p.clipY = 3, p.clipW = 33, p.clipH = 30;
              std::vector<std::uint8_t> a(std::size_t(c.ow) * c.oh, 9), b = a;
              rot_copy_ref(p, src, {a.data(), c.ow, c.oh, 0, 0, 1}, c.ow, c.oh, fill, key);
              rot_copy(p, src, {b.data(), c.ow, c.oh, 0, 0, 1}, c.ow, c.oh, fill, key);
              ASSERT_EQ(a, b) << c.w << "x" << c.h << " into " << c.ow << "x" << c.oh << ", angle "
                              << angle << (whole ? ", whole" : ", inner") << " clip, fill " << fill
                              << ", key " << key << ", paths " << path_name(paths);
            }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// A quarter turn whose row runs down a high source with a step of almost -2^31 / 1024 from just
// above -2^31: its source y wraps within the row and comes back into the source at its far
// end. The span kernels take positions as straight lines, so that row must go the plain way.
TEST(RotateKernel, CopyWhoseRowWrapsBackIntoTheSource) {
  constexpr int kSW = 2, kSH = 16384, kTW = 1024;
  std::vector<std::uint8_t> s(std::size_t(kSW) * kSH);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = few_colours(i);
  const Surface src{s.data(), kSW, kSH, 0, 0, 1};
  Rotation p;
  p.centreX = p.centreY = -1;
  p.angle = 64;
  p.w = -(1 << 23);  // column steps of y near -2^21, of x near 0
  p.h = 2;
  p.x = (1 << 22) - 1;
  p.clipX = -1;
  for (const int dy : {1, 100, 4000}) {
    p.y = (1 << 22) + 8192 + dy - 1;  // the first column's y just above -2^31
    for (const CopyPaths paths : kPathSets) {
      copy_kernels_limit(paths);
      std::vector<std::uint8_t> a(kTW * 2, 9), b = a;
      rot_copy_ref(p, src, {a.data(), kTW, 2, 0, 0, 1}, kTW, 2, 7, -1);
      rot_copy(p, src, {b.data(), kTW, 2, 0, 0, 1}, kTW, 2, 7, -1);
      ASSERT_EQ(a, b) << "start " << dy << ", paths " << path_name(paths);
      // The case holds what it claims: the row's last pixels show the source again.
      EXPECT_LT(a[2 * kTW - 1], 5) << dy;
    }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// The fast copy against its plain loop over random rotations, source rectangles, clips
// (inside, past or wholly outside the source, or the whole screen), centres, target areas at
// every edge, hostile steps that wrap within a row, and screens that are one or overlap.
TEST(RotateKernel, CopyMatchesPlainLoop) {
  Arena g(9);
  const int big = 0x7FFFFFF0;
  for (int it = 0; it < 5000; ++it) {
    copy_kernels_limit(kPathSets[it % std::size(kPathSets)]);
    Layout a = Layout::random(g.rng, 90, 60);
    Rotation p;
    p.centreX = g.rnd(-3, 100);
    p.centreY = g.rnd(-3, 100);
    p.angle = g.rnd(0, 3) == 0 ? 149 : g.rnd(0, 255);
    p.x = g.rnd(-10, a.sw);
    p.y = g.rnd(-10, a.sh);
    p.w = g.rnd(-5, a.sw + 10);
    p.h = g.rnd(-5, a.sh + 10);
    p.clipX = g.rnd(-2, a.sw);
    p.clipY = g.rnd(-2, a.sh);
    p.clipW = g.rnd(-2, a.sw + 3);
    p.clipH = g.rnd(-2, a.sh + 3);
    int w = g.rnd(-2, a.tw + 30), h = g.rnd(-2, a.th + 30);
    if (g.rnd(0, 9) == 0) p.w = g.rnd(0, 1) ? big : -big;   // column steps that wrap
    if (g.rnd(0, 19) == 0) p.x = g.rnd(0, 1) ? big : -big;  // a start that wraps
    if (g.rnd(0, 19) == 0) w = big;
    const int curX = g.rnd(-40, a.tw), curY = g.rnd(-40, a.th);
    const int fill = std::vector<int>{-1, 0, 7, 260}[g.rnd(0, 3)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[g.rnd(0, 4)];
    Layout b = a;
    rot_copy_ref(p, a.source(), a.target(curX, curY), w, h, fill, key);
    rot_copy(p, b.source(), b.target(curX, curY), w, h, fill, key);
    ASSERT_TRUE(a == b) << "it " << it << " layout " << a.kind;
  }
  copy_kernels_limit(CopyPaths::kAll);
}

}  // namespace
