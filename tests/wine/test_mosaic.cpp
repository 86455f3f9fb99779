/*
 * Checks the DLL's mosaic, wrap-around and tiling copies from the fset screen to the tset screen.
 * Expected pixels are computed from source coordinates, and a last test feeds extreme areas and
 * looks only at the guards.
 */
#include "host.h"

using host::call;
using host::call_decorated;
using host::Screen;

WTEST(mosaic, mosaic_cells_on_host_records) {
  Screen s(16, 8), t(16, 8);
  s.fill_pattern();
  t.fill(0xEE);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  CHECK_EQ(call("tazu_mozcopy", 10, 7, 4, 0xFFFFFFFF), 0);
  // Column and row of each pixel's sample: cells 4 wide, then 2; 4 high, then 3.
  const int sx[10] = {2, 2, 2, 2, 6, 6, 6, 6, 9, 9};
  // A sample lies at the cell's start plus half its own size, rounded down: the short last cells
  // give 8 + 2 / 2 = 9 and 4 + 3 / 2 = 5.
  const int sy[7] = {2, 2, 2, 2, 5, 5, 5};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      CHECK_EQ(t.px(x, y), (x < 10 && y < 7) ? s.px(sx[x], sy[y]) : 0xEE);
  CHECK(t.guards_intact());
}

WTEST(mosaic, fill_and_tile_on_host_records) {
  // fillcopy is given no size and fills a 640 x 480 window, so both screens have exactly that
  // size.
  Screen s(640, 480), t(640, 480);
  s.fill_pattern();
  t.fill(0xEE);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  // Split at dx = 100: window columns 100..639 from source 0..539, 0..99 from 540..639.
  CHECK_EQ(call_decorated("tazu_fillcopy", 100, 0, 0, 0), 0);
  bool ok = true;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ok &= t.px(x, y) == s.px((x + 540) % 640, y);
  CHECK(ok);

  t.fill(0);
  t.at(8, 4);
  // This rectangle is the tile that tilecopy repeats, so it has to be set first.
  CHECK_EQ(call("tazu_copyset", 16, 8, 16, 16), 0);
  CHECK_EQ(call("tazu_tilecopy", 32, 32, 0xFFFFFFFC, 20), 0);  // ox -4 acts as 4
  ok = true;
  // Offset 20 wraps to 4 in the 16-pixel tile, so target (8, 4) shows source (20, 12), and twelve
  // columns on the tile starts again at source column 16.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ok &= t.px(8 + x, 4 + y) == s.px(16 + (x + 4) % 16, 8 + (y + 20) % 16);
  CHECK(ok);
  CHECK_EQ(t.px(40, 4), 0);
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

WTEST(mosaic, out_of_buffer_areas_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  const std::uint32_t big = 0x7FFFFFF0u;
  // Columns 0 and 1 serve as source position, as split for fillcopy and as tile offset; 2 and 3
  // are sizes, 4 and 5 the target position.
  const std::uint32_t cases[][6] = {{0xFFFFFFFB, 0xFFFFFFFB, 30, 30, 0xFFFFFFFD, 0xFFFFFFFD},
                                    {0, 0, big, 3, 0, 0},
                                    {0, 5, 48, 1, 0, 4},
                                    {0xFFFFFFF4, 6, 36, 3, 0xFFFFFFF8, 5},
                                    {0, 0, 3, big, 2, 2},
                                    {0, 0, big, big, 0, 0}};
  for (auto& c : cases) {
    s.at(static_cast<int>(c[0]), static_cast<int>(c[1]));
    t.at(static_cast<int>(c[4]), static_cast<int>(c[5]));
    call("tazu_mozcopy", c[2], c[3], 3, 0xFFFFFFFF);
    call("tazu_fillcopy", c[0], c[1], c[4], c[5]);
    call("tazu_copyset", c[0], c[1], c[2], c[3]);
    call("tazu_tilecopy", c[2], c[3], c[0], c[1]);
  }
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}
