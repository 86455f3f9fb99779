// Mosaic, wrap-around window fill and tiles (tazu_mozcopy, tazu_fillcopy, tazu_tilecopy). Even
// inputs: hostile records, sizes, cell sizes, offsets and keys on exactly sized buffers. Odd
// inputs: geometry compared with the plain loops pixel for pixel, source and target apart, one
// screen or sharing a buffer (the window fill on screens of at least 640 x 480).
#include <algorithm>
#include <cstring>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/mosaic.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void hostile(Input& in) {
  // Window fills reach 640 x 480 pixels: one input in 128 has buffers that large. The mosaic
  // and tiles keep to 2 KiB: where rows far longer than a narrow screen's row cross one
  // another in memory, they take time in proportion to the buffer squared over the row
  // length (like every area copy that clips by address), up to 0.1 s an input at 16 KiB.
  const std::uint8_t size = in.byte();
  const bool big = size < 2;
  HostileSelection sel;
  hostile_selection(in, sel, big ? 700 : 40, big ? 1 << 19 : 1 << 11);
  hostile_copyset(in);
  const int a = in.hostile(-8, 64), b = in.hostile(-8, 64), c = in.hostile(-8, 64),
            d = in.hostile(-8, 64);
  // The large buffers are for the fixed-size window fill alone.
  switch (in.byte() % 3) {
    case 0:
      if (!big) tazu_mozcopy(I(a), I(b), I(c), I(d));
      break;
    case 1:
      if (!big) tazu_tilecopy(I(a), I(b), I(c), I(d));
      break;
    default:
      if (big) tazu_fillcopy(I(a), I(b), I(c), I(d));
  }
}

void window(Input& in) {
  // Screens a little larger than the window.
  Scene sc;
  sc.layout = static_cast<Scene::Layout>(in.byte() % 3);
  const int sw = 640 + in.range(0, 20), sh = 480 + in.range(0, 10);
  const int tw = 640 + in.range(0, 20), th = 480 + in.range(0, 10);
  sc.s.width = sw;
  sc.s.height = sh;
  sc.t.width = tw;
  sc.t.height = th;
  const std::size_t ns = std::size_t(sw) * sh, nt = std::size_t(tw) * th;
  if (sc.layout == Scene::kShared) {
    (in.coin() ? sc.offS : sc.offT) = static_cast<std::size_t>(in.range(0, 4000));
    sc.a.make(std::max(sc.offS + ns, sc.offT + nt));
    sc.b.make(0);
  } else {
    sc.a.make(ns);
    sc.b.make(sc.layout == Scene::kApart ? nt : 0);
  }
  paint_large(sc.a.p.get(), sc.a.n, in.byte(), 12);
  paint_large(sc.b.p.get(), sc.b.n, in.byte(), 12, 100);
  sc.s.pixels = sc.a.p.get() + sc.offS;
  sc.t.pixels = sc.layout == Scene::kApart ? sc.b.p.get() : sc.a.p.get() + sc.offT;
  vsk::HostScreen& T = sc.layout == Scene::kSame ? sc.s : sc.t;
  T.curX = in.range(0, T.width - 640);
  T.curY = in.range(0, T.height - 480);
  const int x = T.curX + in.range(0, 640), y = T.curY + in.range(0, 480);
  const int sx = in.range(0, sw - 640), sy = in.range(0, sh - 480);
  Scene::Models m;
  sc.models(m);
  model::fillcopy(m.s(), m.t(sc), x, y, sx, sy);
  if (m.bad) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_fillcopy(I(x), I(y), I(sx), I(sy));
  VSK_FUZZ_CALL("x %d y %d sx %d sy %d", x, y, sx, sy);
  sc.check(m, "tazu_fillcopy");
}

void differential(Input& in) {
  // Mosaic or tiles; one input in 128 the window fill, whose screens are large to draw.
  const std::uint8_t pick = in.byte();
  if (pick >= 254) return window(in);
  const int which = pick % 4;  // 0, 1: mosaic; 2, 3: tiles
  Scene sc;
  make_scene(in, 1, 24, 16, sc);
  const int w = in.range(-2, std::max(24, sc.t.width)), h = in.range(-2, 16);
  const model::Box reg{in.range(-2, 20), in.range(-2, 14), in.range(-8, 12), in.range(-8, 12)};
  const int S = in.range(1, 9);
  static constexpr int kKeys[] = {-1, 0, 3, 256, 10, -256, 1};
  const int key = in.pick(kKeys);
  const int ox = in.range(-40, 40), oy = in.range(-40, 40);
  const bool tile = which >= 2;
  Scene::Models m;
  sc.models(m);
  if (tile)
    model::tilecopy(m.s(), m.t(sc), reg, w, h, ox, oy);
  else
    model::mozcopy(m.s(), m.t(sc), w, h, S, key);
  if (m.bad || (tile ? sc.longer_than_target(w) : sc.longer_than_either(w))) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
  if (tile)
    tazu_tilecopy(I(w), I(h), I(ox), I(oy));
  else
    tazu_mozcopy(I(w), I(h), I(S), I(key));
  VSK_FUZZ_CALL("%dx%d region %d,%d %dx%d S %d key %d offset %d,%d", w, h, reg.x, reg.y, reg.w,
                reg.h, S, key, ox, oy);
  sc.check(m, tile ? "tazu_tilecopy" : "tazu_mozcopy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
