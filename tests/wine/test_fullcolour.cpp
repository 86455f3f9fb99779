/*
 * Checks the DLL's fades and blend on screens of three bytes per pixel. gfini stores a screen's
 * current position and a window size; gfdec, gfinc and gfcopy then change that window without
 * being told it again, so gfini comes first. One test follows byte values through successive
 * calls, the other watches the guards around both buffers.
 */
#include "host.h"

using host::call;
using host::call_decorated;
using host::Screen;

WTEST(fullcolour, fades_on_host_records) {
  Screen s(40, 20, 3), p(16, 12, 3);
  s.fill(25);
  p.fill(0);
  s.at(20, 10);
  CHECK_EQ(call("tazu_gfini", s.arg(), 10, 5, 77), 0);
  s.at(0, 0);  // the window stays where it was set
  // Darken by red 10, green 20, blue 30: bytes are blue, green, red.
  CHECK_EQ(call_decorated("tazu_gfdec", 10, 20, 30), 0);
  bool ok = true;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 20 && x < 30 && y >= 10 && y < 15;
      // Blue stops at 0 instead of wrapping: 25 - 30 would be 251 as a byte.
      ok &= s.px(x, y, 0) == (in ? 0 : 25) && s.px(x, y, 1) == (in ? 5 : 25) &&
            s.px(x, y, 2) == (in ? 15 : 25);
    }
  CHECK(ok);
  // Only the low byte of 300 counts, which is 44; a clamped amount would give 255.
  CHECK_EQ(call("tazu_gfinc", 300, 0, 0), 0);
  CHECK_EQ(s.px(20, 10, 2), 59);  // 15 + 44
  // Blend at 50 %: over a black picture pixel the window stays.
  p.at(2, 3);
  p.px(2, 3, 0) = 200;
  p.px(2, 3, 1) = 100;
  p.px(2, 3, 2) = 1;
  CHECK_EQ(call("tazu_gfcopy", p.arg(), 50), 0);
  CHECK_EQ(s.px(20, 10, 0), 0 / 2 + 100);
  CHECK_EQ(s.px(20, 10, 1), 5 / 2 + 50);
  // Each half is cut down before adding: 29 + 0, where (59 + 1) / 2 would be 30.
  CHECK_EQ(s.px(20, 10, 2), 59 / 2 + 0);
  CHECK_EQ(s.px(21, 10, 1), 5);
  CHECK(s.guards_intact());
  CHECK(p.guards_intact());
}

WTEST(fullcolour, out_of_buffer_windows_write_nothing_outside) {
  Screen s(12, 6, 3), p(8, 5, 3);
  p.fill_pattern();
  const std::uint32_t big = 0x7FFFFFF0u;
  const std::uint32_t cases[][6] = {{0xFFFFFFFB, 0xFFFFFFFB, 30, 30, 0xFFFFFFFD, 0xFFFFFFFD},
                                    {0, 0, big, 3, 0, 0},
                                    {11, 5, 0, 0, 7, 4},
                                    {0xFFFFFFF4, 6, 36, 3, 0xFFFFFFF8, 5},
                                    {0, 0, 3, big, 2, 2},
                                    {0, 0, big, big, 0, 0}};
  for (auto& c : cases) {
    s.at(static_cast<int>(c[0]), static_cast<int>(c[1]));
    p.at(static_cast<int>(c[4]), static_cast<int>(c[5]));
    call("tazu_gfini", s.arg(), c[2], c[3]);
    call("tazu_gfcopy", p.arg(), 100);
    call("tazu_gfinc", 1, 1, 1);
    call("tazu_gfdec", 1, 1, 1);
  }
  CHECK(s.guards_intact());
  CHECK(p.guards_intact());
}
