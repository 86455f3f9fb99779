// Sprite slots: captures (chibi_Get, chibi_GetF), compression and draws (chibi_Put plain, with
// clear colour and full colour, chibi_PutM, compressed slots). Even inputs: hostile records,
// slot sizes, positions, keys and clips on exactly sized buffers. Odd inputs: captures and
// draws compared with the plain loops pixel for pixel; a compressed slot draws exactly what
// its plain slot draws. After either, an input may go on with the shared step: a screen laid
// over the slot's own bytes, drawn in the exact read-after-write order and compared with the
// plain loops of that order.
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// Keys of the draws: none, the usual ones, one no pixel can equal.
constexpr int kKeys[] = {-1, 0, 3, 256, 10, 1, 2};
// The draws by their number: plain, clear colour, PutM, compressed.
constexpr const char* kNames[] = {"chibi_Put", "chibi_Put (clear colour)", "chibi_PutM",
                                  "chibi_Put (compressed)"};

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
  sc.check(m, bpp == 3 ? "chibi_Put (full colour)" : kNames[how]);
}

// Pixels of a few colours in which a word now and then repeats the one before, so that the
// compressed slots have runs.
void paint_runs(Input& in, std::uint8_t* p, std::size_t n) {
  paint(p, n, in.byte(), 1 + in.byte() % 6);
  const unsigned chance = in.byte();
  std::uint32_t h = 0x2545F491u * (chance + 1u);
  for (std::size_t j = 4; j + 4 <= n; j += 4) {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    if ((h & 255) < chance) std::memcpy(p + j, p + j - 4, 4);
  }
}

// Slot 1 and a screen in one block, the screen starting d bytes after the slot's bytes: mostly
// so that the two meet, which takes the draws onto their ordered loops, now and then apart.
// The slot's bytes are those a capture or loader leaves (w * h pixels and 4 spare bytes) or
// the compressed stream, now and then cut short.
void shared(Input& in) {
  using vsk::g_chibi;
  const int how = in.byte() % 4;  // plain, clear colour, PutM, compressed
  // Now and then a slot above the size the compressed draw expands on the stack.
  const bool big = in.byte() >= 232;
  const int w = big ? in.range(1, 160) : in.range(1, 40);
  const int h = big ? in.range(52, 100) : in.range(1, 20);
  const int W = big ? in.range(1, 200) : in.range(1, 48);
  const int H = in.range(1, 24);
  std::vector<std::uint8_t> bytes(std::size_t(w) * h + 4);
  paint_runs(in, bytes.data(), bytes.size());
  if (how == 3) {
    vsk::ChibiSlot& c = g_chibi[2];
    c.width = w;
    c.height = h;
    require(vsk::chibi_fill_buffer(c, std::int64_t{w} * h + 4), "slot buffer");
    std::memcpy(c.data, bytes.data(), std::size_t(w) * h);
    chibi_Compress(2, 0, 0, 0);
    bytes.assign(c.data, c.data + c.size);
    vsk::chibi_release(2);
    if (in.byte() < 48) bytes.resize(static_cast<std::size_t>(in.range(0, int(bytes.size()))));
  }
  const std::int64_t S = static_cast<std::int64_t>(bytes.size()), T = std::int64_t{W} * H;
  const std::uint8_t apart = in.byte();
  const std::int64_t d = apart < 24   ? S + apart % 5
                         : apart < 48 ? -T - apart % 5
                                      : in.range(static_cast<int>(1 - T), static_cast<int>(S - 1));
  const std::int64_t slotAt = std::max<std::int64_t>(0, -d), screenAt = slotAt + d;
  Block block;
  block.make(static_cast<std::size_t>(std::max(slotAt + S, screenAt + T)));
  paint(block.p.get(), block.n, in.byte(), 2 + in.byte() % 14, 100);
  std::memcpy(block.p.get() + slotAt, bytes.data(), bytes.size());

  vsk::HostScreen screen{};
  screen.width = W;
  screen.height = H;
  screen.pixels = block.p.get() + screenAt;
  screen.curX = in.hostile(-w - 4, W + 4);
  screen.curY = in.hostile(-h - 4, H + 4);
  const int key = in.pick(kKeys);
  const model::Corners clip{in.range(-2, W + 1), in.range(-2, H + 1), in.range(-2, W + 1),
                            in.range(-2, H + 1)};

  std::vector<std::uint8_t> want(block.p.get(), block.p.get() + block.n);
  const model::Shared m{want.data(), screenAt, W, H, screen.curX, screen.curY, slotAt, w, h};
  if (how == 2)
    model::putm_shared(m, key, clip);
  else if (how == 3)
    model::expand_shared(m, S);
  else
    model::put8_shared(m, how == 1);

  g_chibi[1] = vsk::ChibiSlot{w, h, 0, std::uint8_t(how == 3), block.p.get() + slotAt, S};
  if (how == 2) {
    chibi_SetCLIP(I(clip.x1), I(clip.y1), I(clip.x2 - clip.x1 + 1), I(clip.y2 - clip.y1 + 1));
    chibi_PutM(A(&screen), 1, I(key), 0);
  } else {
    chibi_Put(A(&screen), 1, I(how == 1), 0);
  }
  g_chibi[1] = vsk::ChibiSlot{};  // the block is not the store's to free
  if (std::equal(want.begin(), want.end(), block.p.get())) return;
  std::fprintf(stderr,
               "%s on the slot's own bytes: export and model differ\n  slot %dx%d, %lld bytes at "
               "%lld; screen %dx%d at %d,%d, buffer at %lld; key %d clip %d,%d-%d,%d\n",
               kNames[how], w, h, static_cast<long long>(S), static_cast<long long>(slotAt), W, H,
               screen.curX, screen.curY, static_cast<long long>(screenAt), key, clip.x1, clip.y1,
               clip.x2, clip.y2);
  for (std::size_t i = 0; i < block.n; ++i)
    if (block.p[i] != want[i]) {
      std::fprintf(stderr, "  first difference at byte %zu: %d, model %d\n", i, block.p[i],
                   want[i]);
      break;
    }
  std::abort();
}

// The shared step follows the first steps only where this byte comes next, so that the inputs
// made before it still take the paths they took.
constexpr std::uint8_t kSharedStep = 0xC5;

// The first steps: the copy kernels, then a differential or hostile input.
void first_steps(Input& in) {
  choose_paths(in);
  vsk::g_chibi_clip = {};
  if (in.coin())
    differential(in);
  else
    hostile(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  first_steps(in);
  if (in.byte() == kSharedStep) {
    chibi_AllFree(0, 0, 0, 0);
    shared(in);
  }
  chibi_AllFree(0, 0, 0, 0);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  geometry_seeds(out);
  // Shared steps: a seed cut where its first steps end, the marker, then the step's bytes.
  std::vector<std::string> more;
  geometry_seeds(&more, 48, 96);
  for (std::size_t k = 0; k < more.size(); ++k) {
    std::string& v = more[k];
    Input in(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
    first_steps(in);
    chibi_AllFree(0, 0, 0, 0);
    if (in.left() < 40) continue;
    std::string step = v.substr(v.size() - in.left());
    step[0] = static_cast<char>(k % 4);  // each draw
    out->push_back(v.substr(0, v.size() - in.left()) + char(kSharedStep) + step);
  }
}
