// Fade copies (tazu_GFade, tazu_GFade2). Even inputs: hostile records, copy regions, levels and
// keys on exactly sized buffers. Odd inputs: regions in and around the screens, compared with
// the plain loops pixel for pixel, source and target apart, one screen or sharing a buffer.
#include <cstdlib>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/fade.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void hostile(Input& in) {
  // Screens that overlap a byte apart take the fade pixel by pixel: one input in 16 has
  // buffers of 16 KiB, the rest 1 KiB.
  const bool big = in.byte() < 16;
  HostileSelection sel;
  hostile_selection(in, sel, 40, big ? 1 << 14 : 1 << 10);
  hostile_copyset(in);
  std::uint8_t pattern[16];
  for (auto& b : pattern) b = in.byte();
  if (in.coin())
    tazu_GFade2(A(pattern), 0, 0, 0);
  else
    tazu_GFade(I(in.hostile(0, 255)), I(in.hostile(-1, 12)), 0, 0);
}

void differential(Input& in) {
  Scene sc;
  make_scene(in, 1, 24, 14, sc);
  const model::Box reg = in.byte() < 64 ? model::Box{in.range(-2, 12), in.range(-2, 10),
                                                     in.range(-12, 12), in.range(-8, 8)}
                                        : inside(in, sc.s.width, sc.s.height);
  const bool second = in.coin();
  const int level = in.range(-300, 600);
  static constexpr int kKeys[] = {-1, 0, 3, 256, 10, 1};
  const int key = in.pick(kKeys);
  std::uint8_t pattern[16];
  const int density = in.byte();
  for (auto& e : pattern)
    e = in.byte() < density ? 0 : static_cast<std::uint8_t>(1 + in.byte() % 255);
  Scene::Models m;
  sc.models(m);
  if (second)
    model::gfade2(m.s(), m.t(sc), reg, pattern);
  else
    model::gfade(m.s(), m.t(sc), reg, level, key);
  if (m.bad || sc.longer_than_either(std::abs(reg.w))) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_copyset(I(reg.x), I(reg.y), I(reg.w), I(reg.h));
  if (second)
    tazu_GFade2(A(pattern), 0, 0, 0);
  else
    tazu_GFade(I(level), I(key), 0, 0);
  VSK_FUZZ_CALL("region %d,%d %dx%d level %d key %d pattern %s", reg.x, reg.y, reg.w, reg.h, level,
                key, second ? "yes" : "no");
  sc.check(m, second ? "tazu_GFade2" : "tazu_GFade");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
