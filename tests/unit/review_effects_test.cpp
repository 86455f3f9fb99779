// The palette and full-colour effects against their loops written out plainly (the models in
// support/models.h), on random screens and rectangles that stay inside them, with source and
// target often one screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/double.h"
#include "effects/fade.h"
#include "effects/fullcolour.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "effects/rotate.h"
#include "effects/scale.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "support/models.h"
#include "support/screens.h"

using namespace vsk;
using namespace vsk::test;

namespace {

// A copy of a screen's bytes addressed as the plain loops do; any pixel outside the screen
// marks the case as one a caller may not give.
struct Model : model::View {
  // Owns the copied bytes. The name hides the base's mem, which is why the constructor writes
  // View::mem when it aims the base pointer here.
  std::vector<std::uint8_t> mem;
  explicit Model(const TestScreen& s, bool* flag) : mem(s.mem) {
    View::mem = mem.data();
    w = s.rec.width;
    h = s.rec.height;
    bpp = s.bpp_;
    curX = s.rec.curX;
    curY = s.rec.curY;
    // Both models of a case are given the same flag, so a stray access on either screen rules the
    // whole case out.
    bad = flag;
  }
  // A copied View::mem would still point into the first object's vector, so copying is forbidden.
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

model::Box box(const Rect& r) { return model::Box{r.x, r.y, r.w, r.h}; }

class Review : public ::testing::Test {
 protected:
  // These globals outlive a test; clearing them keeps settings made by one test from reaching the
  // next.
  void SetUp() override {
    g_selection = {};
    g_rotation = {};
    g_fade_window = {};
  }
  // The seed is fixed and gtest builds a new fixture for each test, so a failing "it" number comes
  // back on a rerun, whatever tests ran before.
  std::mt19937 rng{12345};
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // True about once in oneIn calls: coin(3) draws 0, 1 or 2 and accepts 0.
  bool coin(int oneIn) { return rnd(0, oneIn - 1) == 0; }
  // On one screen, often puts the output just beside its source so that the two overlap.
  void near(TestScreen& T, bool same, int x, int y) {
    // With two screens the test stops at same, so no random number is used up and the cursor stays
    // where the caller put it.
    if (same && coin(2)) T.at(x + rnd(-3, 3), y + rnd(-1, 1));
  }
  // A rectangle that mostly lies inside a screen of sw x sh, now and then past an edge or empty.
  Rect inside(int sw, int sh) {
    // Both ends of rnd are included. With sw = 10 and x = 4 the width runs from -1 to 7, and 4 + 7
    // = 11 is one column past the edge.
    const int x = rnd(-1, sw - 1), y = rnd(-1, sh - 1);
    return Rect{x, y, rnd(-1, sw - x + 1), rnd(-1, sh - y + 1)};
  }
};

// Two screens (or one used twice) of a few small indices, so that the transparent colours
// the cases use turn up often.
struct Pair {
  TestScreen s, t;
  bool same;
  // With one screen, t shrinks to an unused 1 x 1 stand-by. Source bytes are 0 to 11 and target
  // bytes 100 to 111, so on two screens a pixel wrongly copied or wrongly left alone shows up in
  // the comparison. The seed comes from the sizes, so equal sizes give equal contents.
  Pair(int sw, int sh, int tw, int th, bool one, int bpp = 1)
      : s(sw, sh, bpp), t(one ? 1 : tw, one ? 1 : th, bpp), same(one) {
    std::mt19937 g(static_cast<unsigned>(sw * 131 + sh * 17 + tw * 7 + th));
    for (auto& b : s.mem) b = static_cast<std::uint8_t>(g() % 12);
    for (auto& b : t.mem) b = static_cast<std::uint8_t>(100 + g() % 12);
  }
  // Go through this rather than t, which is not the target when one screen plays both parts.
  TestScreen& tgt() { return same ? s : t; }
  void select() {
    tazu_fset(s.arg(), 0, 0, 0);
    tazu_tset(tgt().arg(), 0, 0, 0);
  }
};

// Each round draws a case, runs the plain loop on copies, drops the case if the loop left a
// screen, and then runs the exported call on the real screens and compares the bytes. The later
// tests follow the same steps.
TEST_F(Review, BlockCopiesMatchPlainLoops) {
  int checked = 0;  // cases a caller may give, compared
  for (int it = 0; it < 10000; ++it) {
    Pair p(rnd(1, 32), rnd(1, 12), rnd(1, 32), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    // On one screen this replaces the source cursor set just above, since T is then p.s.
    T.at(rnd(-3, 32), rnd(-3, 12));
    const Rect reg = inside(p.s.rec.width, p.s.rec.height);
    near(T, p.same, reg.x, reg.y);
    const int which = rnd(0, 2);
    // The keys 0, 3 and 10 occur among the source bytes. 256 and -256 fit no byte but have a low
    // byte of 0, so cutting the key down to a byte would confuse them with 0.
    const int key = std::vector<int>{-1, 0, 3, 256, -256, 10}[rnd(0, 5)];
    bool bad = false;
    // The models copy the cursor as well as the bytes, so they must be built after the last at()
    // and before the real call changes the screens.
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    // On one screen source and target must be the same model, so that the plain loop reads back
    // pixels it has already written, as the real call does.
    Model& mt = p.same ? ms : mt_;
    if (which == 0) {  // word copy with its own rectangle
      model::gcopy(ms, mt, box(reg));
    } else {
      model::gcopy2(ms, mt, box(reg), key, which == 2);
    }
    // This has to come before the exported call, which is run just for cases whose plain loop
    // stayed inside the screens.
    if (bad) continue;
    ++checked;
    p.select();
    if (which == 0) {
      tazu_gcopy(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    } else {
      // Unlike tazu_gcopy, these two calls take no rectangle of their own, so it is set
      // beforehand.
      tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
      (which == 1 ? tazu_gcopy2 : tazu_gcopy2e)(I(key), 0, 0, 0);
    }
    // The whole buffer is compared, so a write beside the intended area fails too.
    ASSERT_EQ(T.mem, mt.mem) << "call " << which << " it " << it;
    if (!p.same) {
      ASSERT_EQ(p.s.mem, ms.mem);
    }
  }
  // Without this floor the test would still pass if nearly every case were skipped.
  EXPECT_GT(checked, 3000);  // enough of them lie inside the screens
}

TEST_F(Review, FadeCopiesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 20), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    T.at(rnd(-3, 20), rnd(-3, 12));
    // A quarter of the rectangles ignore the screen size and may have negative sizes, down to -12
    // by -8.
    const Rect reg = coin(4) ? Rect{rnd(-2, 12), rnd(-2, 10), rnd(-12, 12), rnd(-8, 8)}
                             : inside(p.s.rec.width, p.s.rec.height);
    near(T, p.same, reg.x, reg.y);
    const bool second = coin(2);
    const int level = rnd(-300, 600);
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    std::uint8_t pattern[16];
    // Half of the entries on average are 0; the rest are spread over 1 to 255.
    for (auto& e : pattern) e = static_cast<std::uint8_t>(coin(2) ? 0 : rnd(1, 255));
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (!second) {
      model::gfade(ms, mt, box(reg), level, key);
    } else {
      model::gfade2(ms, mt, box(reg), pattern);
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (second)
      tazu_GFade2(A(pattern), 0, 0, 0);
    else
      tazu_GFade(I(level), I(key), 0, 0);
    ASSERT_EQ(T.mem, mt.mem) << (second ? "pattern" : "level") << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, ScaledCopiesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 30), rnd(1, 20), coin(4));
    TestScreen& T = p.tgt();
    T.at(rnd(-6, 24), rnd(-6, 16));
    const Rect reg{rnd(-4, 22), rnd(-4, 14), rnd(-6, 20), rnd(-6, 14)};
    near(T, p.same, reg.x, reg.y);
    const bool poly = coin(2);
    const int W = rnd(-2, 30), H = rnd(-2, 20);
    // 260 and -300 do not fit a byte; their low bytes are 4 and 212.
    const int fill = std::vector<int>{-1, 0, 7, 260, -300}[rnd(0, 4)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    const int W0 = rnd(-10, 40);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (!poly) {
      model::zoomcopy(ms, mt, box(reg), W, H, fill, key);
    } else {
      // A row without a scale: left to the implementer.
      if (!model::polycopy(ms, mt, box(reg), W, H, W0, fill)) continue;
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (poly)
      tazu_polycopy(I(W), I(H), I(W0), I(fill));
    else
      tazu_zoomcopy(I(W), I(H), I(fill), I(key));
    ASSERT_EQ(T.mem, mt.mem) << (poly ? "poly" : "zoom") << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, RotatedCopyMatchesPlainLoop) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 24), rnd(1, 24), rnd(1, 24), rnd(1, 24), coin(4));
    TestScreen& T = p.tgt();
    T.at(rnd(-6, 24), rnd(-6, 24));
    const int sw = p.s.rec.width, sh = p.s.rec.height;
    const int cx = rnd(-3, 30), cy = rnd(-3, 30), angle = rnd(-300, 600);
    const int rx = rnd(-4, 24), ry = rnd(-4, 24), rw = rnd(-4, 24), rh = rnd(-4, 24);
    near(T, p.same, rx, ry);
    // A negative kx selects the clip made from the source screen itself. Otherwise the clip ends
    // at the screen edge at the latest: with sw = 10 and kx = 4, kw is at most 6.
    int kx = rnd(-2, sw - 1), ky = rnd(0, sh - 1);
    int kw = rnd(0, sw - std::max(kx, 0)), kh = rnd(0, sh - ky);
    const int w = rnd(-2, 30), h = rnd(-2, 30);
    const int fill = std::vector<int>{-1, 0, 7, 260}[rnd(0, 3)];
    const int key = std::vector<int>{-1, 0, 3, 256, 10}[rnd(0, 4)];
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    model::rotcopy(ms, mt, model::Rotate{cx, cy, angle, {rx, ry, rw, rh}, {kx, ky, kw, kh}}, w, h,
                   fill, key);
    if (bad) continue;
    ++checked;
    p.select();
    // The three setters leave centre, angle, rectangle and clip in shared state that tazu_rotcopy
    // then uses, so all of them must run first.
    tazu_rotset(I(cx), I(cy), I(angle), 0);
    tazu_rotpos(I(rx), I(ry), I(rw), I(rh));
    tazu_rotclip(I(kx), I(ky), I(kw), I(kh));
    tazu_rotcopy(I(w), I(h), I(fill), I(key));
    ASSERT_EQ(T.mem, mt.mem) << "it " << it;
  }
  EXPECT_GT(checked, 1000);  // enough of them lie inside the screens
}

