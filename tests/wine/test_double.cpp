/*
 * Doubles a 320x240 screen onto a 640x480 one through tazu_HGCP320, after tazu_fset sets the
 * source and tazu_tset the target. Mode 0 fills every target row, a nonzero mode the odd rows
 * alone.
 */
#include "host.h"

using host::call;
using host::call_decorated;
using host::Screen;

WTEST(double, both_modes_on_host_records) {
  Screen s(320, 240), t(640, 480);
  s.fill_pattern();
  s.px(10, 20) = 0x5A;
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  for (std::uint32_t mode : {0u, 1u, 0xFFFFFFFFu}) {
    t.fill(0xEE);
    CHECK_EQ(mode ? call_decorated("tazu_HGCP320", mode) : call("tazu_HGCP320", mode), 0);
    CHECK_EQ(t.px(20, 41), 0x5A);
    CHECK_EQ(t.px(21, 41), 0x5A);
    // Source (10, 20) lands on columns 20-21 of rows 40-41; row 40 is even, so nonzero modes leave
    // it 0xEE.
    CHECK_EQ(t.px(20, 40), mode == 0 ? 0x5A : 0xEE);
    bool ok = true;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        ok &= t.px(x, y) == ((mode == 0 || (y & 1)) ? s.px(x / 2, y / 2) : 0xEE);
    CHECK(ok);
    CHECK(t.guards_intact());
  }
  // Short buffers: only what fits in both.
  Screen small(64, 10), tiny(100, 3);
  call("tazu_fset", small.arg());
  call("tazu_tset", tiny.arg());
  CHECK_EQ(call("tazu_HGCP320", 0), 0);
  // The 64x10 source stays set; now the target is the larger side.
  call("tazu_tset", t.arg());
  CHECK_EQ(call("tazu_HGCP320", 1), 0);
  CHECK(small.guards_intact());
  CHECK(tiny.guards_intact());
  CHECK(t.guards_intact());
}
