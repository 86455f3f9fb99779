// Mesh copies and fills (tazu_meshcpy, tazu_meshcopy, tazu_meshboxs, tazu_MeshBOX). Even
// inputs: hostile records, rectangles and colours on exactly sized buffers. Odd inputs:
// rectangles in the screens compared with the plain loops pixel for pixel, source and target
// apart, one screen or sharing a buffer.
#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/mesh.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void call(int which, const vsk::HostScreen* target, int x, int y, int w, int h, int v) {
  switch (which) {
    case 0:
      tazu_meshcpy(I(x), I(y), I(w), I(h));
      break;
    case 1:
      tazu_meshcopy(I(w), I(h), I(v), 0);
      break;
    case 2:
      tazu_meshboxs(I(w), I(h), I(v), 0);
      break;
    default:
      tazu_MeshBOX(A(target), I(w), I(h), I(v));
  }
}

void hostile(Input& in) {
  HostileSelection sel;
  hostile_selection(in, sel);
  const int which = in.byte() % 4;
  const int x = in.hostile(-8, 48), y = in.hostile(-8, 48);
  const int w = in.hostile(-8, 48), h = in.hostile(-8, 48);
  call(which, sel.target, x, y, w, h, in.hostile(-1, 300));
}

void differential(Input& in) {
  Scene sc;
  make_scene(in, 1, 24, 14, sc);
  const int which = in.byte() % 4;
  const model::Box a = inside(in, sc.s.width, sc.s.height);
  static constexpr int kValues[] = {-1, 0, 3, 256, 10, 511, -253, 1};
  const int v = in.pick(kValues);
  Scene::Models m;
  sc.models(m);
  model::mesh(m.s(), m.t(sc), which, a, v);
  if (m.bad) return;
  if (which <= 1 ? sc.longer_than_either(a.w) : which == 2 && sc.longer_than_target(a.w)) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  call(which, sc.tgt(), a.x, a.y, a.w, a.h, v);
  static const char* const kNames[] = {"tazu_meshcpy", "tazu_meshcopy", "tazu_meshboxs",
                                       "tazu_MeshBOX"};
  VSK_FUZZ_CALL("area %d,%d %dx%d value %d", a.x, a.y, a.w, a.h, v);
  sc.check(m, kNames[which]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
