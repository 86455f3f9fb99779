#include "effects/mesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "frame/selection.h"
#include "support/arena.h"
#include "support/screens.h"
#include "support/selection.h"

using namespace vsk;
using namespace vsk::test;

namespace {

class Mesh : public SelectionTest {};

// Which pixels of the area the copies write: 'X' written, '.' left alone.
TEST_F(Mesh, MeshcpyColumnsPerRow) {
  struct Case {
    int w, h;
    std::vector<std::string> rows;
  } cases[] = {
      {4, 2, {"X.X.", ".X.X"}},
      {5, 3, {"X.X..", ".X.X.", "X.X.."}},  // the last column is never written
      {1, 2, {".", "."}},
      {0, 2, {}},
      {4, -1, {}},
  };
  for (const Case& c : cases) {
    TestScreen s(12, 8), t(12, 8);
    s.fill_pattern();
    t.fill(0xEE);
    select(s, t);
    t.at(3, 1);
    EXPECT_EQ(tazu_meshcpy(I(1), I(2), I(c.w), I(c.h)), 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        const int r = y - 1, col = x - 3;
        const bool in = r >= 0 && r < static_cast<int>(c.rows.size()) && col >= 0 && col < c.w &&
                        c.rows[r][col] == 'X';
        EXPECT_EQ(t.px(x, y), in ? s.px(1 + col, 2 + r) : 0xEE)
            << "w=" << c.w << " h=" << c.h << " at " << x << "," << y;
      }
  }
}

// meshcopy compares the low byte of its transparent value; no value switches it off.
TEST_F(Mesh, MeshcopyTransparentLowByte) {
  struct Case {
    int transparent;
    std::uint8_t key;
  } cases[] = {{256, 0}, {-1, 255}, {0x1FF, 255}, {7, 7}, {-256, 0}};
  for (const Case& c : cases) {
    TestScreen s(32, 16), t(32, 16);
    // Each mesh pixel holds a value of its own, so every key occurs once.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) s.px(x, y) = static_cast<std::uint8_t>(y * 16 + x / 2);
    t.fill(0xEE);
    select(s, t);
    s.at(0, 0);
    t.at(0, 0);
    EXPECT_EQ(tazu_meshcopy(I(32), I(16), I(c.transparent), I(99)), 0);
    int kept = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = (y & 1); x < 32; x += 2) {
        const std::uint8_t v = s.px(x, y);
        EXPECT_EQ(t.px(x, y), v == c.key ? 0xEE : v) << c.transparent;
        kept += v == c.key;
      }
    EXPECT_GT(kept, 0) << "fixture holds the key " << int(c.key);
  }
}

// The copies anchor the checkerboard at the area's corner, the fills at the screen grid.
TEST_F(Mesh, AnchorsDiffer) {
  TestScreen s(8, 4), t(8, 4);
  s.fill(5);
  t.fill(0);
  select(s, t);
  s.at(0, 0);
  t.at(3, 0);
  tazu_meshcopy(I(2), I(1), I(-1), 0);
  EXPECT_EQ(t.px(3, 0), 5);
  EXPECT_EQ(t.px(4, 0), 0);
  t.fill(0);
  tazu_meshboxs(I(2), I(1), I(0x109), 0);  // low byte 9
  EXPECT_EQ(t.px(3, 0), 0);
  EXPECT_EQ(t.px(4, 0), 9);
}

// Same screen, area moved down two rows: rows are copied top first, so each row read
// sees what the row two above wrote.
TEST_F(Mesh, MeshcpySameScreenRowOrder) {
  TestScreen s(6, 10);
  s.fill_pattern();
  std::uint8_t r0[6], r1[6];
  for (int x = 0; x < 6; ++x) r0[x] = s.px(x, 0), r1[x] = s.px(x, 1);
  std::vector<std::uint8_t> before = s.mem;
  select(s, s);
  s.at(0, 2);
  tazu_meshcpy(I(0), I(0), I(6), I(8));
  for (int y = 2; y < 10; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool mesh = (x & 1) == ((y - 2) & 1);
      const std::uint8_t old = before[static_cast<size_t>(9 - y) * 6 + x];
      EXPECT_EQ(s.px(x, y), mesh ? ((y & 1) ? r1[x] : r0[x]) : old) << x << "," << y;
    }
}

