// Scaled copies (tazu_zoomcopy, tazu_polycopy). Even inputs: hostile records, regions, output
// sizes, fills and keys on exactly sized buffers; a hostile size costs only the pixels that
// land. Odd inputs: small geometry compared with the plain loops pixel for pixel, source and
// target apart, one screen or sharing a buffer.
#include <algorithm>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/scale.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void hostile(Input& in) {
  HostileSelection sel;
  hostile_selection(in, sel);
  hostile_copyset(in);
  const int W = in.hostile(-4, 64), H = in.hostile(-4, 64);
  if (in.coin())
    tazu_polycopy(I(W), I(H), I(in.hostile(-20, 64)), I(in.hostile(-1, 300)));
  else
    tazu_zoomcopy(I(W), I(H), I(in.hostile(-1, 300)), I(in.hostile(-1, 12)));
}

void differential(Input& in) {
  Scene sc;
  make_scene(in, 1, 30, 20, sc);
  const int sw = std::max(22, sc.s.width);
  const model::Box reg{in.range(-4, sw), in.range(-4, 14), in.range(-6, sw), in.range(-6, 14)};
  const bool poly = in.coin();
  const int W = in.range(-2, std::max(30, sc.t.width + 8)), H = in.range(-2, 20);
  static constexpr int kFills[] = {-1, 0, 7, 260, -300};
  static constexpr int kKeys[] = {-1, 0, 3, 256, 10, 1};
  const int fill = in.pick(kFills), key = in.pick(kKeys);
  const int W0 = in.range(-10, std::max(40, sc.t.width + 10));
  Scene::Models m;
  sc.models(m);
  if (poly) {
    if (!model::polycopy(m.s(), m.t(sc), reg, W, H, W0, fill)) return;
  } else {
    model::zoomcopy(m.s(), m.t(sc), reg, W, H, fill, key);
  }
  if (m.bad || (poly && sc.longer_than_target(W))) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
  if (poly)
    tazu_polycopy(I(W), I(H), I(W0), I(fill));
  else
    tazu_zoomcopy(I(W), I(H), I(fill), I(key));
  VSK_FUZZ_CALL("region %d,%d %dx%d W %d H %d W0 %d fill %d key %d", reg.x, reg.y, reg.w, reg.h, W,
                H, W0, fill, key);
  sc.check(m, poly ? "tazu_polycopy" : "tazu_zoomcopy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
