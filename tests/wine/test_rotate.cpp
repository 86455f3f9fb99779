/*
 * Checks the DLL's rotated copy in three ways: exact pixels for small worked cases, guard areas
 * and a time limit for extreme numbers, and whole screens against model::rotcopy. A copy draws on
 * state left by earlier calls: the source from tazu_fset, the target from tazu_tset, the angle
 * from tazu_rotset, the rectangle from tazu_rotpos and the clip from tazu_rotclip. All of these
 * must therefore come before tazu_rotcopy. The looped cases rely on source and target staying set,
 * while Screen::at moves the output between copies.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "host.h"
#include "support/models.h"

using host::call;
using host::call_decorated;
using host::Screen;

namespace {
std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }

// The 64 x 64 example: rectangle (8, 8, 10, 10) about its middle, whole-screen clip, 10 x 10
// at (0, 0). Pixels name their column (pass 0) or row (pass 1).
void draw(Screen& t, int angle, int pass) {
  Screen s(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.px(x, y) = static_cast<std::uint8_t>(pass ? y : x);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  // 255 is no column or row number of a 64 x 64 source, so a pixel the copy misses fails the
  // comparisons in the caller.
  t.fill(255);
  CHECK_EQ(call("tazu_rotset", u(-1), u(-1), u(angle)), 0);
  CHECK_EQ(call_decorated("tazu_rotpos", 8, 8, 10, 10), 0);
  CHECK_EQ(call("tazu_rotclip", u(-1), 0, 0, 0), 0);
  CHECK_EQ(call_decorated("tazu_rotcopy", 10, 10, u(-1), u(-1)), 0);
  CHECK(s.guards_intact());
}
}  // namespace

WTEST(rotate, quarter_turns_of_the_example) {
  // Upright: steps 281 and 25; every pixel follows.
  Screen tx(10, 10), ty(10, 10);
  draw(tx, 128, 0);
  draw(ty, 128, 1);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      // Positions count in 1/256 pixel, and i + 1 means one step is taken before a row's first
      // pixel is read. At (9, 9) x is 2048 + 225 + 2810 = 5083, and 5083 >> 8 is 19; y is 2048 +
      // 2529 + 250 = 4827, which gives 18.
      CHECK_EQ(tx.px(i, j), (8 * 256 + j * 25 + (i + 1) * 281) >> 8);
      CHECK_EQ(ty.px(i, j), (8 * 256 + j * 281 + (i + 1) * 25) >> 8);
    }
  CHECK_EQ(tx.px(9, 9), 19);
  CHECK_EQ(ty.px(9, 9), 18);
  const struct {
    // i is a column of target row 0. A full turn is 256, so angles 0 and 256 must give the same
    // corner.
    int angle, i, x, y;
  } corners[] = {{0, 0, 17, 18},  {64, 0, 18, 9}, {64, 9, 18, 18},
                 {192, 0, 8, 17}, {192, 9, 8, 9}, {256, 0, 17, 18}};
  for (const auto& c : corners) {
    draw(tx, c.angle, 0);
    draw(ty, c.angle, 1);
    CHECK_EQ(tx.px(c.i, 0), c.x);
    CHECK_EQ(ty.px(c.i, 0), c.y);
  }
  CHECK(tx.guards_intact());
  CHECK(ty.guards_intact());
}

WTEST(rotate, fill_transparent_and_clipped_target) {
  Screen s(16, 16), t(6, 5);
  // All rows are alike, so the source column alone decides the expected value.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s.px(x, y) = static_cast<std::uint8_t>(x % 2 ? x : 0);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  call("tazu_rotset", u(-1), u(-1), 128);
  call("tazu_rotpos", 2, 2, 7, 7);  // upright, steps 256 and 32
  call("tazu_rotclip", 0, 0, 6, 16);
  t.fill(0xEE);
  t.at(-2, -1);
  CHECK_EQ(call("tazu_rotcopy", 8, 8, 260, 0), 0);
  // Target (x, y) is area pixel (x + 2, y + 1): source x = 2 + x + 3, y = 2 + y + 1 (+ 0).
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int sx = x + 5;
      // At x = 0 the source column is 5, inside the 6-column clip, and is copied. From x = 1 on it
      // is 6 or more, so the low byte of the fill is expected: 260 - 256 = 4.
      const int want = sx >= 6 ? 4 : (sx % 2 ? sx : 0xEE);
      CHECK_EQ(t.px(x, y), want);
    }
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

WTEST(rotate, hostile_parameters_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  const int big = 0x7FFFFFF0;
  // Each row holds the rectangle (0-3), the clip (4-7), the output position (8, 9) and the output
  // size (10, 11). big is 15 below the largest int, so adding 16 to it already overflows.
  const int cases[][12] = {{0, 0, 12, 6, 0, 0, big, big, 0, 0, 8, 5},
                           {0, 0, 12, 6, -1, 0, 0, 0, -big, -big, big, big},
                           {big, big, big, big, 0, 0, big, big, 0, 0, big, big},
                           {-big, -big, big, big, 5, 5, big, big, 3, 2, big, 7},
                           {3, 2, -big, -big, 0, 0, 12, 6, -3, -2, 20, big},
                           {0, 0, 12, 6, -1, 0, 0, 0, 7, 4, big, big}};
  const DWORD start = GetTickCount();
  for (auto& c : cases)
    for (int angle : {0, 37, 64, 200}) {
      call("tazu_rotset", u(-1), u(-1), u(angle));
      call("tazu_rotpos", u(c[0]), u(c[1]), u(c[2]), u(c[3]));
      call("tazu_rotclip", u(c[4]), u(c[5]), u(c[6]), u(c[7]));
      t.at(c[8], c[9]);
      call("tazu_rotcopy", u(c[10]), u(c[11]), 3, u(-1));
    }
  // A copy that walked the requested area instead of the visible part would overrun this limit.
  // The unsigned difference stays right when the tick count wraps.
  CHECK(GetTickCount() - start < 2000);
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

// The DLL's rotated copy against its model on random screens and rotations, 29.5 degrees
// among them, clips inside the source, areas at every edge, keyed and filled, and on one
// screen with the output over its source.
WTEST(rotate, rotcopy_matches_plain_loop) {
  std::mt19937 g(23);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  for (int it = 0; it < 300; ++it) {
    const bool same = rnd(0, 2) == 0;
    Screen s(rnd(1, 160), rnd(1, 100)), other(rnd(1, 160), rnd(1, 100));
    Screen& t = same ? s : other;
    for (std::size_t i = 0; i < s.size(); ++i) s.pixels()[i] = static_cast<std::uint8_t>(rnd(0, 9));
    // 100 lies outside the source's 0 to 9 and differs from the fill 7, so untouched target pixels
    // stand out.
    for (std::size_t i = 0; i < other.size(); ++i) other.pixels()[i] = 100;
    const int sw = s.width(), sh = s.height(), tw = t.width(), th = t.height();
    // Upright is 128 and a full turn 256, so 149 is 21 * 360 / 256 = 29.5 degrees past upright.
    // Two cases in three use it.
    const int angle = rnd(0, 2) ? 149 : rnd(0, 255);
    const int rx = rnd(-4, sw), ry = rnd(-4, sh), rw = rnd(1, sw + 4), rh = rnd(1, sh + 4);
    const int kx = rnd(-1, sw - 1), ky = rnd(0, sh - 1);
    const int kw = rnd(0, sw - std::max(kx, 0)), kh = rnd(0, sh - ky);
    const int w = rnd(1, tw + 20), h = rnd(1, th + 20);
    const int cx = rnd(-w / 2, tw), cy = rnd(-h / 2, th);
    const int fill = rnd(0, 1) ? -1 : 7, key = rnd(0, 1) ? -1 : 3;
    std::vector<std::uint8_t> want(t.pixels(), t.pixels() + t.size());
    bool bad = false;
    model::View mt{want.data(), tw, th, 1, cx, cy, &bad};
    // With one screen for both, the model must read and write the same buffer too, since pixels
    // already written may be read again as source.
    model::View ms{same ? want.data() : s.pixels(), sw, sh, 1, 0, 0, &bad};
    model::rotcopy(ms, mt, model::Rotate{-1, -1, angle, {rx, ry, rw, rh}, {kx, ky, kw, kh}}, w, h,
                   fill, key);
    CHECK(!bad);
    call("tazu_fset", s.arg());
    call("tazu_tset", t.arg());
    call("tazu_rotset", u(-1), u(-1), u(angle));
    call("tazu_rotpos", u(rx), u(ry), u(rw), u(rh));
    call("tazu_rotclip", u(kx), u(ky), u(kw), u(kh));
    t.at(cx, cy);
    call("tazu_rotcopy", u(w), u(h), u(fill), u(key));
    // This compares the whole target, so a stray write outside the output area fails as well.
    CHECK(std::equal(want.begin(), want.end(), t.pixels()));
    CHECK(s.guards_intact());
    CHECK(t.guards_intact());
  }
}