// MeshBOX clips per coordinate and keeps the screen's grid for negative positions.
TEST_F(Mesh, MeshBOXClipsToScreen) {
  TestScreen s(4, 4);
  s.fill(0);
  s.at(-1, -1);
  EXPECT_EQ(tazu_MeshBOX(s.arg(), I(3), I(3), I(7)), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.px(x, y), (x == y && x < 2) ? 7 : 0) << x << "," << y;

  // Past the right edge nothing wraps into another row.
  TestScreen r(6, 3);
  r.fill(0);
  r.at(4, 0);
  tazu_MeshBOX(r.arg(), I(5), I(3), I(1));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(r.px(x, y), (x >= 4 && (x + y) % 2 == 0) ? 1 : 0) << x << "," << y;
}

// meshboxs does not clip: by address, X = -1 of row 1 is the last pixel of row 2, and -1
// counts as odd.
TEST_F(Mesh, MeshboxsUnclippedWrapsByAddress) {
  TestScreen t(4, 4);
  t.fill(0);
  tazu_tset(t.arg(), 0, 0, 0);
  t.at(-1, 1);
  tazu_meshboxs(I(2), I(1), I(3), 0);  // X = -1 (odd, with Y = 1) and X = 0 (skipped)
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.px(x, y), (x == 3 && y == 2) ? 3 : 0) << x << "," << y;
}

TEST_F(Mesh, NullScreensAndEmptyAreas) {
  EXPECT_EQ(tazu_meshcpy(0, 0, I(8), I(8)), 0);
  EXPECT_EQ(tazu_meshcopy(I(8), I(8), 0, 0), 0);
  EXPECT_EQ(tazu_meshboxs(I(8), I(8), 0, 0), 0);
  EXPECT_EQ(tazu_MeshBOX(0, I(8), I(8), 0), 0);
  TestScreen t(4, 4);
  t.fill(2);
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-4, 3}, {3, -4}})
    tazu_MeshBOX(t.arg(), I(w), I(h), I(9));
  for (auto b : t.mem) EXPECT_EQ(b, 2);
}

// Areas far outside or larger than the buffers touch nothing outside them (the sanitizers
// watch the exact-size buffers) and return at once.
TEST_F(Mesh, HostileAreasStayInsideBuffers) {
  TestScreen s(12, 6), t(8, 5);
  s.fill_pattern();
  select(s, t);
  const int big = 0x7FFFFFF0;
  struct R {
    int x, y, w, h, cx, cy;
  } cases[] = {{-5, -5, 30, 30, -3, -3}, {big, big, big, big, big, big}, {-big, 2, big, 4, 2, 2},
               {0, 0, big, 3, 0, 0},     {0, 0, 12, 6, big, -big},       {3, -big, 4, big, 1, 1},
               {0, 5, 48, 1, 0, 4},      {-12, 6, 36, 3, -8, 5},         {0, 0, 3, big, -1, -1},
               {0, 0, big, big, 0, 0},   {-big, -big, -big, -big, 1, 1}};
  const auto t0 = std::chrono::steady_clock::now();
  for (const R& c : cases) {
    s.at(c.x, c.y);
    t.at(c.cx, c.cy);
    tazu_meshcpy(I(c.x), I(c.y), I(c.w), I(c.h));
    tazu_meshcopy(I(c.w), I(c.h), I(-1), 0);
    tazu_meshboxs(I(c.w), I(c.h), I(1), 0);
    tazu_MeshBOX(t.arg(), I(c.w), I(c.h), I(1));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

  // A row longer than the whole buffer is left alone; one as long as it is walked.
  t.at(0, 0);
  s.at(0, 0);
  for (int w : {41, big}) {
    t.fill(0xEE);
    tazu_meshcpy(0, 0, I(w), I(5));
    tazu_meshcopy(I(w), I(5), I(-1), 0);
    tazu_meshboxs(I(w), I(big), I(1), 0);
    for (auto b : t.mem) EXPECT_EQ(b, 0xEE) << w;
  }
  t.at(0, 4);
  tazu_meshboxs(I(40), I(1), I(1), 0);
  // The bottom row runs on through every row above it in memory.
  EXPECT_EQ(t.px(0, 0), 1);
  EXPECT_EQ(t.px(1, 0), 0xEE);
}

}  // namespace

