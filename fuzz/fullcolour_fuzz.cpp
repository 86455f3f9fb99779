// Full-colour fades (tazu_gfini, tazu_gfcopy, tazu_gfdec, tazu_gfinc). Even inputs: hostile
// records, window sizes, levels and colours on exactly sized 24-bit buffers. Odd inputs:
// windows compared with the plain loops pixel for pixel, window and picture apart, one screen
// or sharing a buffer.
#include <algorithm>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/fullcolour.h"

using namespace fuzz;

namespace {

void call(int which, const vsk::HostScreen* picture, int level, const int rgb[3]) {
  switch (which) {
    case 0:
      tazu_gfcopy(A(picture), I(level), 0, 0);
      break;
    case 1:
      tazu_gfdec(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
      break;
    default:
      tazu_gfinc(I(rgb[0]), I(rgb[1]), I(rgb[2]), 0);
  }
}

void hostile(Input& in) {
  HostileScreen w, p;
  hostile_screen(in, 3, w);
  const bool same = in.coin();
  if (!same) hostile_screen(in, 3, p);
  tazu_gfini(in.byte() < 8 ? 0 : A(w.get()), I(in.hostile(-4, 48)), I(in.hostile(-4, 48)), 0);
  w.rec.curX = in.hostile(-8, 48);  // the window stays where it was set
  const int rgb[3] = {in.hostile(0, 255), in.hostile(0, 255), in.hostile(0, 255)};
  call(in.byte() % 3, same ? w.get() : p.get(), in.hostile(-10, 110), rgb);
}

void differential(Input& in) {
  Scene sc;
  make_scene(in, 3, 16, 12, sc);
  // Some black picture pixels.
  const int black = in.byte();
  {
    std::uint32_t h = 7;
    vsk::HostScreen& P = sc.layout == Scene::kSame ? sc.s : sc.t;
    for (std::int64_t i = 0, n = std::int64_t{P.width} * P.height; i < n; ++i) {
      h = h * 1103515245u + 12345u;
      if ((h >> 24) < static_cast<unsigned>(black) / 4) std::memset(P.pixels + 3 * i, 0, 3);
    }
  }
  const int ww = in.range(-2, std::max(16, sc.s.width)), wh = in.range(-2, 12);
  const int which = in.byte() % 3;
  const int level = in.range(-50, 150);
  const int rgb[3] = {in.range(-300, 600), in.range(-300, 600), in.range(-300, 600)};
  Scene::Models m;
  sc.models(m);
  const int fw = ww == 0 ? sc.s.width : ww, fh = wh == 0 ? sc.s.height : wh;
  model::fullcolour(m.s(), m.t(sc), which, model::Box{sc.s.curX, sc.s.curY, fw, fh}, level, rgb);
  if (m.bad || sc.longer_than_source(std::int64_t{fw} * 3) ||
      (which == 0 && sc.longer_than_target(std::int64_t{fw} * 3)))
    return;
  tazu_gfini(A(sc.src()), I(ww), I(wh), 0);
  if (sc.layout != Scene::kSame) sc.s.curX = in.range(-2, 16);  // the window stays put
  call(which, sc.tgt(), level, rgb);
  VSK_FUZZ_CALL("window %dx%d level %d rgb %d %d %d", ww, wh, level, rgb[0], rgb[1], rgb[2]);
  static const char* const kNames[] = {"tazu_gfcopy", "tazu_gfdec", "tazu_gfinc"};
  sc.check(m, kNames[which]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_split_target(data, size, differential, hostile, [] { vsk::g_fade_window = {}; });
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