TEST_F(Review, MeshesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 20), rnd(1, 12), rnd(1, 20), rnd(1, 12), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    T.at(rnd(-3, 20), rnd(-3, 12));
    const int which = rnd(0, 3);
    const Rect a = inside(p.s.rec.width, p.s.rec.height);
    const int x = a.x, y = a.y, w = a.w, h = a.h;
    near(T, p.same, x, y);
    // 256, 511 and -253 have low bytes 0, 255 and 3, which tells a full-width value from one cut
    // to a byte.
    const int v3 = std::vector<int>{-1, 0, 3, 256, 10, 511, -253}[rnd(0, 6)];
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    model::mesh(ms, mt, which, box(a), v3);
    if (bad) continue;
    ++checked;
    p.select();
    switch (which) {
      case 0:
        tazu_meshcpy(I(x), I(y), I(w), I(h));
        break;
      case 1:
        tazu_meshcopy(I(w), I(h), I(v3), 0);
        break;
      case 2:
        tazu_meshboxs(I(w), I(h), I(v3), 0);
        break;
      default:
        // This call is handed its screen directly, while the other three rely on the selection.
        tazu_MeshBOX(T.arg(), I(w), I(h), I(v3));
        break;
    }
    ASSERT_EQ(T.mem, mt.mem) << "call " << which << " it " << it;
  }
  EXPECT_GT(checked, 600);  // enough of them lie inside the screens
}

