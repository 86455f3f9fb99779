// The comparison benchmark, native side: every case against what a user would pick instead
// (memcpy, SDL2 blits, SDL_SoftStretch, SDL2_gfx, pixman, libpng, the plain loop), each
// output checked before it is timed, and one table with the DLL's times beside them.
//
// Usage: veskaro_compare [--time S] [--passes N] [--quick] [--dll FILE | --dll-pipe DIR] [--list]
//                        [FILTER...]
//   --time S        seconds per case and side, shared among its contenders (default 1)
//   --passes N      passes over the cases that share that time (default 2)
//   --dll FILE      the DLL host's result lines, from a run of its own
//   --dll-pipe DIR  the DLL host waiting at DIR/to_dll and DIR/from_dll (see scripts/bench)
#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cases.h"
#include "chibi/exports.h"
#include "effects/fade.h"
#include "effects/fullcolour.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "effects/rotate.h"
#include "effects/scale.h"
#include "formats/exports.h"
#include "frame/exports.h"

namespace vbench {
namespace {

// The macro stringizes the same identifier it takes the address of, so a key cannot drift from its
// function, and each listed export must have exactly the type Fn. The table is built on the first
// call. An unlisted name gives nullptr, so a case that calls a further export needs an entry here
// as well as its own code.
Fn find_native(const char* name) {
  static const std::map<std::string, Fn> table = {
#define VB_EXPORT(n) {#n, &n}
      VB_EXPORT(tazu_fset),     VB_EXPORT(tazu_tset),    VB_EXPORT(tazu_copyset),
      VB_EXPORT(tazu_gcopy),    VB_EXPORT(tazu_gcopy2),  VB_EXPORT(tazu_zoomcopy),
      VB_EXPORT(tazu_rotset),   VB_EXPORT(tazu_rotpos),  VB_EXPORT(tazu_rotclip),
      VB_EXPORT(tazu_rotcopy),  VB_EXPORT(tazu_mozcopy), VB_EXPORT(tazu_meshcpy),
      VB_EXPORT(tazu_GFade),    VB_EXPORT(tazu_GFade2),  VB_EXPORT(tazu_gfini),
      VB_EXPORT(tazu_gfcopy),   VB_EXPORT(tazu_gfdec),   VB_EXPORT(tazu_gfinc),
      VB_EXPORT(chibi_Free),    VB_EXPORT(chibi_Get),    VB_EXPORT(chibi_Compress),
      VB_EXPORT(chibi_Put),     VB_EXPORT(chibi_PutM),   VB_EXPORT(chibi_SetCLIP),
      VB_EXPORT(tazu_PCP2Load),
#undef VB_EXPORT
  };
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- peers

// A peer: its work, an optional restart before each repetition, and the check of its output
// ("" when it did the job).
struct Peer {
  std::string name;
  std::function<void()> run;
  // May be empty, and run() tests it before calling. In an in-place case a peer without it is
  // timed with no restart at all.
  std::function<void()> reset;
  std::function<std::string()> check;
};

// Built once on first use and kept until the program ends. Sources and destinations share this one
// palette so that SDL copies index bytes unchanged. With two differing palettes it would translate
// each index to the nearest colour of the other, and the byte comparisons would fail.
SDL_Palette* shared_palette() {
  static SDL_Palette* pal = [] {
    SDL_Palette* p = SDL_AllocPalette(256);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
      std::uint8_t rgb[3];
      palette(static_cast<std::uint8_t>(i), rgb);
      colours[i] = SDL_Color{rgb[0], rgb[1], rgb[2], 255};
    }
    SDL_SetPaletteColors(p, colours, 0, 256);
    return p;
  }();
  return pal;
}

// An SDL view of 8-bit rows in memory. The host's rows are bottom-up, so SDL sees every picture
// upside down; copies and blits to mirrored places give the same bytes.
struct Surface {
  SDL_Surface* s = nullptr;
  // The surface borrows the pixels: SDL neither copies nor frees them, so the memory must outlive
  // this object. The pitch passed is w, which means rows must be packed with one byte per pixel
  // and no padding.
  Surface(std::uint8_t* pixels, int w, int h) {
    s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 8, w, SDL_PIXELFORMAT_INDEX8);
    if (s == nullptr) throw std::runtime_error(SDL_GetError());
    SDL_SetSurfacePalette(s, shared_palette());
  }
  ~Surface() { SDL_FreeSurface(s); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
};

// State the peers of one case keep alive.
struct PeerState {
  // Blocks come first because members are destroyed in reverse order: the surfaces go before the
  // memory they may view. The pixman images are released even earlier, in the destructor body,
  // while their bits still exist.
  std::vector<std::unique_ptr<Block>> blocks;
  std::vector<std::unique_ptr<Surface>> surfaces;
  std::vector<pixman_image_t*> images;
  // start is the untouched picture that peers_for copies and the restarts put back. expect is
  // scratch space for the check in zoom_peers, which rebuilds it when needed.
  std::vector<std::uint8_t> start, expect;
  // The last result of rotozoomSurface, owned here. Each new draw frees the one before, so what
  // remains after a run is the picture the check reads.
  SDL_Surface* rotated = nullptr;
  std::string png;
  ~PeerState() {
    for (auto* i : images) pixman_image_unref(i);
    if (rotated != nullptr) SDL_FreeSurface(rotated);
    if (!png.empty()) std::remove(png.c_str());
  }
  // The returned reference stays valid when more blocks are added, because the vector holds
  // pointers and only those move when it grows. surface() below relies on the same thing.
  Block& block(std::size_t size, std::size_t offset) {
    blocks.push_back(std::make_unique<Block>(size, offset));
    return *blocks.back();
  }
  SDL_Surface* surface(std::uint8_t* p, int w, int h) {
    surfaces.push_back(std::make_unique<Surface>(p, w, h));
    return surfaces.back()->s;
  }
};

std::string same(const std::uint8_t* got, const std::uint8_t* want, std::size_t n, int width) {
  return compare_bytes(got, want, n, width);
}

// Bytes within `tol` of the expected ones.
std::string near(const std::uint8_t* got, const std::uint8_t* want, std::size_t n, int tol) {
  // Counts every byte out of tolerance but remembers only the first position. With tol 2, a wanted
  // 100 accepts 98 to 102, and 103 counts as bad.
  std::size_t bad = 0, first = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (std::abs(int(got[i]) - int(want[i])) > tol) {
      if (bad++ == 0) first = i;
    }
  if (bad == 0) return "";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%zu bytes off by more than %d; first at %zu: %u, not about %u",
                bad, tol, first, got[first], want[first]);
  return buf;
}

void copy_peers(CopyCase& c, PeerState& st, std::vector<Peer>& out) {
  // Every contender writes the case's own output buffer: the same placement for all.
  const std::size_t n = c.src->size();
  const int w = c.src->width(), h = c.src->height();
  std::uint8_t* d = c.dst->pixels();
  const std::uint8_t* s = c.src->pixels();
  const std::uint8_t* want = c.refdst->pixels();
  // The closure holds plain pointers into the case's buffers, so it reads whatever refdst contains
  // when it is called. run() therefore has to redo the plain loop into the reference before it
  // asks for the check.
  auto check = [=] { return same(d, want, n, w); };
  // st is captured by reference, so the PeerState must not move once its peers exist. run()
  // guarantees that by keeping it inside a Run on the heap.
  auto restart = [&st, d] { std::memcpy(d, st.start.data(), st.start.size()); };
  if (c.key < 0) {
    out.push_back({"memcpy", [=] { std::memcpy(d, s, n); }, restart, check});
    return;
  }
  SDL_Surface* to = st.surface(d, w, h);
  // Colour key and RLE flag belong to the surface, so each variant needs a source view of its own
  // over the same pixels. SDL builds the RLE form at the first blit; the untimed check run in
  // run() does that blit, which keeps the encoding out of the measured times.
  for (const bool rle : {true, false}) {
    SDL_Surface* from = st.surface(c.src->pixels(), w, h);
    SDL_SetColorKey(from, SDL_TRUE, static_cast<Uint32>(c.key));
    SDL_SetSurfaceRLE(from, rle ? 1 : 0);
    out.push_back({rle ? "SDL RLE" : "SDL key",
                   [=] { SDL_BlitSurface(from, nullptr, to, nullptr); }, restart, check});
  }
}

void zoom_peers(ZoomCase& c, PeerState& st, std::vector<Peer>& out) {
  const std::size_t n = c.dst->size();
  std::uint8_t* d = c.dst->pixels();
  SDL_Surface* from = st.surface(c.src->pixels(), c.src->width(), c.src->height());
  SDL_Surface* to = st.surface(d, c.tw, c.th);
  // In SDL's upside-down view the region's rows are the last sh rows.
  const SDL_Rect sr{0, c.src->height() - c.sh, c.sw, c.sh};
  const SDL_Rect dr{0, 0, c.tw, c.th};
  const std::uint8_t* want = c.refdst->pixels();
  const Screen* src = c.src.get();
  const int sw = c.sw, sh = c.sh, tw = c.tw, th = c.th;
  // Two pictures are accepted: the plain loop's, or the one SDL gets by sampling at pixel centres.
  // The second is worked out only when the first comparison fails. A result that mixes the two
  // does not pass.
  auto check = [=, &st]() -> std::string {
    if (same(d, want, n, tw).empty()) return "";
    // SDL samples pixel centres: build that picture in its own view and compare.
    st.expect.assign(n, 0);
    // Steps are 16.16 fixed point, and starting half a step in gives the centre. Shrinking 640 to
    // 320 makes incx 131072, or 2.0: x = 0 reads (65536 + 0) >> 16 = column 1, and x = 1 reads
    // 196608 >> 16 = column 3. Sizes must stay below 32768 or the shift by 16 overflows an int.
    const int incx = (sw << 16) / tw, incy = (sh << 16) / th;
    for (int y = 0; y < th; ++y) {
      const int sy = sr.y + ((incy / 2 + y * incy) >> 16);
      for (int x = 0; x < tw; ++x) {
        const int sx = (incx / 2 + x * incx) >> 16;
        st.expect[static_cast<std::size_t>(y) * tw + x] =
            src->pixels()[static_cast<std::size_t>(sy) * src->width() + sx];
      }
    }
    return same(d, st.expect.data(), n, tw);
  };
  out.push_back({"SDL_SoftStretch",
                 [=] {
                   SDL_Rect a = sr, b = dr;
                   SDL_SoftStretch(from, &a, to, &b);
                 },
                 nullptr, check});
}

void rotate_peers(RotateCase& c, PeerState& st, std::vector<Peer>& out) {
  SDL_Surface* from = st.surface(c.src->pixels(), c.src->width(), c.src->height());
  const double deg = c.degrees;
  const int draws = c.draws;
  PeerState* s = &st;
  auto run = [=] {
    for (int i = 0; i < draws; ++i) {
      // rotozoomSurface allocates a new surface for every call, so the earlier one is freed here.
      // The peer's time thus includes one allocation and one release per draw, which belong to the
      // cost of using this library call.
      if (s->rotated != nullptr) SDL_FreeSurface(s->rotated);
      s->rotated = rotozoomSurface(from, deg, 1.0, SMOOTHING_OFF);
    }
  };
  // The peer's own sampling is not ours: every pixel well inside the turned picture must be
  // one of the source pixels around the exact position, for one of the two turn directions.
  const int want_w = c.dst->width(), want_h = c.dst->height();
  auto check = [=]() -> std::string {
    SDL_Surface* r = s->rotated;
    if (r == nullptr || r->format->BytesPerPixel != 1) return "no 8-bit result";
    // The check walks the result and turns each pixel centre back into the source, measured from
    // the two picture centres. For 90 degrees ca is about 0 and sa is 1, so dir 1 reads source (cx
    // - dy, cy + dx) and dir -1 reads (cx + dy, cy - dx).
    const double a = deg * 3.14159265358979323846 / 180.0, ca = std::cos(a), sa = std::sin(a);
    const int sw = from->w, sh = from->h;
    const double cx = sw / 2.0, cy = sh / 2.0, ox = r->w / 2.0, oy = r->h / 2.0;
    const auto* sp = static_cast<const std::uint8_t*>(from->pixels);
    const auto* rp = static_cast<const std::uint8_t*>(r->pixels);
    long best_bad = -1, inside = 0;
    for (const int dir : {1, -1}) {
      long bad = 0;
      inside = 0;
      // Every third pixel of a big picture, every pixel of a sprite.
      const int step = r->w * r->h > 100000 ? 3 : 1;
      for (int y = 0; y < r->h; y += step)
        for (int x = 0; x < r->w; x += step) {
          const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
          const double fx = cx + dx * ca - dir * dy * sa, fy = cy + dir * dx * sa + dy * ca;
          // Positions near the source's edge are skipped. With fx between 2 and sw - 3, the
          // columns int(fx) - 1 to int(fx) + 1 lie between 1 and sw - 2, so the search of
          // neighbours below cannot leave the picture; the same holds for the rows.
          if (fx < 2 || fy < 2 || fx > sw - 3 || fy > sh - 3) continue;
          ++inside;
          // The result is SDL's own allocation and its rows may be padded, so it is indexed by
          // pitch. The source view was made with a pitch equal to its width, which is why sw
          // serves as the row length there.
          const std::uint8_t v = rp[static_cast<std::size_t>(y) * r->pitch + x];
          bool found = false;
          // Any of the nine pixels around the exact position will do, since libraries round
          // differently. The loops stop at the first match.
          for (int j = -1; j <= 1 && !found; ++j)
            for (int i = -1; i <= 1 && !found; ++i)
              found = sp[static_cast<std::size_t>(int(fy) + j) * sw + int(fx) + i] == v;
          bad += !found;
        }
      if (best_bad < 0 || bad < best_bad) best_bad = bad;
    }
    // Up to one percent of mismatches passes, taken from the better of the two directions: with
    // 50000 pixels inside, 500 are accepted and 501 are not. Fewer than 1000 tested pixels is a
    // failure too, so a tiny or empty result cannot pass for lack of evidence.
    if (inside < 1000 || best_bad * 100 > inside)
      return std::to_string(best_bad) + " of " + std::to_string(inside) +
             " pixels not from the turned picture";
    // The size is compared only when a unit is a single draw, because only then does the case's
    // output hold just the one turned picture. Six pixels of slack allow for different rounding of
    // the bounding box.
    if (draws == 1 && (std::abs(r->w - want_w) > 6 || std::abs(r->h - want_h) > 6))
      return "result of " + std::to_string(r->w) + "x" + std::to_string(r->h);
    return "";
  };
  out.push_back({"rotozoomSurface", run, nullptr, check});
}

// The check is empty on purpose: the reference comes from this same plain(), so comparing would
// test the loop against itself. The work goes to out(), the buffer the other contenders write, not
// to ref(). The case is held by pointer and must outlive the peer.
void plain_peer(Case& c, std::vector<Peer>& out, std::function<void()> reset) {
  Case* p = &c;
  out.push_back(
      {"plain loop", [p] { p->plain(p->out()); }, std::move(reset), [] { return std::string(); }});
}

// The image borrows bits and does not free them; st takes over only the image handle. The stride
// is in bytes and pixman requires a multiple of four, which a 640-pixel row of 24-bit pixels meets
// with 1920.
pixman_image_t* image(PeerState& st, pixman_format_code_t f, int w, int h, std::uint8_t* bits,
                      int stride) {
  pixman_image_t* i =
      pixman_image_create_bits(f, w, h, reinterpret_cast<std::uint32_t*>(bits), stride);
  if (i == nullptr) throw std::runtime_error("pixman_image_create_bits failed");
  st.images.push_back(i);
  return i;
}

void colour_peers(ColourCase& c, PeerState& st, std::vector<Peer>& out) {
  const int w = c.window->width(), h = c.window->height();
  const std::size_t n = c.window->size();
  Screen* window = c.window.get();
  std::vector<std::uint8_t>* start = &c.start;
  plain_peer(c, out, [=] { std::memcpy(window->pixels(), start->data(), start->size()); });

  // The same bytes as pixman's 24-bit format (r8g8b8 is blue, green, red in memory), and the
  // pixels widened to pixman's own 32-bit format.
  Block& win32 = st.block(static_cast<std::size_t>(w) * h * 4, 0);
  Block& pic32 = st.block(static_cast<std::size_t>(w) * h * 4, 0);
  std::vector<std::uint8_t> start32(static_cast<std::size_t>(w) * h * 4);
  // Repacks three bytes per pixel into four: pixel 2 moves from bytes 6 to 8 to bytes 8 to 10, and
  // byte 11 becomes 255. This assumes the window has no row padding, so that n is w * h * 3.
  for (std::size_t i = 0, j = 0; i < n; i += 3, j += 4) {
    std::memcpy(&start32[j], &c.start[i], 3);
    start32[j + 3] = 255;
    std::memcpy(pic32.data() + j, c.picture->pixels() + i, 3);
    pic32.data()[j + 3] = 255;
  }
  pixman_image_t* d24 = image(st, PIXMAN_r8g8b8, w, h, c.window->pixels(), w * 3);
  pixman_image_t* p24 = image(st, PIXMAN_r8g8b8, w, h, c.picture->pixels(), w * 3);
  pixman_image_t* d32 = image(st, PIXMAN_x8r8g8b8, w, h, win32.data(), w * 4);
  pixman_image_t* p32 = image(st, PIXMAN_x8r8g8b8, w, h, pic32.data(), w * 4);
  std::uint8_t* const w24 = c.window->pixels();
  std::uint8_t* const w32 = win32.data();
  auto reset24 = [=] { std::memcpy(w24, start->data(), n); };
  // Held through a shared pointer because the closures outlive this function and std::function may
  // copy them; copies then share one buffer instead of duplicating a whole picture. start32 is
  // moved from here and must not be read afterwards. shared_expect below works the same way.
  auto shared32 = std::make_shared<std::vector<std::uint8_t>>(std::move(start32));
  auto reset32 = [=] { std::memcpy(w32, shared32->data(), shared32->size()); };

  // What pixman computes: exact for ADD, rounded for OVER.
  std::vector<std::uint8_t> expect(n);
  pixman_image_t *src = nullptr, *mask = nullptr;
  int tol = 0;
  if (c.kind == Kind::kBlend) {
    // The level is a percentage of the picture laid over the window. At level 25, a window byte of
    // 200 and a picture byte of 100 give 200 * 0.75 + 100 * 0.25 = 175. pixman gets the same
    // weight as the alpha of a solid mask, which scales the opaque picture under OVER.
    const double a = c.level / 100.0;
    for (std::size_t i = 0; i < n; ++i)
      expect[i] =
          static_cast<std::uint8_t>(std::lround(c.start[i] * (1 - a) + c.picture->pixels()[i] * a));
    const pixman_color_t m{0, 0, 0, static_cast<std::uint16_t>(a * 0xFFFF)};
    mask = pixman_image_create_solid_fill(&m);
    st.images.push_back(mask);
    tol = 2;
  } else if (c.kind == Kind::kDarken) {
    // Darkening as pixman users do it: a translucent black laid over the window.
    const double a = 8.0 / 255.0;
    for (std::size_t i = 0; i < n; ++i)
      expect[i] = static_cast<std::uint8_t>(std::lround(c.start[i] * (1 - a)));
    // Multiplying by 257 spreads an 8-bit value over pixman's 16-bit channels, so that 255 becomes
    // exactly 65535 and 8 becomes 2056. A window byte of 255 should then come out as 247. The
    // expected picture is this formula's and not the plain loop's, because the overlay is a
    // different way of darkening.
    const pixman_color_t black{0, 0, 0, 8 * 257};
    src = pixman_image_create_solid_fill(&black);
    st.images.push_back(src);
    tol = 1;
  } else {
    // Blue comes first because i % 3 follows the byte order in memory. The sum stops at 255, as
    // ADD does: 250 plus 10 stays 255 and does not wrap round to 4.
    const int add[3] = {c.b, c.g, c.r};
    for (std::size_t i = 0; i < n; ++i)
      expect[i] = static_cast<std::uint8_t>(std::min(255, c.start[i] + add[i % 3]));
    const pixman_color_t col{static_cast<std::uint16_t>(c.r * 257),
                             static_cast<std::uint16_t>(c.g * 257),
                             static_cast<std::uint16_t>(c.b * 257), 0xFFFF};
    src = pixman_image_create_solid_fill(&col);
    st.images.push_back(src);
  }
  const pixman_op_t op = c.kind == Kind::kBrighten ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  auto shared_expect = std::make_shared<std::vector<std::uint8_t>>(std::move(expect));
  // Blending composites the picture through the mask. The other two kinds composite a solid colour
  // with a null mask, so one source serves both pixel formats.
  pixman_image_t* s24 = c.kind == Kind::kBlend ? p24 : src;
  pixman_image_t* s32 = c.kind == Kind::kBlend ? p32 : src;
  out.push_back({"pixman",
                 [=] { pixman_image_composite32(op, s24, mask, d24, 0, 0, 0, 0, 0, 0, w, h); },
                 reset24, [=] { return near(w24, shared_expect->data(), n, tol); }});
  out.push_back({"pixman x8r8g8b8",
                 [=] { pixman_image_composite32(op, s32, mask, d32, 0, 0, 0, 0, 0, 0, w, h); },
                 reset32,
                 [=] {
                   // The fourth byte of each pixel carries no colour and is dropped before
                   // comparing, so both pixman peers are held to the same expected bytes.
                   std::vector<std::uint8_t> packed(n);
                   for (std::size_t i = 0, j = 0; i < n; i += 3, j += 4)
                     std::memcpy(&packed[i], w32 + j, 3);
                   return near(packed.data(), shared_expect->data(), n, tol);
                 }});
}

void sprite_peers(SpriteCase& c, PeerState& st, std::vector<Peer>& out) {
  const std::size_t n = c.screen->size();
  std::uint8_t* d = c.screen->pixels();
  SDL_Surface* to = st.surface(d, 640, 480);
  auto restart = [&st, d] { std::memcpy(d, st.start.data(), st.start.size()); };
  // What a keyed blit leaves: the sprites with colour 0 left out.
  auto keyed = std::make_shared<std::vector<std::uint8_t>>(st.start);
  for (const auto& [x0, y0] : c.at)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint8_t v = *c.sprite->px(x, y);
        if (v != 0) (*keyed)[static_cast<std::size_t>(480 - 1 - (y0 + y)) * 640 + x0 + x] = v;
      }
  const std::uint8_t* want = c.refscreen->pixels();
  const auto positions = c.at;
  auto blit = [=](SDL_Surface* from) {
    return [=] {
      for (const auto& [x, y] : positions) {
        // Turns a top-left position into SDL's upside-down view: y = 0 becomes 416, covering rows
        // 416 to 479 of the buffer. The rectangle is made afresh for each draw because
        // SDL_BlitSurface writes the clipped result back into it.
        SDL_Rect r{x, 480 - y - 64, 64, 64};
        SDL_BlitSurface(from, nullptr, to, &r);
      }
    };
  };
  if (c.mode == SpriteCase::kOpaque) {
    SDL_Surface* from = st.surface(c.sprite->pixels(), 64, 64);
    out.push_back({"SDL blit", blit(from), restart, [=] { return same(d, want, n, 640); }});
    return;
  }
  // These peers are compared with the keyed picture built above and not with the plain loop's
  // output, because the colour key leaves out every pixel of value 0.
  for (const bool rle : {true, false}) {
    SDL_Surface* from = st.surface(c.sprite->pixels(), 64, 64);
    SDL_SetColorKey(from, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(from, rle ? 1 : 0);
    out.push_back({rle ? "SDL RLE" : "SDL key", blit(from), restart,
                   [=] { return same(d, keyed->data(), n, 640); }});
  }
  if (c.mode == SpriteCase::kCompressed) {
    // The same sprite uncompressed, drawn by the same build.
    constexpr int kSlot = 2040;
    Screen* scr = c.screen.get();
    Screen* spr = c.sprite.get();
    auto run = [=] {
      for (const auto& [x, y] : positions) {
        // chibi_Put gets no coordinates in its arguments; the position travels with the screen, so
        // at() has to come before each draw.
        scr->at(x, y);
        chibi_Put(scr->arg(), kSlot, 0, 0);
      }
    };
    chibi_Free(kSlot, kSlot, 0, 0);
    spr->at(0, 0);
    chibi_Get(spr->arg(), kSlot, 64, 64);
    out.push_back({"chibi_Put plain", run,
                   [=, &st] { std::memcpy(scr->pixels(), st.start.data(), st.start.size()); },
                   [=] { return same(scr->pixels(), want, n, 640); }});
  }
}

void png_write_mem(png_structp p, png_bytep data, png_size_t len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + len);
}
// Does nothing, but has to exist: given a null flush function, libpng may fall back to its
// default, which would treat the io pointer as a FILE while it is really the vector of bytes.
void png_flush_mem(png_structp) {}

