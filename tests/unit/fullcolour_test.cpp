#include "effects/fullcolour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/arena.h"
#include "support/screens.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Fade : public ::testing::Test {
 protected:
  void SetUp() override { g_fade_window = {}; }
};

struct Px {
  int b, g, r;
};
void set(TestScreen& s, int x, int y, Px p) {
  s.px(x, y, 0) = static_cast<std::uint8_t>(p.b);
  s.px(x, y, 1) = static_cast<std::uint8_t>(p.g);
  s.px(x, y, 2) = static_cast<std::uint8_t>(p.r);
}
Px get(TestScreen& s, int x, int y) { return Px{s.px(x, y, 0), s.px(x, y, 1), s.px(x, y, 2)}; }
bool operator==(Px a, Px b) { return a.b == b.b && a.g == b.g && a.r == b.r; }
std::ostream& operator<<(std::ostream& o, Px p) {
  return o << "(b" << p.b << " g" << p.g << " r" << p.r << ")";
}

// Which pixels a gfini window covers: brighten by one and look.
TEST_F(Fade, WindowPlacement) {
  struct Case {
    int cx, cy, w, h;
    int x0, y0, x1, y1;  // covered: x0 <= x < x1, y0 <= y < y1
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 160, 80},  // 0 takes the whole screen
      {20, 10, 100, 50, 20, 10, 120, 60},
      {5, 70, 3, 0, 5, 70, 8, 80},  // h = 0: the screen's height, clipped by the buffer
      {0, 0, -3, 5, 0, 0, 0, 0},    // negative sizes: nothing
  };
  for (const Case& c : cases) {
    TestScreen s(160, 80, 3);
    s.fill(7);
    s.at(c.cx, c.cy);
    EXPECT_EQ(tazu_gfini(s.arg(), I(c.w), I(c.h), I(99)), 0);
    s.at(1, 1);  // moving the position later does not move the window
    EXPECT_EQ(tazu_gfinc(I(1), I(1), I(1), 0), 0);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 160; ++x) {
        const int want = (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) ? 8 : 7;
        ASSERT_EQ(get(s, x, y), (Px{want, want, want}))
            << c.cx << "," << c.cy << " at " << x << "," << y;
      }
  }
}

