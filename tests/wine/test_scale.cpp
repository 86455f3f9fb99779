/*
 * Checks the DLL's scaled copies, tazu_zoomcopy and tazu_polycopy, against worked pixels, extreme
 * numbers and a plain model. Both read the source rectangle left by tazu_copyset and the screens
 * named by tazu_fset and tazu_tset, so those calls come first. Source columns advance in 1/256
 * pixel steps of source width * 256 / output width, rounded down. The random test prepares the
 * expected screen before the DLL runs, because source and target may be the same pixels.
 */
#include <random>
#include <vector>

#include "host.h"
#include "support/models.h"

using host::call;
using host::call_decorated;
using host::Screen;

namespace {
std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }
}  // namespace

WTEST(scale, zoomcopy_steps_fill_and_clip) {
  Screen s(20, 2), t(8, 3);
  // Values start at 1, so a 0 in the target can only be a pixel that was not written.
  for (int x = 0; x < 20; ++x) s.px(x, 0) = s.px(x, 1) = static_cast<std::uint8_t>(x + 1);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  // w = 10 to W = 3: dx 853, columns x, x + 3, x + 6.
  call("tazu_copyset", 4, 0, 10, 1);
  t.at(1, 0);
  CHECK_EQ(call_decorated("tazu_zoomcopy", 3, 1, u(-1), u(-1)), 0);
  // 10 * 256 / 3 is 853, so the positions 1024, 1877 and 2730 shift down to columns 4, 7 and 10,
  // which hold 5, 8 and 11. The zeros on either side show that the output is exactly three pixels
  // wide.
  CHECK_EQ(t.px(0, 0), 0);
  CHECK_EQ(t.px(1, 0), 5);
  CHECK_EQ(t.px(2, 0), 8);
  CHECK_EQ(t.px(3, 0), 11);
  CHECK_EQ(t.px(4, 0), 0);
  // One to one, past the source's right edge and the target's left edge: fill 263 is 7.
  call("tazu_copyset", 14, 0, 10, 2);
  t.at(-2, 1);
  CHECK_EQ(call("tazu_zoomcopy", 10, 2, 263, u(-1)), 0);
  for (int x = 0; x < 8; ++x) {
    // The output starts at -2, so target column 0 is its third pixel: 14 + 2 = 16. Columns 0 to 3
    // read 16 to 19, and from column 4 on the source has ended.
    const int sx = 16 + x;
    CHECK_EQ(t.px(x, 1), sx < 20 ? sx + 1 : 7);
    CHECK_EQ(t.px(x, 2), sx < 20 ? sx + 1 : 7);
  }
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

WTEST(scale, polycopy_span_rows) {
  Screen s(160, 12), t(100, 10);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  call("tazu_copyset", 40, 1, 60, 10);
  CHECK_EQ(call("tazu_polycopy", 100, 10, 50, 5), 0);
  // Row j spans 50 + 5 * j / 2 pixels, rounded down: 50 at the top, 72 in the last row.
  const int spans[] = {50, 52, 55, 57, 60, 62, 65, 67, 70, 72};
  for (int j = 0; j < 10; ++j) {
    const int dx = 60 * 256 / spans[j];
    // The span is centred, and the pixels beside it go on past the rectangle at the same step. In
    // row 0 dx is 307 and the start is 10240 - 25 * 307 = 2565, column 10; pixel 25 then lands on
    // column 40, the rectangle's left edge.
    int sxf = 40 * 256 - ((100 - spans[j]) / 2) * dx;
    for (int i = 0; i < 100; ++i, sxf += dx) {
      const int sx = sxf >> 8;
      CHECK_EQ(t.px(i, j), sx >= 0 && sx < 160 ? s.px(sx, 1 + j) : 5);
    }
  }
  CHECK(t.guards_intact());
}

WTEST(scale, out_of_buffer_outputs_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  const int big = 0x7FFFFFF0;
  // Each row holds the source rectangle (0-3), the output position (4, 5), the output size (6, 7)
  // and the third argument of tazu_polycopy (8).
  const int cases[][9] = {
      {-5, -5, 30, 30, -3, -3, 40, 40, 10},  {big, big, big, big, 0, 0, big, big, big},
      {0, 0, 12, 6, big, -big, big, big, 1}, {0, 0, 12, 6, 6, 4, 7, 3, 48},
      {0, 0, -big, -big, 7, 4, big, big, 2}, {0, 0, 12, 6, 0, 4, big, big, 5},
      {0, 0, 12, 6, -4, 1, 40, 9, 0}};
  const DWORD start = GetTickCount();
  for (auto& c : cases) {
    t.at(c[4], c[5]);
    call("tazu_copyset", u(c[0]), u(c[1]), u(c[2]), u(c[3]));
    call("tazu_zoomcopy", u(c[6]), u(c[7]), 3, u(-1));
    call("tazu_polycopy", u(c[6]), u(c[7]), u(c[8]), 3);
  }
  CHECK(GetTickCount() - start < 2000);
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

// The DLL's zoomed copy against its model on random screens, with exact 2x scales both
// ways and one to one among them, clipped at every edge, keyed and filled, and on one screen
// with the output beside its source.
WTEST(scale, zoomcopy_matches_plain_loop) {
  // The seed is fixed, but the distribution and the order in which constructor arguments are
  // evaluated belong to the toolchain, so another one may draw other cases.
  std::mt19937 g(21);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  for (int it = 0; it < 300; ++it) {
    const bool same = rnd(0, 2) == 0;
    Screen s(rnd(1, 200), rnd(1, 40)), other(rnd(1, 220), rnd(1, 50));
    Screen& t = same ? s : other;
    for (std::size_t i = 0; i < s.size(); ++i) s.pixels()[i] = static_cast<std::uint8_t>(rnd(0, 9));
    for (std::size_t i = 0; i < other.size(); ++i) other.pixels()[i] = 100;
    const int sw = s.width(), sh = s.height();
    int x = rnd(-4, sw), y = rnd(-4, sh), w = rnd(1, sw + 4), h = rnd(1, sh + 4);
    int W = rnd(1, t.width() + 20), H = rnd(1, t.height() + 10);
    const int mode = rnd(0, 3);
    // Modes 0, 1 and 2 force steps of 128, 512 and 256; mode 3 keeps the sizes as drawn. The
    // doubled sizes may exceed either screen.
    if (mode == 0) W = 2 * w, H = 2 * h;
    if (mode == 1) w = 2 * W, h = 2 * H;
    if (mode == 2) W = w, H = h;
    // On one screen the output starts within 3 columns and 2 rows of the source corner, so the two
    // usually overlap and the order of reads and writes shows.
    const int cx = same ? x + rnd(-3, 3) : rnd(-W / 2, t.width()),
              cy = same ? y + rnd(-2, 2) : rnd(-H / 2, t.height());
    const int fill = rnd(0, 1) ? -1 : 7, key = rnd(0, 1) ? -1 : 3;
    // The model, on a copy of the target (which is the source when they are one).
    std::vector<std::uint8_t> want(t.pixels(), t.pixels() + t.size());
    bool bad = false;
    model::View mt{want.data(), t.width(), t.height(), 1, cx, cy, &bad};
    model::View ms{same ? want.data() : s.pixels(), sw, sh, 1, 0, 0, &bad};
    model::zoomcopy(ms, mt, model::Box{x, y, w, h}, W, H, fill, key);
    CHECK(!bad);
    call("tazu_fset", s.arg());
    call("tazu_tset", t.arg());
    call("tazu_copyset", u(x), u(y), u(w), u(h));
    t.at(cx, cy);
    call("tazu_zoomcopy", u(W), u(H), u(fill), u(key));
    CHECK(std::equal(want.begin(), want.end(), t.pixels()));
    CHECK(s.guards_intact());
    CHECK(t.guards_intact());
  }
}