void qv_peers(QvCase& c, PeerState& st, std::vector<Peer>& out) {
  const int w = c.screen->width(), h = c.screen->height();
  // The same picture as an 8-bit palette PNG, as an image editor writes it.
  std::vector<std::uint8_t> bytes;
  {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng reports errors by jumping back to this point, where the jump is turned into an
    // exception. bytes is declared outside this block, before setjmp, so no jump skips its
    // destructor.
    if (setjmp(png_jmpbuf(p))) throw std::runtime_error("png write failed");
    png_set_write_fn(p, &bytes, png_write_mem, png_flush_mem);
    png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[256];
    for (int i = 0; i < 256; ++i) {
      std::uint8_t rgb[3];
      palette(static_cast<std::uint8_t>(i), rgb);
      pal[i] = png_color{rgb[0], rgb[1], rgb[2]};
    }
    png_set_PLTE(p, info, pal, 256);
    png_write_info(p, info);
    for (int y = 0; y < h; ++y) png_write_row(p, &c.index[static_cast<std::size_t>(y) * w]);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
  }
  // The name is stored before the file is written, so the destructor of PeerState removes the file
  // even when the write below fails halfway.
  st.png = c.file + ".png";
  {
    std::ofstream f(st.png, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + st.png);
  }
  const std::size_t n = c.screen->size();
  std::uint8_t* d = c.screen->pixels();
  const std::string file = st.png;
  // Opening, decoding and closing are all timed. An open failure just returns: in the check run
  // the screen then still holds the starting picture, and the comparison reports it.
  auto run = [=] {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // Created before setjmp so that an error jump out of the decoder does not pass over its
    // construction or destruction. Either way control reaches the clean-up of the read struct and
    // the file.
    std::vector<png_bytep> rows(h);
    if (setjmp(png_jmpbuf(p)) == 0) {
      png_init_io(p, f);
      png_read_info(p, info);
      // Each row pointer flips the picture into the bottom-up screen: for 640 x 480, PNG row 0
      // goes to byte 479 * 640 = 306560 and row 479 to byte 0. No conversion is requested, so the
      // palette indexes arrive as they are, one byte per pixel.
      for (int y = 0; y < h; ++y) rows[y] = d + static_cast<std::size_t>(h - 1 - y) * w;
      png_read_image(p, rows.data());
      png_read_end(p, nullptr);
    }
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
  };
  const std::uint8_t* want = c.refscreen->pixels();
  out.push_back({"libpng", run, [=, &st] { std::memcpy(d, st.start.data(), st.start.size()); },
                 [=] { return same(d, want, n, w); }});
  out.back().name = "libpng";
  const std::size_t kib = bytes.size() / 1024;
  c.call += ", PNG " + std::to_string(kib) + " KiB";
}

