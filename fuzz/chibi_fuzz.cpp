// Sprite slots: captures (chibi_Get, chibi_GetF), compression and draws (chibi_Put plain, with
// clear colour and full colour, chibi_PutM, compressed slots). Even inputs: hostile records,
// slot sizes, positions, keys and clips on exactly sized buffers. Odd inputs: captures and
// draws compared with the plain loops pixel for pixel; a compressed slot draws exactly what
// its plain slot draws.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"

using namespace fuzz;

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "chibi fuzz: %s\n", what);
  std::abort();
}

void hostile(Input& in) {
  const int bpp = in.coin() ? 3 : 1;
  if (in.byte() < 8) chibi_Init(0, 0, 0, 0);
  HostileScreen s, t;
  hostile_screen(in, bpp, s);
  // A full-colour slot reads the record as a 24-bit screen; an 8-bit slot goes now and then
  // onto a 24-bit screen's larger buffer.
  hostile_screen(in, bpp == 1 && in.byte() < 32 ? 3 : bpp, t, 40, 1 << 14, bpp == 1);
  const int n = in.byte() % 3 == 0 ? in.hostile(-1, 3) : 1;
  const int w = in.hostile(-2, 44), h = in.hostile(-2, 44);
  // A slot's buffer is as large as the script asks; keep it cheap.
  if (std::int64_t{w} * h <= (1 << 14) || w <= 0 || h <= 0) {
    (bpp == 3 ? chibi_GetF : chibi_Get)(A(s.get()), I(n), I(w), I(h));
  }
  if (in.coin()) {
    const std::int32_t length = chibi_Compress(I(n), 0, 0, 0);
    if (const vsk::ChibiSlot* c = vsk::chibi_filled(n); c != nullptr && c->fullColour == 0)
      require(-length >= 4 && -length <= vsk::chibi_pixel_bytes(c->width, c->height, 1) + 4,
              "compressed length");
  }
  chibi_Put(A(t.get()), I(n), I(in.hostile(0, 1)), 0);
  chibi_SetCLIP(I(in.hostile(-8, 48)), I(in.hostile(-8, 48)), I(in.hostile(-8, 48)),
                I(in.hostile(-8, 48)));
  chibi_PutM(A(t.get()), I(n), I(in.hostile(-1, 12)), 0);
  chibi_GetInfo(I(n), I(in.byte() % 6), 0, 0);
  chibi_Free(I(in.hostile(-1, 4)), I(in.hostile(-1, 4)), 0, 0);
  if (vsk::chibi_in_range(n)) vsk::chibi_release(n);
}

void differential(Input& in) {
  const int bpp = in.byte() % 4 == 0 ? 3 : 1;
  Scene sc;
  make_scene(in, bpp, 40, 20, sc);
  // The slot: a capture of a rectangle inside the source, or (as the loaders make them) any
  // size with its pixels set directly.
  const model::Box r = inside(in, sc.s.width, sc.s.height);
  sc.s.curX = r.x;
  sc.s.curY = r.y;
  const bool direct = bpp == 1 && in.byte() < 96;
  const int w = direct ? 1 + r.w % 41 : bpp == 1 ? r.w / 4 * 4 : (r.w * 3 / 4 * 4) / 3;
  const int h = direct ? 1 + r.h % 21 : r.h;
  if (direct) {
    if (w <= 0 || h <= 0) return;
    vsk::ChibiSlot& s = vsk::g_chibi[1];
    s.width = w;
    s.height = h;
    require(vsk::chibi_fill_buffer(s, std::int64_t{w} * h + 4), "slot buffer");
    paint(s.data, std::size_t(w) * h, in.byte(), 1 + in.byte() % 4);
  } else {
    Scene::Models m;
    sc.models(m);
    const std::vector<std::uint8_t> want = model::capture(m.s(), w, h);
    if (m.bad || w <= 0 || h <= 0) return;
    (bpp == 3 ? chibi_GetF : chibi_Get)(A(sc.src()), 1, I(r.w), I(h));
    const vsk::ChibiSlot* slot = vsk::chibi_filled(1);
    require(slot != nullptr && slot->width == w && slot->height == h, "capture size");
    require(std::memcmp(slot->data, want.data(), want.size()) == 0, "capture differs from model");
  }
  const std::uint8_t* held = vsk::g_chibi[1].data;
  const std::vector<std::uint8_t> pixels(held, held + std::size_t(w) * h * bpp);
  vsk::HostScreen& T = sc.layout == Scene::kSame ? sc.s : sc.t;
  T.curX = in.range(-w, T.width);
  T.curY = in.range(-h, T.height);
  const int how = bpp == 3 ? 0 : in.byte() % 4;  // plain, clear colour, PutM, compressed
  static constexpr int kKeys[] = {-1, 0, 3, 256, 10, 1, 2};
  const int key = in.pick(kKeys);
  const model::Corners clip{in.range(-2, 40), in.range(-2, 20), in.range(-2, 40), in.range(-2, 20)};
  const int transparent = how == 1 ? 1 : 0;
  Scene::Models m;
  sc.models(m);
  model::View& mt = m.t(sc);
  if (bpp == 3) {
    if (w == T.width && h == T.height) mt.curX = mt.curY = 0;  // lands at the origin
    model::put24(mt, pixels.data(), w, h);
  } else if (how == 2) {
    model::putm(mt, pixels.data(), w, h, key, clip);
  } else {
    model::put8(mt, pixels.data(), w, h, transparent != 0);
  }
  if (m.bad) return;
  if (how == 3) chibi_Compress(1, 0, 0, 0);
  if (how == 2) {
    chibi_SetCLIP(I(clip.x1), I(clip.y1), I(clip.x2 - clip.x1 + 1), I(clip.y2 - clip.y1 + 1));
    chibi_PutM(A(sc.tgt()), 1, I(key), 0);
  } else {
    chibi_Put(A(sc.tgt()), 1, I(transparent), 0);
  }
  VSK_FUZZ_CALL("slot %dx%d at %d,%d key %d clip %d,%d-%d,%d", w, h, T.curX, T.curY, key, clip.x1,
                clip.y1, clip.x2, clip.y2);
  static const char* const kNames[] = {"chibi_Put", "chibi_Put (clear colour)", "chibi_PutM",
                                       "chibi_Put (compressed)"};
  sc.check(m, bpp == 3 ? "chibi_Put (full colour)" : kNames[how]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  choose_paths(in);
  vsk::g_chibi_clip = {};
  if (in.coin())
    differential(in);
  else
    hostile(in);
  chibi_AllFree(0, 0, 0, 0);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