TEST_F(Review, MosaicAndTilesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 24), rnd(1, 16), rnd(1, 24), rnd(1, 16), coin(3));
    TestScreen& T = p.tgt();
    p.s.at(rnd(-3, 20), rnd(-3, 12));
    T.at(rnd(-3, 20), rnd(-3, 12));
    const bool tile = coin(2);
    const int w = rnd(-2, 24), h = rnd(-2, 16);
    const Rect reg{rnd(-2, 20), rnd(-2, 14), rnd(-8, 12), rnd(-8, 12)};
    const int S = rnd(-2, 9), key = std::vector<int>{-1, 0, 3, 256, 10, -256}[rnd(0, 5)];
    const int ox = rnd(-40, 40), oy = rnd(-40, 40);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    if (!tile) {
      // Zero is skipped along with the negative sizes, so sizes 1 to 9 are compared.
      if (S <= 0) continue;  // a negative size is left to the implementer
      model::mozcopy(ms, mt, w, h, S, key);
    } else {
      model::tilecopy(ms, mt, box(reg), w, h, ox, oy);
    }
    if (bad) continue;
    ++checked;
    p.select();
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    if (tile)
      tazu_tilecopy(I(w), I(h), I(ox), I(oy));
    else
      tazu_mozcopy(I(w), I(h), I(S), I(key));
    ASSERT_EQ(T.mem, mt.mem) << (tile ? "tile" : "mosaic") << " it " << it;
  }
  EXPECT_GT(checked, 300);  // enough of them lie inside the screens
}