// Resets the case first, because start is copied from ref() and that must hold the starting
// picture, not the result of an earlier plain loop. The casts are unchecked: kind has to agree
// with the concrete type of the case. Both of the case's output buffers are back at the start when
// this returns.
std::vector<Peer> peers_for(Case& c, PeerState& st) {
  c.reset();
  st.start.assign(c.ref().pixels(), c.ref().pixels() + c.ref().size());
  std::vector<Peer> out;
  switch (c.kind) {
    case Kind::kCopy:
      copy_peers(static_cast<CopyCase&>(c), st, out);
      break;
    case Kind::kZoom:
      zoom_peers(static_cast<ZoomCase&>(c), st, out);
      break;
    case Kind::kRotate:
      rotate_peers(static_cast<RotateCase&>(c), st, out);
      break;
    case Kind::kMosaic:
    case Kind::kMesh:
    case Kind::kFade2:
    case Kind::kFade:
      plain_peer(c, out, nullptr);
      break;
    case Kind::kBlend:
    case Kind::kDarken:
    case Kind::kBrighten:
      colour_peers(static_cast<ColourCase&>(c), st, out);
      break;
    case Kind::kSprite:
      sprite_peers(static_cast<SpriteCase&>(c), st, out);
      break;
    case Kind::kQv:
      qv_peers(static_cast<QvCase&>(c), st, out);
      break;
  }
  return out;
}

