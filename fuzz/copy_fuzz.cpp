// Block copies (tazu_gcopy, tazu_gcopy2, tazu_gcopy2e). Even inputs: hostile records and
// rectangles on exactly sized buffers, where nothing outside a buffer may be touched and the
// time follows the pixels copied. Odd inputs: rectangles inside the screens, source and target
// apart, one screen or sharing a buffer, compared with the plain loops pixel for pixel.
#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void hostile(Input& in) {
  HostileSelection sel;
  hostile_selection(in, sel);
  const int key = in.hostile(-1, 12);
  hostile_copyset(in);
  switch (in.byte() % 3) {
    case 0:
      tazu_gcopy(I(in.hostile(-8, 48)), I(in.hostile(-8, 48)), I(in.hostile(-8, 48)),
                 I(in.hostile(-8, 48)));
      break;
    case 1:
      tazu_gcopy2(I(key), 0, 0, 0);
      break;
    default:
      tazu_gcopy2e(I(key), 0, 0, 0);
  }
}

void differential(Input& in) {
  Scene sc;
  make_scene(in, 1, 40, 16, sc);
  const model::Box reg = inside(in, sc.s.width, sc.s.height);
  const int which = in.byte() % 3;
  static constexpr int kKeys[] = {-1, 0, 3, 256, -256, 10, 1, 2};
  const int key = in.pick(kKeys);
  Scene::Models m;
  sc.models(m);
  if (which == 0)
    model::gcopy(m.s(), m.t(sc), reg);
  else
    model::gcopy2(m.s(), m.t(sc), reg, key, which == 2);
  if (m.bad) return;
  if (which == 0   ? sc.longer_than_either(reg.w / 4 * 4)
      : which == 1 ? sc.longer_than_either(reg.w)
                   : sc.longer_than_source(reg.w))
    return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  if (which == 0) {
    tazu_gcopy(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
  } else {
    tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
    (which == 1 ? tazu_gcopy2 : tazu_gcopy2e)(I(key), 0, 0, 0);
  }
  VSK_FUZZ_CALL("which %d region %d,%d %dx%d key %d", which, reg.x, reg.y, reg.w, reg.h, key);
  sc.check(m, which == 0 ? "tazu_gcopy" : which == 1 ? "tazu_gcopy2" : "tazu_gcopy2e");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