// A window of full width that starts right of the edge runs on into the row above in
// memory, as the unclipped loop does; the part past the buffer's end is left out.
TEST_F(Fade, WindowWrapsByAddress) {
  TestScreen s(4, 3, 3);
  s.fill(0);
  s.at(2, 0);
  tazu_gfini(s.arg(), 0, 0, 0);  // 4 x 3 from (2, 0)
  tazu_gfinc(I(5), I(5), I(5), 0);
  const int want[3][4] = {{5, 5, 5, 5}, {5, 5, 5, 5}, {0, 0, 5, 5}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(get(s, x, y), (Px{want[y][x], want[y][x], want[y][x]}));
}

TEST_F(Fade, BlendTable) {
  struct Case {
    int level;
    Px window, picture, result;
  } cases[] = {
      {100, {10, 20, 30}, {200, 100, 1}, {200, 100, 1}},
      {0, {10, 20, 30}, {200, 100, 1}, {10, 20, 30}},
      {-5, {10, 20, 30}, {200, 100, 1}, {10, 20, 30}},
      {50, {200, 100, 0}, {0, 0, 1}, {100, 50, 0}},
      {99, {255, 0, 100}, {0, 255, 100}, {2, 252, 99}},  // weights 3 and 253
      {101, {9, 9, 9}, {1, 2, 3}, {1, 2, 3}},            // clamped to 256
      {0x7FFFFFFF, {9, 9, 9}, {1, 2, 3}, {1, 2, 3}},
      {100, {10, 20, 30}, {0, 0, 0}, {10, 20, 30}},             // black shows the window through
      {50, {255, 255, 255}, {255, 255, 255}, {254, 254, 254}},  // floors of each part
  };
  for (const Case& c : cases) {
    TestScreen w(3, 2, 3), p(5, 4, 3);
    w.fill(0);
    p.fill(0);
    set(w, 1, 1, c.window);
    set(p, 3, 2, c.picture);
    w.at(1, 1);
    p.at(3, 2);
    tazu_gfini(w.arg(), I(1), I(1), 0);
    EXPECT_EQ(tazu_gfcopy(p.arg(), I(c.level), I(5), I(5)), 0);
    EXPECT_EQ(get(w, 1, 1), c.result) << "level " << c.level;
  }
}

// The picture area steps by the picture screen's own rows and starts at its position.
TEST_F(Fade, BlendAreaOnPictureScreen) {
  TestScreen w(6, 4, 3), p(9, 7, 3);
  w.fill(0);
  p.fill_pattern();
  w.at(1, 1);
  tazu_gfini(w.arg(), I(4), I(2), 0);
  p.at(2, 3);
  tazu_gfcopy(p.arg(), I(100), 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(get(w, x, y), in ? get(p, x + 1, y + 2) : (Px{0, 0, 0})) << x << "," << y;
    }
}

// Arguments come red, green, blue; each byte stops at 0 or 255.
TEST_F(Fade, DarkenBrighten) {
  struct Case {
    bool inc;
    int r, g, b;
    Px before, after;
  } cases[] = {
      {false, 10, 20, 30, {25, 25, 25}, {0, 5, 15}},
      {true, 300, 0, 0, {0, 0, 250}, {0, 0, 255}},
      {true, 1, 2, 3, {10, 10, 10}, {13, 12, 11}},
      {false, -1, 0x100, 0x101, {200, 200, 200}, {199, 200, 0}},  // low bytes 255, 0, 1
  };
  for (const Case& c : cases) {
    TestScreen s(2, 2, 3);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) set(s, x, y, c.before);
    tazu_gfini(s.arg(), 0, 0, 0);
    EXPECT_EQ((c.inc ? tazu_gfinc : tazu_gfdec)(I(c.r), I(c.g), I(c.b), 0), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(get(s, x, y), c.after) << c.r << "," << c.g;
  }
}

TEST_F(Fade, EmptyWindowAndNullScreens) {
  TestScreen s(4, 4, 3);
  s.fill(50);
  // Before any gfini, and after one with no screen, there is no window.
  EXPECT_EQ(tazu_gfdec(I(9), I(9), I(9), 0), 0);
  EXPECT_EQ(tazu_gfcopy(s.arg(), I(100), 0, 0), 0);
  EXPECT_EQ(tazu_gfini(0, I(4), I(4), 0), 0);
  EXPECT_EQ(tazu_gfinc(I(9), I(9), I(9), 0), 0);
  tazu_gfini(s.arg(), 0, 0, 0);
  EXPECT_EQ(tazu_gfcopy(0, I(100), 0, 0), 0);
  for (auto b : s.mem) EXPECT_EQ(b, 50);
  // A record whose 24-bit buffer would be 2^31 bytes or more has none, whatever its position
  // (its size and the window's offset once overflowed 64 bits).
  HostScreen huge{};
  huge.width = INT32_MAX - 1;
  huge.height = INT32_MAX - 1;
  huge.pixels = s.mem.data();
  huge.curX = INT32_MIN;
  huge.curY = INT32_MIN;
  EXPECT_EQ(tazu_gfini(A(&huge), 0, 0, 0), 0);
  EXPECT_EQ(g_fade_window.bufferSize, 0);
  EXPECT_EQ(tazu_gfinc(I(9), I(9), I(9), 0), 0);
  for (auto b : s.mem) EXPECT_EQ(b, 50);
}

// The window keeps the buffer it was set on: the record changing afterwards (a bigger size)
// does not let later calls reach past that buffer.
TEST_F(Fade, WindowKeepsItsBuffer) {
  TestScreen s(4, 4, 3), p(4, 4, 3);
  s.fill(10);
  p.fill(200);
  tazu_gfini(s.arg(), 0, 0, 0);
  s.rec.width = 4000;
  s.rec.height = 4000;
  s.rec.curX = 3;
  tazu_gfinc(I(1), I(1), I(1), 0);
  tazu_gfcopy(p.arg(), I(100), 0, 0);
  for (auto b : s.mem) EXPECT_EQ(b, 200);
}

// Windows and picture areas far outside or larger than the buffers touch nothing outside
// them (the sanitizers watch the exact-size buffers) and return at once.
TEST_F(Fade, HostileWindowsStayInsideBuffers) {
  TestScreen s(12, 6, 3), p(8, 5, 3);
  p.fill_pattern();
  const int big = 0x7FFFFFF0;
  struct R {
    int cx, cy, w, h, px, py;
  } cases[] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, 0, 0},    {-big, 2, big, 4, 2, 2},
               {0, 0, big, 3, 0, 0},     {0, 0, 12, 6, big, -big},      {3, -big, 4, big, 1, 1},
               {0, 5, 48, 1, 0, 4},      {-12, 6, 36, 3, -8, 5},        {11, 0, 0, 0, 7, 4},
               {0, 0, big, big, 0, 0},   {-big, -big, -big, -big, 1, 1}};
  const auto t0 = std::chrono::steady_clock::now();
  for (const R& c : cases) {
    s.at(c.cx, c.cy);
    p.at(c.px, c.py);
    tazu_gfini(s.arg(), I(c.w), I(c.h), 0);
    tazu_gfcopy(p.arg(), I(50), 0, 0);
    tazu_gfdec(I(1), I(2), I(3), 0);
    tazu_gfinc(I(1), I(2), I(3), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

  // A window row longer than the whole buffer is left alone, and so is a picture area whose
  // rows are longer than the picture's buffer.
  s.fill(9);
  s.at(0, 0);
  p.at(0, 0);
  tazu_gfini(s.arg(), I(41), I(1), 0);  // 123 bytes; the buffer holds 216
  tazu_gfcopy(p.arg(), I(100), 0, 0);   // the picture holds 120
  for (auto b : s.mem) EXPECT_EQ(b, 9);
  tazu_gfini(s.arg(), I(73), I(1), 0);
  tazu_gfinc(I(1), I(1), I(1), 0);
  for (auto b : s.mem) EXPECT_EQ(b, 9);
}

}  // namespace