namespace {

// The row kernels against their plain loops, source and target overlapping every way.
TEST(MeshKernels, MatchPlainLoops) {
  Arena g(11);
  for (int it = 0; it < 20000; ++it) {
    const int size = g.rnd(1, 400);
    std::vector<std::uint8_t> a = g.bytes(size), b = a;
    const int n = g.rnd(0, (size + 1) / 2);
    const int span = std::max(0, 2 * n - 1);
    const int so = g.start(size, span, 0), to = g.start(size, span, so);
    const int key = std::vector<int>{-1, 0, 37, 256, -256}[g.rnd(0, 4)];
    if (g.rnd(0, 3) == 0) {
      mesh_fill_row(a.data() + to, n, static_cast<std::uint8_t>(key));
      mesh_fill_row_ref(b.data() + to, n, static_cast<std::uint8_t>(key));
    } else {
      mesh_row(a.data() + to, a.data() + so, n, key);
      mesh_row_ref(b.data() + to, b.data() + so, n, key);
    }
    ASSERT_EQ(a, b) << "it " << it << " n " << n << " so " << so << " to " << to;
  }
}

}  // namespace

namespace {

// The four exports against plain loops by address, on screens wide enough for the row
// kernels: areas inside, past an edge, or beside the output on one screen.
TEST_F(Mesh, WideAreasMatchPlainLoops) {
  Arena g(12);
  for (int it = 0; it < 600; ++it) {
    const int sw = g.rnd(1, 160), sh = g.rnd(1, 20), tw = g.rnd(1, 160), th = g.rnd(1, 20);
    const bool same = g.rnd(0, 2) == 0;
    TestScreen s(sw, sh), t(same ? 1 : tw, same ? 1 : th);
    s.fill_pattern();
    t.fill_pattern(100);
    TestScreen& T = same ? s : t;
    const int x = g.rnd(-20, sw), y = g.rnd(-4, sh), w = g.rnd(-2, sw + 20), h = g.rnd(-2, sh + 4);
    s.at(g.rnd(-20, sw), g.rnd(-4, sh));
    T.at(g.rnd(-20, T.width()), g.rnd(-4, T.height()));
    if (same && g.rnd(0, 1) == 0) T.at(x + g.rnd(-3, 3), y + g.rnd(-1, 1));
    const int which = g.rnd(0, 3);
    const int v3 = std::vector<int>{-1, 0, 7, 256, 0x1FF}[g.rnd(0, 4)];
    std::vector<std::uint8_t> sm = s.mem, tm = T.mem;
    std::vector<std::uint8_t>& out = same ? sm : tm;
    const auto ss = static_cast<std::int64_t>(sm.size()),
               ts = static_cast<std::int64_t>(out.size());
    select(s, T);
    if (which <= 1) {
      const int sx = which == 0 ? x : s.rec.curX, sy = which == 0 ? y : s.rec.curY;
      if (which == 0)
        tazu_meshcpy(I(x), I(y), I(w), I(h));
      else
        tazu_meshcopy(I(w), I(h), I(v3), 0);
      if (w <= ss && w <= ts)
        for (int r = 0; r < h; ++r)
          for (int k = 0; k < w / 2; ++k) {
            const int c = (r & 1) + 2 * k;
            const std::int64_t so = s.offset(sx + c, sy + r),
                               to = T.offset(T.rec.curX + c, T.rec.curY + r);
            if (so < 0 || so >= ss || to < 0 || to >= ts) continue;
            const std::uint8_t v = sm[static_cast<size_t>(so)];
            if (which == 0 || v != (v3 & 0xFF)) out[static_cast<size_t>(to)] = v;
          }
    } else {
      if (which == 2)
        tazu_meshboxs(I(w), I(h), I(v3), 0);
      else
        tazu_MeshBOX(T.arg(), I(w), I(h), I(v3));
      if (which == 3 || w <= ts)
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            const int X = T.rec.curX + c, Y = T.rec.curY + r;
            if ((X & 1) != (Y & 1)) continue;
            if (which == 3 && (X < 0 || X >= T.width() || Y < 0 || Y >= T.height())) continue;
            const std::int64_t to = T.offset(X, Y);
            if (to >= 0 && to < ts) out[static_cast<size_t>(to)] = static_cast<std::uint8_t>(v3);
          }
    }
    ASSERT_EQ(T.mem, out) << "it " << it << " call " << which;
  }
}

}  // namespace