// ---------------------------------------------------------------- the memcpy bound

struct Bound {
  std::unique_ptr<Block> from, to;
  std::size_t n = 0;
  std::function<void()> run;
};

// One pair of buffers per size, shared by the cases with that many output bytes and kept until the
// program ends. The address of run is stored in the contenders' pairs, so the entries are held by
// pointer and never removed.
Bound& bound_for(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Bound>> all;
  auto& b = all[n];
  if (!b) {
    b = std::make_unique<Bound>();
    b->from = std::make_unique<Block>(n, 0);
    b->to = std::make_unique<Block>(n, 0);
    std::memset(b->from->data(), 0x5A, n);
    b->n = n;
    Bound* p = b.get();
    b->run = [p] { std::memcpy(p->to->data(), p->from->data(), p->n); };
  }
  return *b;
}

// ---------------------------------------------------------------- the DLL's times

struct DllResult {
  double seconds = 0;
  std::string digest;
  std::string status;
};

// One result line of the DLL's host: "case NAME SECONDS SAMPLES DIGEST STATUS".
bool parse_dll(std::string line, std::string& name, DllResult& r) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows line ends
  std::istringstream in(line);
  std::string tag;
  int samples = 0;
  // Anything that is not a result line gives false, and name and r may already be partly
  // overwritten by then; callers must use them only after true.
  if (!(in >> tag >> name >> r.seconds >> samples >> r.digest) || tag != "case") return false;
  // The status is the rest of the line and may contain spaces. From "case a.b 0.002 9 00ff ok" it
  // takes " ok", and the next line drops the leading space so that it compares equal to "ok".
  std::getline(in, r.status);
  if (!r.status.empty() && r.status[0] == ' ') r.status.erase(0, 1);
  return true;
}