namespace {

// The row kernels against their plain loops: window and picture overlapping every way, black
// pixels alone and in runs, every weight's edge.
TEST(FullColourKernels, RowsMatchPlainLoops) {
  Arena g(41);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(3, 900);
    std::vector<std::uint8_t> a = g.bytes(size, g.rnd(0, 1) == 0 ? 2 : 6);
    for (int runs = g.rnd(0, 3); runs > 0; --runs) {  // black runs, some longer than a block
      const int at = g.rnd(0, size - 1), len = g.rnd(1, 120);
      for (int i = at; i < std::min(size, at + len); ++i) a[static_cast<size_t>(i)] = 0;
    }
    std::vector<std::uint8_t> b = a;
    const int n = g.rnd(0, size / 3);
    const int po = g.start(size, 3 * n, 0), qo = g.start(size, 3 * n, po);
    const int which = g.rnd(0, 2);
    if (which == 0) {
      const auto in =
          static_cast<std::uint32_t>(std::vector<int>{1, 2, 127, 128, 255, 256}[g.rnd(0, 5)]);
      blend_row(a.data() + qo, a.data() + po, n, in);
      blend_row_ref(b.data() + qo, b.data() + po, n, in);
    } else {
      const Amounts d = amounts(static_cast<std::uint8_t>(g.rnd(0, 255)),
                                static_cast<std::uint8_t>(g.rnd(0, 255)),
                                static_cast<std::uint8_t>(g.rnd(0, 255)));
      (which == 1 ? darken_row : brighten_row)(a.data() + qo, n, d);
      (which == 1 ? darken_row_ref : brighten_row_ref)(b.data() + qo, n, d);
    }
    ASSERT_EQ(a, b) << "it " << it << " call " << which << " n " << n << " po " << po << " qo "
                    << qo;
  }
}

// The window row beginning on, just before or just after the picture row's last pixels, or
// ending on its first: where the blend must keep the plain loop's order.
TEST(FullColourKernels, BlendAtTheEdgesOfAnOverlap) {
  for (std::ptrdiff_t n : {16, 17, 32, 48})
    for (std::ptrdiff_t d = 3 * n - 7; d <= 3 * n + 1; ++d)
      for (std::ptrdiff_t gap : {d, -d}) {
        std::vector<std::uint8_t> a(static_cast<std::size_t>(6 * n + 8));
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(1 + i % 7);
        std::vector<std::uint8_t> b = a;
        const std::ptrdiff_t po = gap < 0 ? -gap : 0, qo = po + gap;
        blend_row(a.data() + qo, a.data() + po, n, 256);
        blend_row_ref(b.data() + qo, b.data() + po, n, 256);
        ASSERT_EQ(a, b) << "n " << n << " gap " << gap;
      }
}

}  // namespace

