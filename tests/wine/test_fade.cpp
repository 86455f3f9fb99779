/*
 * Exercises two masked copies, tazu_GFade by level and tazu_GFade2 by a 16-byte pattern. Each test
 * sets the source with tazu_fset, the target with tazu_tset and the source rectangle with
 * tazu_copyset before it fades. The target position comes from the record, which at() moves after
 * tazu_tset. Pixels the mask leaves out must keep their old value.
 */
#include <cstring>

#include "host.h"

using host::call;
using host::call_decorated;
using host::Screen;

namespace {
std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }
}  // namespace

WTEST(fade, gfade_levels_pick_columns) {
  const struct {
    int level;
    const char* cols;  // 1 where the column is copied
  } cases[] = {{128, "1010101010"}, {200, "1110110110"}, {255, "1111111111"}, {256, "0000000000"}};
  for (int via = 0; via < 2; ++via)
    for (const auto& c : cases) {
      Screen s(12, 3), t(14, 3);
      s.fill_pattern();
      call("tazu_fset", s.arg());
      call("tazu_tset", t.arg());
      call("tazu_copyset", 1, 1, 10, 1);
      t.at(3, 2);
      const std::int32_t r = via ? call_decorated("tazu_GFade", u(c.level), u(-1))
                                 : call("tazu_GFade", u(c.level), u(-1));
      CHECK_EQ(r, 0);
      for (int x = 0; x < 14; ++x) {
        // cols counts from the region's left edge: target x 5 is column 2, so level 128 copies it
        // from source x 3, row 1.
        const bool in = x >= 3 && x < 13 && c.cols[x - 3] == '1';
        CHECK_EQ(t.px(x, 2), in ? s.px(x - 2, 1) : 0);
        CHECK_EQ(t.px(x, 1), 0);
      }
      CHECK(s.guards_intact());
      CHECK(t.guards_intact());
    }
}

WTEST(fade, gfade2_pattern_shifts_by_row) {
  Screen s(8, 20), t(8, 20);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call_decorated("tazu_tset", t.arg());
  call("tazu_copyset", 2, 1, 3, 17);
  t.at(4, 2);
  std::uint8_t pattern[16] = {};
  pattern[0] = 1;
  CHECK_EQ(call_decorated("tazu_GFade2", host::addr(pattern)), 0);
  // k = 0, 16, 32, 48 fall on row 0 right, row 5 middle, row 10 left, row 16 right.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 8; ++x) {
      const int col = x - 4, row = y - 2;
      // k runs from right to left within a row: 16 is 5 * 3 + 1, so row 5, column 2 - 1 = 1, which
      // is target (5, 7) from source (3, 6).
      const bool in = (col == 2 && row == 0) || (col == 1 && row == 5) || (col == 0 && row == 10) ||
                      (col == 2 && row == 16);
      CHECK_EQ(t.px(x, y), in ? s.px(col + 2, row + 1) : 0);
    }
  CHECK(t.guards_intact());
}

WTEST(fade, out_of_buffer_regions_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  // Position plus width overflows here: the sum of two wraps to -32 in 32 bits.
  const int big = 0x7FFFFFF0;
  const int cases[][6] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, 0, 0},
                          {0, 0, big, 3, 0, 0},     {0, 5, 48, 1, 0, 4},
                          {-12, 6, 36, 3, -8, 5},   {-big, -big, -big, -big, 1, 1},
                          {0, 0, big, big, 0, 4}};
  std::uint8_t pattern[16];
  std::memset(pattern, 1, sizeof pattern);
  const DWORD start = GetTickCount();
  for (auto& c : cases) {
    t.at(c[4], c[5]);
    call("tazu_copyset", u(c[0]), u(c[1]), u(c[2]), u(c[3]));
    call("tazu_GFade", 255, u(-1));
    call("tazu_GFade", 77, 3);
    call("tazu_GFade2", host::addr(pattern));
  }
  // The time limit catches a loop that walks the two-billion-wide regions pixel by pixel instead
  // of cutting them to the buffers first.
  CHECK(GetTickCount() - start < 2000);
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}