// Keeps the fastest of several rounds; a failure in any round stays.
void merge(std::map<std::string, DllResult>& all, const std::string& name, const DllResult& r) {
  // Times of 2.0 and then 1.5 leave 1.5. A failure after that replaces it, and a later good round
  // of 1.0 changes nothing, because a good result replaces only another good one. The digest kept
  // is the one of the round that is kept.
  auto it = all.find(name);
  if (it == all.end() || r.status != "ok" ||
      (it->second.status == "ok" && r.seconds < it->second.seconds))
    all[name] = r;
}

// A file that cannot be opened gives an empty map, the same as no results. Lines that do not
// parse, such as other output of the host, are skipped.
std::map<std::string, DllResult> read_dll(const std::string& file) {
  std::map<std::string, DllResult> out;
  std::ifstream f(file);
  std::string line, name;
  while (std::getline(f, line)) {
    DllResult r;
    if (parse_dll(line, name, r)) merge(out, name, r);
  }
  return out;
}

// The DLL's host under Wine, driven through two named pipes one case at a time, so that the
// native and the DLL times of a case are taken in alternating rounds seconds apart.
struct DllPipe {
  std::FILE* to = nullptr;
  std::FILE* from = nullptr;
  explicit DllPipe(const std::string& dir) {
    // The same order as the host's shell opens them, or both would wait.
    to = std::fopen((dir + "/to_dll").c_str(), "w");
    from = to == nullptr ? nullptr : std::fopen((dir + "/from_dll").c_str(), "r");
    if (from == nullptr) throw std::runtime_error("cannot open the pipes in " + dir);
  }
  ~DllPipe() {
    std::fputs("quit\n", to);
    std::fclose(to);
    std::fclose(from);
  }
  bool run(const std::string& case_name, double seconds, DllResult& r) {
    // The flush is what sends the request: left in the stdio buffer, it would never reach the host
    // and both sides would wait for each other. With SIGPIPE ignored, a vanished host makes this
    // fail and return false.
    if (std::fprintf(to, "run %s %.6g\n", case_name.c_str(), seconds) < 0 || std::fflush(to) != 0)
      return false;
    char line[1024];
    std::string name;
    // Reads past other output until the first result line, which must be for the requested case.
    // One request expects exactly one answer; an answer for another case or the end of the pipe
    // counts as a failure.
    while (std::fgets(line, sizeof line, from) != nullptr)
      if (parse_dll(line, name, r)) return name == case_name;
    return false;
  }
};

