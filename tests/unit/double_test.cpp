#include "effects/double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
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

// Source and target in one buffer, overlapping or apart: each group is read just before its
// bytes are written, as the plain loop has it.
TEST_F(Double, SharedBufferMatchesPlainLoop) {
  Arena g(51);
  for (int it = 0; it < 60; ++it) {
    const int sh = g.rnd(1, 240), th = g.rnd(1, 480);
    const int ss = 320 * sh, ts = 640 * th;
    const int so = g.rnd(0, 2) == 0 ? g.rnd(0, 4000) : g.rnd(0, 400000);
    const int to = g.rnd(0, 2) == 0 ? so + g.rnd(-3000, 3000) : g.rnd(0, 400000);
    if (to < 0) continue;
    const int mode = g.rnd(0, 1);
    std::vector<std::uint8_t> mem = g.bytes(std::max(so + ss, to + ts), 256), want = mem;
    HostScreen rs{}, rt{};
    rs.width = 320, rs.height = sh, rs.pixels = mem.data() + so;
    rt.width = 640, rt.height = th, rt.pixels = mem.data() + to;
    tazu_fset(A(&rs), 0, 0, 0);
    tazu_tset(A(&rt), 0, 0, 0);
    EXPECT_EQ(tazu_HGCP320(I(mode), 0, 0, 0), 0);
    auto fitting = [](int size, int at, int bytes) {
      return std::clamp((size - at) / bytes, 0, 80);
    };
    for (int row = 0; row < 240; ++row) {
      const int sAt = row * 320, tAt = row * 1280;
      const int n = std::min(fitting(ss, sAt, 4), fitting(ts, tAt, 8));
      const int n2 = mode == 0 ? fitting(ts, tAt + 640, 8) : 0;
      if (n <= 0) break;
      for (int k = 0; k < n; ++k) {
        std::uint8_t v[4];
        for (int b = 0; b < 4; ++b) v[b] = want[so + sAt + 4 * k + b];
        for (int b = 0; b < 8; ++b) want[to + tAt + 8 * k + b] = v[b / 2];
        if (k < n2)
          for (int b = 0; b < 8; ++b) want[to + tAt + 640 + 8 * k + b] = v[b / 2];
      }
    }
    ASSERT_EQ(mem, want) << "it " << it << " so " << so << " to " << to;
  }
}

// Target and source a whole source row, a whole target row or a few bytes either side of
// those apart: where the kernel must fall back to the plain order.
TEST(DoubleKernels, WidenRowAtTheEdgesOfAnOverlap) {
  for (std::ptrdiff_t groups : {4, 5, 8, 9})
    for (std::ptrdiff_t len : {4 * groups, 8 * groups})
      for (std::ptrdiff_t d = len - 9; d <= len + 1; ++d)
        for (std::ptrdiff_t gap : {d, -d}) {
          std::vector<std::uint8_t> a(static_cast<std::size_t>(24 * groups + 16));
          for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 3 + 1);
          std::vector<std::uint8_t> b = a;
          const std::ptrdiff_t so = gap < 0 ? -gap : 0, to = so + gap;
          widen_row(a.data() + to, a.data() + so, groups);
          widen_row_ref(b.data() + to, b.data() + so, groups);
          ASSERT_EQ(a, b) << "groups " << groups << " gap " << gap;
        }
}

TEST(DoubleKernels, WidenRowMatchesPlainLoop) {
  Arena g(52);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(1, 600);
    std::vector<std::uint8_t> a = g.bytes(size, 256), b = a;
    const int groups = g.rnd(0, size / 8);
    const int so = g.start(size, 4 * groups, 0), to = g.start(size, 8 * groups, so);
    widen_row(a.data() + to, a.data() + so, groups);
    widen_row_ref(b.data() + to, b.data() + so, groups);
    ASSERT_EQ(a, b) << "it " << it << " so " << so << " to " << to;
  }
}

}  // namespace