namespace {

// The three calls against plain loops by address, on windows wide enough for the row kernels:
// inside, past an edge, on the picture's own screen, and rows that lie back to back.
TEST_F(Fade, WideWindowsMatchPlainLoops) {
  Arena g(42);
  for (int it = 0; it < 600; ++it) {
    const int ww = g.rnd(1, 120), wh = g.rnd(1, 16), pw = g.rnd(1, 120), ph = g.rnd(1, 16);
    const bool same = g.rnd(0, 2) == 0;
    TestScreen w(ww, wh, 3), p(same ? 1 : pw, same ? 1 : ph, 3);
    for (auto& b : w.mem) b = static_cast<std::uint8_t>(g.rnd(0, 255));
    for (auto& b : p.mem) b = static_cast<std::uint8_t>(g.rnd(0, 3) == 0 ? 0 : g.rnd(0, 255));
    TestScreen& P = same ? w : p;
    w.at(g.rnd(0, 1) == 0 ? 0 : g.rnd(-10, ww), g.rnd(-2, wh));
    const int fw0 = g.rnd(0, 1) == 0 ? 0 : g.rnd(-2, ww + 10), fh0 = g.rnd(-2, wh + 2);
    const int cx = w.rec.curX, cy = w.rec.curY;
    tazu_gfini(w.arg(), I(fw0), I(fh0), 0);
    P.at(g.rnd(-10, P.width()), g.rnd(-2, P.height()));
    if (same && g.rnd(0, 1) == 0) P.at(cx + g.rnd(-3, 3), cy + g.rnd(-1, 1));
    const int fw = fw0 == 0 ? ww : fw0, fh = fh0 == 0 ? wh : fh0;
    const int which = g.rnd(0, 2);
    const int level = g.rnd(-10, 110);
    const int rgb[3] = {g.rnd(0, 300), g.rnd(0, 300), g.rnd(0, 300)};
    std::vector<std::uint8_t> wm = w.mem, pm = P.mem;
    std::vector<std::uint8_t>& pic = same ? wm : pm;
    const auto ws = static_cast<std::int64_t>(wm.size()),
               ps = static_cast<std::int64_t>(pic.size());
    const std::int64_t start = w.offset(cx, cy);
    const int wp = std::clamp(level * 256 / 100, 0, 256);
    const bool fits = 3 * std::int64_t{fw} <= ws && (which != 0 || 3 * std::int64_t{fw} <= ps);
    if (fits && !(which == 0 && wp == 0))
      for (int r = 0; r < fh; ++r)
        for (int c = 0; c < fw; ++c) {
          const std::int64_t q = start - std::int64_t{r} * ww * 3 + 3 * c;
          if (q < 0 || q + 3 > ws) continue;
          if (which == 0) {
            const std::int64_t o = P.offset(P.rec.curX + c, P.rec.curY + r);
            if (o < 0 || o + 3 > ps) continue;
            std::uint8_t v[3];
            for (int k = 0; k < 3; ++k) v[k] = pic[static_cast<size_t>(o + k)];
            if ((v[0] | v[1] | v[2]) == 0) continue;
            for (int k = 0; k < 3; ++k) {
              std::uint8_t& b = wm[static_cast<size_t>(q + k)];
              b = static_cast<std::uint8_t>(b * (256 - wp) / 256 + v[k] * wp / 256);
            }
          } else {
            for (int k = 0; k < 3; ++k) {
              std::uint8_t& b = wm[static_cast<size_t>(q + k)];
              const int d = rgb[2 - k] & 255;
              b = static_cast<std::uint8_t>(which == 1 ? std::max(0, b - d) : std::min(255, b + d));
            }
          }
        }
    if (which == 0)
      tazu_gfcopy(P.arg(), I(level), 0, 0);
    else
      (which == 1 ? tazu_gfdec : tazu_gfinc)(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
    ASSERT_EQ(w.mem, wm) << "it " << it << " call " << which;
  }
}

}  // namespace