// ---------------------------------------------------------------- the table

std::string fmt_time(double s) {
  // Zero or less stands for no measurement. Otherwise 0.00025 prints as 250.00us and 0.002 as
  // 2.000ms.
  char buf[32];
  if (s <= 0) return "-";
  if (s < 1e-3)
    std::snprintf(buf, sizeof buf, "%.2fus", s * 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.3fms", s * 1e3);
  return buf;
}

std::string fmt(double v, const char* f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// Empty pieces are kept and there is at least one piece: "a|b" gives two names, "a" gives one, and
// an empty string gives one empty name.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

struct Row {
  // The fields follow the columns of the printed table. Some rows are filled by position in run(),
  // so a field added or moved here has to be changed there too.
  std::string cname, peer, vtime, ptime, ratio, gbs, bound, dll, dllratio, target, status;
};

struct Outcome {
  std::size_t item;
  std::string what;
  bool met;
};

// The "Done when" list, and the cases each line covers (by name prefix).
struct Item {
  std::vector<std::string> prefixes;
  const char* text;
};
// The order matters: an Outcome stores an index into this list, and the last entry, which has no
// prefixes, is the one run() uses for the DLL ratios. New entries belong before it.
const std::vector<Item>& items() {
  static const std::vector<Item> all = {
      {{"copy.gcopy2-1.", "copy.gcopy."},
       "opaque whole-screen copy within 1.3x of memcpy at 640x480 (any placement), 1.5x at "
       "320x240"},
      {{"copy.gcopy2-0."},
       "transparent copy: key runs <= 0.5 of SDL's RLE blit, scattered keys <= 0.1 of SDL's "
       "colour-key blit"},
      {{"scale.", "rotate."},
       "scaled copy <= 0.5 of SDL_SoftStretch, every size, both ways; rotated <= 0.5 of "
       "rotozoomSurface"},
      {{"fx.", "fc."},
       "mosaic, mesh, fades <= 0.5 of the plain loop; 24-bit fades <= 0.5 of the faster of pixman "
       "and the plain loop"},
      {{"sprite."},
       "sprites: opaque <= 1.0 of SDL's blit, transparent and compressed <= 1.0 of SDL's RLE "
       "blit (the plain sprite shown beside the compressed one)"},
      {{"qv."}, "QV decode <= 0.5 of libpng"},
      {{}, "the DLL under Wine within 1.3x of the native build on every case"},
  };
  return all;
}
// The first entry with a matching prefix wins, so "copy.gcopy2-0.x" gives 1. A name that matches
// none falls to the last entry.
std::size_t item_of(const std::string& name) {
  for (std::size_t i = 0; i < items().size(); ++i)
    for (const auto& p : items()[i].prefixes)
      if (name.rfind(p, 0) == 0) return i;
  return items().size() - 1;
}

std::string machine() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown processor";
}

// Works in three stages: check every selected case and collect its contenders, time them in
// passes, then build and print the table. The return value is 1 when a check failed and 0
// otherwise; a missed target is printed but does not change it.
int run(int argc, char** argv) {
  Budget budget;
  std::vector<std::string> filters;
  std::string dll_file, pipe_dir;
  bool list = false;
  int passes = 2;
  // An option that takes a value is recognised only when another argument follows. Whatever is not
  // recognised, including an unknown option, becomes a name filter.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--time" && i + 1 < argc)
      budget.seconds = std::atof(argv[++i]);
    else if (a == "--quick")
      budget.quick = true;
    else if (a == "--dll" && i + 1 < argc)
      dll_file = argv[++i];
    else if (a == "--dll-pipe" && i + 1 < argc)
      pipe_dir = argv[++i];
    else if (a == "--passes" && i + 1 < argc)
      passes = std::max(1, std::atoi(argv[++i]));
    else if (a == "--list")
      list = true;
    else
      filters.push_back(a);
  }
  std::string dir = std::filesystem::temp_directory_path().string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // Declared before runs so that it is destroyed after them: the peers' surfaces and closures
  // point into the screens these cases own.
  auto cases = make_cases(find_native, dir);
  if (list) {
    for (const auto& c : cases) std::printf("%-34s %s\n", c->name.c_str(), c->call.c_str());
    return 0;
  }
  auto dll = dll_file.empty() ? std::map<std::string, DllResult>{} : read_dll(dll_file);
  std::unique_ptr<DllPipe> pipe;
  if (!pipe_dir.empty()) pipe = std::make_unique<DllPipe>(pipe_dir);

  int failures = 0;
  std::vector<Row> rows;
  std::vector<Outcome> outcomes;
  // One case's contenders: Veskaro, each peer whose output passed its check, the memcpy bound.
  struct Pair {
    std::function<void()>* run;
    std::function<void()>* reset;  // in place: before each repetition
  };
  // Lives on the heap because its parts point at each other: pairs hold the addresses of vrun,
  // vreset and the functions in good, and the contenders hold the addresses of the pairs. Neither
  // good nor pairs may grow once those addresses are taken.
  struct Run {
    Case* c = nullptr;
    std::string digest;
    PeerState st;
    std::vector<Peer> good;
    std::function<void()> vrun, vreset;
    std::vector<Pair> pairs;
    std::vector<Contender> cs;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (auto& cp : cases) {
    Case& c = *cp;
    if (!selected(c.name, filters)) continue;
    c.select();
    // Veskaro's output first: it must equal the plain loop's.
    c.reset();
    c.run();
    c.plain(c.ref());
    const std::string vcheck = compare(c.out(), c.ref());
    // A case whose own output is wrong is not timed at all. It keeps a row in the table and counts
    // towards the exit code.
    if (!vcheck.empty()) {
      std::printf("CHECK FAILED %s (Veskaro): %s\n", c.name.c_str(), vcheck.c_str());
      ++failures;
      rows.push_back({c.name, "-", "CHECK FAILED", "", "", "", "", "", "", "", ""});
      continue;
    }
    auto run = std::make_unique<Run>();
    run->c = &c;
    char dig[32];
    // Taken before peers_for, which resets the case and so wipes the output. It is later compared
    // as text with the DLL's digest, so both sides must write the same 16 lower-case hex digits.
    std::snprintf(dig, sizeof dig, "%016llx", static_cast<unsigned long long>(digest(c.out())));
    run->digest = dig;
    for (auto& p : peers_for(c, run->st)) {
      // Both restarts are needed: the case's own reset does not know buffers a peer made for
      // itself, such as the 32-bit pixman window. The reset also clears the reference, which is
      // why the plain loop runs again before the check.
      if (p.reset) p.reset();
      c.reset();
      p.run();
      c.plain(c.ref());
      const std::string why = p.check();
      if (!why.empty()) {
        std::printf("CHECK FAILED %s (%s): %s\n", c.name.c_str(), p.name.c_str(), why.c_str());
        ++failures;
        continue;
      }
      run->good.push_back(std::move(p));
    }
    Case* cptr = &c;
    run->vrun = [cptr] { cptr->run(); };
    run->vreset = [cptr] { cptr->reset(); };
    std::vector<std::string> names = {"Veskaro"};
    run->pairs.push_back({&run->vrun, c.in_place ? &run->vreset : nullptr});
    for (auto& g : run->good) {
      names.push_back(g.name);
      // Pointers into good are taken only now, after the last push_back. A restart is attached
      // only for in-place cases; elsewhere repeating the work on its own output gives the same
      // result.
      run->pairs.push_back({&g.run, (c.in_place && g.reset) ? &g.reset : nullptr});
    }
    names.push_back("memcpy bound");
    // The memcpy bound goes in last and Veskaro first. The table code counts on this: it reads
    // cs[0] and cs.back(), and takes everything between them as peers.
    run->pairs.push_back({&bound_for(static_cast<std::size_t>(c.bytes)).run, nullptr});
    run->cs.resize(run->pairs.size());
    for (std::size_t i = 0; i < run->cs.size(); ++i) {
      Contender& ct = run->cs[i];
      ct.name = names[i];
      ct.ctx = &run->pairs[i];
      // Contender holds plain function pointers, so the lambda captures nothing and finds its work
      // through ctx, which is the Pair of the same index.
      ct.run = [](void* q) { (*static_cast<Pair*>(q)->run)(); };
      ct.in_place = run->pairs[i].reset != nullptr;
      if (ct.in_place) ct.reset = [](void* q) { (*static_cast<Pair*>(q)->reset)(); };
    }
    runs.push_back(std::move(run));
  }

  // Passes over all cases, each with its share of the time, keep each contender's fastest
  // repetition: a slow spell of the machine seldom covers the same case in every pass. The
  // DLL takes its turn right after the native side on each case.
  Budget part = budget;
  part.seconds = budget.seconds / passes;
  for (int pass = 0; pass < (budget.quick ? 1 : passes); ++pass)
    for (auto& run : runs) {
      // Repeated in every pass because the settings are module-wide, and the cases that ran since
      // have put their own in place.
      run->c->select();
      measure(run->cs, part);
      DllResult r;
      if (!pipe) continue;
      // In a quick run the host is sent 0 seconds. A missing answer is merged as a failure, and
      // merge() lets no later good round hide it.
      if (pipe->run(run->c->name, budget.quick ? 0 : part.seconds, r))
        merge(dll, run->c->name, r);
      else
        merge(dll, run->c->name, DllResult{0, "-", "FAIL: no answer from the DLL's host"});
    }

  for (auto& run : runs) {
    Case& c = *run->c;
    const std::vector<Contender>& cs = run->cs;
    const std::vector<Peer>& good = run->good;
    const char* dig = run->digest.c_str();
    const double v = cs[0].best;
    const double bound = cs.back().best;
    // The fastest among the named contenders, so "pixman|plain loop" gives the smaller of the two
    // times. Names that were not timed are passed over, and 0 means none was found.
    auto best_of = [&](const std::string& which) {
      double best = 0;
      for (const auto& n : split(which, '|'))
        for (const auto& ct : cs)
          if (ct.name == n && (best == 0 || ct.best < best)) best = ct.best;
      return best;
    };
    std::string dtime, dratio;
    const auto it = dll.find(c.name);
    if (it != dll.end()) {
      if (it->second.status != "ok") {
        dtime = "FAILED";
        std::printf("DLL CHECK FAILED %s: %s\n", c.name.c_str(), it->second.status.c_str());
        ++failures;
      } else if (it->second.digest != dig) {
        // A time counts only if the DLL produced the same output as the native code; otherwise the
        // ratio would compare different work, so the cell shows a word and no outcome is recorded.
        dtime = "DIGEST";
        std::printf("DLL OUTPUT DIFFERS %s: digest %s, native %s\n", c.name.c_str(),
                    it->second.digest.c_str(), dig);
        ++failures;
      } else {
        dtime = fmt_time(it->second.seconds);
        const double r = it->second.seconds / v;
        dratio = fmt(r, "%.2f") + (r <= 1.3 ? "" : "!");
        outcomes.push_back({items().size() - 1,
                            c.name + ": DLL/native " + fmt(r, "%.2f") + " (<= 1.30)", r <= 1.3});
      }
    }
    // Targets: shown on the row of the peer they name, or on the first row.
    std::map<std::string, std::pair<std::string, std::string>> marks;
    for (const auto& t : c.targets) {
      const double p = best_of(t.vs);
      // With none of the named contenders timed there is nothing to compare, so the target is left
      // out of the tally instead of counting as missed.
      if (p <= 0) continue;
      const double r = v / p;
      const bool met = r <= t.max;
      const std::string text = "<=" + fmt(t.max, "%.2f") + " " + t.vs;
      outcomes.push_back(
          {item_of(c.name),
           c.name + ": " + fmt(r, "%.2f") + " of " + t.vs + " (<= " + fmt(t.max, "%.2f") + ")",
           met});
      // Starts with the first good peer, for a target that names something without a row of its
      // own. When several named peers have rows, the last one named gets the mark.
      std::string where = good.empty() ? "" : good[0].name;
      for (const auto& n : split(t.vs, '|'))
        for (const auto& g : good)
          if (g.name == n) where = n;
      auto& m = marks[where];
      m.first += (m.first.empty() ? "" : "; ") + text;
      m.second += (m.second.empty() ? "" : " ") + std::string(met ? "meets" : "MISSES");
    }
    bool first = true;
    // Runs over the peers only, leaving out the first and last contender. Figures that belong to
    // the whole case appear on its first row and stay blank on the others.
    for (std::size_t i = 1; i + 1 < cs.size(); ++i) {
      Row r;
      r.cname = first ? c.name : "";
      r.peer = cs[i].name;
      r.vtime = first ? fmt_time(v) : "";
      r.ptime = fmt_time(cs[i].best);
      r.ratio = fmt(v / cs[i].best, "%.2f");
      // Decimal gigabytes: 921600 output bytes in 100 microseconds print as 9.2.
      r.gbs = first ? fmt(c.bytes / v / 1e9, "%.1f") : "";
      r.bound = first ? fmt_time(bound) : "";
      r.dll = first ? dtime : "";
      r.dllratio = first ? dratio : "";
      const auto m = marks.find(cs[i].name);
      if (m != marks.end()) r.target = m->second.first, r.status = m->second.second;
      rows.push_back(r);
      first = false;
    }
    // Still true only when no peer row was written, so the case gets one row with its own time,
    // the bound and the DLL's figures.
    if (first)
      rows.push_back({c.name, "(no peer passed its check)", fmt_time(v), "", "", "",
                      fmt_time(bound), dtime, dratio, "", ""});
    std::fflush(stdout);
  }

  char when[64];
  const std::time_t t = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
  std::printf("\nVeskaro benchmark, %s, %s, %.2f s per case%s\n", when, machine().c_str(),
              budget.quick ? 0.0 : budget.seconds,
              budget.quick ? " (one repetition: no timing)" : "");
  std::printf("\n%-34s %-16s %10s %10s %6s %6s %10s %10s %7s  %-28s %s\n", "case", "peer",
              "Veskaro", "peer", "ratio", "GB/s", "memcpy", "DLL", "DLL/nat", "target", "status");
  for (const auto& r : rows)
    std::printf("%-34s %-16s %10s %10s %6s %6s %10s %10s %7s  %-28s %s\n", r.cname.c_str(),
                r.peer.c_str(), r.vtime.c_str(), r.ptime.c_str(), r.ratio.c_str(), r.gbs.c_str(),
                r.bound.c_str(), r.dll.c_str(), r.dllratio.c_str(), r.target.c_str(),
                r.status.c_str());
  std::printf(
      "\nratio = Veskaro / peer, from the fastest repetitions, taken interleaved; GB/s = Veskaro's "
      "output bytes\nper second; memcpy = one memcpy of as many bytes as the output; DLL = the "
      "same case in the real\nVeskaro.dll under Wine (%s); ! = more than 1.3x the native time.\n",
      dll.empty() ? "not run" : "its output checked too");
  std::printf("\nDone when (this run):\n");
  for (std::size_t i = 0; i < items().size(); ++i) {
    // An entry without outcomes is shown as not run and not as met, which happens when filters
    // leave its cases out. One miss is enough for MISSES, and the missed ones are listed below it.
    int met = 0, all = 0;
    for (const auto& o : outcomes)
      if (o.item == i) ++all, met += o.met;
    std::printf("  %-7s %s: %s\n",
                all == 0     ? "-"
                : met == all ? "meets"
                             : "MISSES",
                items()[i].text,
                all == 0 ? "not run"
                         : (std::to_string(met) + " of " + std::to_string(all) + " met").c_str());
    for (const auto& o : outcomes)
      if (o.item == i && !o.met) std::printf("            %s\n", o.what.c_str());
  }
  if (failures != 0) std::printf("%d check(s) FAILED\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vbench

int main(int argc, char** argv) {
  // A host that has gone shows as a failed case, not as the end of this program.
  std::signal(SIGPIPE, SIG_IGN);
  // Exceptions, such as a missing export or pipes that cannot be opened, end with code 2, which
  // keeps them apart from the 1 that run() returns for failed checks.
  try {
    return vbench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veskaro_compare: %s\n", e.what());
    return 2;
  }
}
