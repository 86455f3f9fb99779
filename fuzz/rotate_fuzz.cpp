// Rotated copy (tazu_rotset, tazu_rotpos, tazu_rotclip, tazu_rotcopy). Even inputs: hostile
// records, centres, angles, rectangles, clips, sizes, fills and keys on exactly sized buffers,
// then the span kernel writing over its own source around the bytes it reads.
// Odd inputs: small geometry compared with the plain loop pixel for pixel, source and target
// apart, one screen or sharing a buffer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/rotate.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

// The span kernel over its own source, its target starting from before the lowest byte the
// span reads to past the highest, or around any byte it reads (where a wrong choice of the
// gathering fast path shows), on a buffer of exactly the source's size, against the plain
// loop on a copy.
void span_over_source(Input& in) {
  const int w = in.range(1, 40), h = in.range(1, 24), n = in.range(0, 40);
  const std::size_t bytes = static_cast<std::size_t>(w) * h;
  if (static_cast<std::size_t>(n) > bytes) return;
  Block a, b;
  a.make(bytes);
  b.make(bytes);
  paint(a.p.get(), bytes, in.byte(), 4);
  std::memcpy(b.p.get(), a.p.get(), bytes);
  // A line between two points inside the source, n samples.
  const int x0 = in.range(0, w * 256 - 1), y0 = in.range(0, h * 256 - 1);
  const int x1 = in.range(0, w * 256 - 1), y1 = in.range(0, h * 256 - 1);
  const int colX = n > 1 ? (x1 - x0) / (n - 1) : in.range(-600, 600);
  const int colY = n > 1 ? (y1 - y0) / (n - 1) : in.range(-600, 600);
  const vsk::Surface sa{a.p.get(), w, h, 0, 0, 1}, sb{b.p.get(), w, h, 0, 0, 1};
  std::ptrdiff_t lo = n > 0 ? PTRDIFF_MAX : 0, hi = 0, pick = 0;
  const int j = in.range(0, std::max(n - 1, 0));
  for (int i = 0; i < n; ++i) {
    const std::ptrdiff_t at = sa.at((x0 + i * colX) >> 8, (y0 + i * colY) >> 8) - a.p.get();
    lo = std::min(lo, at), hi = std::max(hi, at);
    if (i == j) pick = at;
  }
  const int where = in.byte() % 3, delta = in.range(-2, 2);
  std::ptrdiff_t d = (where == 0 ? lo - n : where == 1 ? hi : pick) + delta;
  d = std::clamp<std::ptrdiff_t>(d, 0, static_cast<std::ptrdiff_t>(bytes) - n);
  static constexpr int kKeys[] = {-1, 0, 1, 256};
  const int key = in.pick(kKeys);
  vsk::rot_span_ref(a.p.get() + d, n, sa, x0, y0, colX, colY, key);
  vsk::rot_span(b.p.get() + d, n, sb, x0, y0, colX, colY, key);
  if (std::memcmp(a.p.get(), b.p.get(), bytes) != 0) {
    std::fprintf(stderr,
                 "rot_span differs from its plain loop: %dx%d source, start %d,%d step %d,%d, "
                 "%d samples reading bytes %td..%td, target at byte %td, key %d\n",
                 w, h, x0, y0, colX, colY, n, lo, hi, d, key);
    std::abort();
  }
}

void hostile(Input& in) {
  HostileSelection sel;
  hostile_selection(in, sel);
  tazu_rotset(I(in.hostile(-4, 48)), I(in.hostile(-4, 48)), I(in.hostile(0, 255)), 0);
  tazu_rotpos(I(in.hostile(-8, 48)), I(in.hostile(-8, 48)), I(in.hostile(-8, 48)),
              I(in.hostile(-8, 48)));
  tazu_rotclip(I(in.hostile(-2, 48)), I(in.hostile(-2, 48)), I(in.hostile(-2, 48)),
               I(in.hostile(-2, 48)));
  tazu_rotcopy(I(in.hostile(-2, 64)), I(in.hostile(-2, 64)), I(in.hostile(-1, 300)),
               I(in.hostile(-1, 12)));
  span_over_source(in);
}

// Works out the expected picture with the model first, then makes the real calls with the same
// values and has the scene compare the two.
void differential(Input& in) {
  Scene sc;
  make_scene(in, 1, 24, 24, sc);
  const int sw = sc.s.width, sh = sc.s.height;
  model::Rotate r;
  r.cx = in.range(-3, 30);
  r.cy = in.range(-3, 30);
  r.angle = in.range(-300, 600);
  r.src = {in.range(-4, 24), in.range(-4, 24), in.range(-4, 24), in.range(-4, 24)};
  r.clip.x = in.range(-2, sw - 1);
  r.clip.y = in.range(0, sh - 1);
  // The clip's size depends on its corner so that it ends inside the source. With sw 24, x 5
  // allows widths 0 to 19, while x -2 counts as 0 and allows up to 24.
  r.clip.w = in.range(0, sw - std::max(r.clip.x, 0));
  r.clip.h = in.range(0, sh - r.clip.y);
  // The upper bound follows the target when it is wider than 30, so whole rows can still be
  // covered.
  const int w = in.range(-2, std::max(30, sc.t.width)), h = in.range(-2, 30);
  // Both lists mix values that fit a pixel byte with some that don't, such as -1, 256 and 260, so
  // the handling of wide arguments is compared too.
  static constexpr int kFills[] = {-1, 0, 7, 260};
  static constexpr int kKeys[] = {-1, 0, 3, 256, 10, 1};
  const int fill = in.pick(kFills), key = in.pick(kKeys);
  Scene::Models m;
  sc.models(m);
  model::rotcopy(m.s(), m.t(sc), r, w, h, fill, key);
  // Cases the model marks bad are dropped here, before any exported function has run.
  if (m.bad) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_rotset(I(r.cx), I(r.cy), I(r.angle), 0);
  tazu_rotpos(I(r.src.x), I(r.src.y), I(r.src.w), I(r.src.h));
  tazu_rotclip(I(r.clip.x), I(r.clip.y), I(r.clip.w), I(r.clip.h));
  tazu_rotcopy(I(w), I(h), I(fill), I(key));
  VSK_FUZZ_CALL("centre %d,%d angle %d src %d,%d %dx%d clip %d,%d %dx%d out %dx%d fill %d key %d",
                r.cx, r.cy, r.angle, r.src.x, r.src.y, r.src.w, r.src.h, r.clip.x, r.clip.y,
                r.clip.w, r.clip.h, w, h, fill, key);
  sc.check(m, "tazu_rotcopy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The setters' values outlive a call, so both globals are cleared to keep one input's result
  // from depending on the input before it.
  return run_split_target(data, size, differential, hostile, [] {
    vsk::g_selection = {};
    vsk::g_rotation = {};
  });
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
