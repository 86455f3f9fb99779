#include "effects/double.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Double : public SelectionTest {};

// Mode 0 writes 2 x 2 blocks; any other mode only the odd target rows. Current positions
// are not looked at.
TEST_F(Double, BlocksAndScanLines) {
  for (int mode : {0, 1, -1, 0x100}) {
    TestScreen s(320, 240), t(640, 480);
    s.fill_pattern();
    s.px(10, 20) = 0x5A;
    t.fill(0xEE);
    select(s, t);
    s.at(7, 9);
    t.at(-3, 100);
    EXPECT_EQ(tazu_HGCP320(I(mode), I(5), I(6), I(7)), 0);
    EXPECT_EQ(t.px(20, 41), 0x5A);
    EXPECT_EQ(t.px(21, 41), 0x5A);
    EXPECT_EQ(t.px(20, 40), mode == 0 ? 0x5A : 0xEE);
    EXPECT_EQ(t.px(21, 40), mode == 0 ? 0x5A : 0xEE);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool written = mode == 0 || (y & 1);
        ASSERT_EQ(t.px(x, y), written ? s.px(x / 2, y / 2) : 0xEE)
            << "mode " << mode << " at " << x << "," << y;
      }
  }
}

// The fixed counts go by the raw buffers, whatever the screens' sizes: a 640-wide source
// of 120 rows is read as 240 rows of 320 bytes.
TEST_F(Double, FixedCountsIgnoreScreenSizes) {
  TestScreen s(640, 120), t(1280, 240);
  s.fill_pattern();
  select(s, t);
  tazu_HGCP320(I(0), 0, 0, 0);
  for (int i = 0; i < 76800; ++i) {
    const int row = i / 320, col = i % 320;
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(t.mem[row * 1280 + 2 * col + k], s.mem[i]) << i;
      ASSERT_EQ(t.mem[row * 1280 + 640 + 2 * col + k], s.mem[i]) << i;
    }
  }
}

// Short buffers get only the whole groups that fit in both; nothing outside them is touched.
TEST_F(Double, ShortBuffersCopyWhatFits) {
  struct Case {
    int sw, sh, tw, th, mode;
    int written;  // target bytes from the start: written at every byte (mode 0) or in the
                  // first 640 of each 1280 (other modes)
  } cases[] = {
      {320, 100, 640, 480, 0, 128000},  // 100 source rows
      {320, 240, 640, 100, 0, 64000},   // 50 source rows fill the target
      {320, 240, 640, 99, 1, 63360},    // the 50th scan line ends at the buffer's end
      {320, 240, 20, 1, 0, 16},         // two groups of the first row
      {2, 1, 640, 480, 0, 0},           // less than one group
      {320, 240, 7, 1, 0, 0},
  };
  for (const Case& c : cases) {
    TestScreen s(c.sw, c.sh), t(c.tw, c.th);
    s.fill_pattern();
    t.fill(0xEE);
    select(s, t);
    EXPECT_EQ(tazu_HGCP320(I(c.mode), 0, 0, 0), 0);
    for (size_t i = 0; i < t.mem.size(); ++i) {
      const bool written = static_cast<int>(i) < c.written && (c.mode == 0 || i % 1280 < 640);
      ASSERT_EQ(t.mem[i], written ? s.mem[(i / 1280) * 320 + (i % 640) / 2] : 0xEE)
          << c.sh << "," << c.th << " byte " << i;
    }
  }
}

TEST_F(Double, NullScreens) {
  EXPECT_EQ(tazu_HGCP320(0, 0, 0, 0), 0);
  TestScreen s(320, 240);
  tazu_fset(s.arg(), 0, 0, 0);
  EXPECT_EQ(tazu_HGCP320(I(1), 0, 0, 0), 0);
}

}  // namespace