TEST_F(Review, FillWindowMatchesPlainLoop) {
  int checked = 0;
  // Few rounds, because each screen in use holds at least 640 x 480 = 307,200 bytes.
  for (int it = 0; it < 24; ++it) {
    Pair p(rnd(640, 660), rnd(480, 490), rnd(640, 660), rnd(480, 490), coin(3));
    TestScreen& T = p.tgt();
    // Leaves room for a 640 x 480 window: on a 650 wide target the cursor x is 0 to 10. The source
    // corner below is limited in the same way.
    T.at(rnd(0, T.rec.width - 640), rnd(0, T.rec.height - 480));
    const int cx = T.rec.curX, cy = T.rec.curY;
    const int x = cx + rnd(0, 640), y = cy + rnd(0, 480);
    const int sx = rnd(0, p.s.rec.width - 640), sy = rnd(0, p.s.rec.height - 480);
    bool bad = false;
    Model ms(p.s, &bad);
    Model mt_(T, &bad);
    Model& mt = p.same ? ms : mt_;
    model::fillcopy(ms, mt, x, y, sx, sy);
    if (bad) continue;
    ++checked;
    p.select();
    tazu_fillcopy(I(x), I(y), I(sx), I(sy));
    ASSERT_EQ(T.mem, mt.mem) << "it " << it;
  }
  EXPECT_GT(checked, 12);  // enough of them lie inside the screens
}

TEST_F(Review, FullColourFadesMatchPlainLoops) {
  int checked = 0;
  for (int it = 0; it < 3000; ++it) {
    Pair p(rnd(1, 16), rnd(1, 12), rnd(1, 16), rnd(1, 12), coin(3), 3);
    // Here the source screen s is the one written to, and the target of the pair serves as the
    // picture.
    TestScreen& W = p.s;
    TestScreen& P = p.tgt();
    W.at(rnd(-2, 16), rnd(-2, 12));
    P.at(rnd(-2, 16), rnd(-2, 12));
    // Some black picture pixels.
    for (auto& b : P.mem)
      if (coin(4)) b = 0;
    const int ww = rnd(-2, 16), wh = rnd(-2, 12);
    const int which = rnd(0, 2);
    const int level = rnd(-50, 150);
    const int rgb[3] = {rnd(-300, 600), rnd(-300, 600), rnd(-300, 600)};
    bool bad = false;
    Model mw(W, &bad);
    Model mp_(P, &bad);
    Model& mp = p.same ? mw : mp_;
    // A size of 0 stands for the full screen size, while negative sizes pass unchanged: ww = 0 on
    // a 12 wide screen gives fw = 12.
    const int fw = ww == 0 ? W.rec.width : ww, fh = wh == 0 ? W.rec.height : wh;
    model::fullcolour(mw, mp, which, model::Box{W.rec.curX, W.rec.curY, fw, fh}, level, rgb);
    if (bad) continue;
    ++checked;
    tazu_gfini(W.arg(), I(ww), I(wh), 0);
    // The model used the earlier cursor, so a call that read the cursor again would draw elsewhere
    // and fail. On one screen the move is left out, because it would shift the picture's cursor
    // too.
    if (!p.same) W.at(rnd(-2, 16), rnd(-2, 12));  // the window stays where it was set
    switch (which) {
      case 0:
        tazu_gfcopy(P.arg(), I(level), 0, 0);
        break;
      case 1:
        tazu_gfdec(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
        break;
      default:
        tazu_gfinc(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
        break;
    }
    // The window's screen is compared, not p.tgt() as in the other tests.
    ASSERT_EQ(W.mem, mw.mem) << "call " << which << " it " << it;
  }
  EXPECT_GT(checked, 300);  // enough of them lie inside the screens
}

}  // namespace
