// Screens for the geometry fuzzers: host records over heap blocks of exactly the bytes they
// describe (so AddressSanitizer sees any byte outside), either with hostile record values or
// as a source and target pair, apart, the same record, or two records sharing one block, for
// the comparisons with the plain models.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/input.h"
#include "frame/copy.h"
#include "frame/export.h"
#include "frame/exports.h"
#include "frame/host_screen.h"
#include "frame/selection.h"
#include "support/models.h"

namespace fuzz {

inline vsk::HostArg A(const void* p) { return reinterpret_cast<vsk::HostArg>(p); }
inline vsk::HostArg I(std::int64_t v) { return static_cast<vsk::HostArg>(v); }

// The call a differential target is about to check, for the report of a mismatch.
inline char g_call[256];
#define VSK_FUZZ_CALL(...) std::snprintf(::fuzz::g_call, sizeof ::fuzz::g_call, __VA_ARGS__)

// The copy kernels this input runs on: all the processor offers, or only those of an older one,
// so that every kernel meets the comparisons whatever machine runs the fuzzer.
inline void choose_paths(Input& in) {
  static constexpr vsk::CopyPaths kPaths[] = {vsk::CopyPaths::kAll, vsk::CopyPaths::kUpToAvx2,
                                              vsk::CopyPaths::kSse2};
  vsk::copy_kernels_limit(kPaths[in.byte() % 3]);
}

// A block of exactly n bytes (none for 0: a unique pointer no byte of which may be touched).
struct Block {
  std::unique_ptr<std::uint8_t[]> p;
  std::size_t n = 0;
  void make(std::size_t bytes) {
    p.reset(new std::uint8_t[bytes]);
    n = bytes;
  }
};

// The fuzzer's own loops over whole buffers (each writes exactly the block it is given): their
// comparisons tell it nothing about the code under test, and tracing and checking every byte
// costs more than the calls it checks.
#if defined(__clang__)
#define VSK_FUZZ_UNTRACED __attribute__((no_sanitize("coverage", "address"), noinline))
#else
#define VSK_FUZZ_UNTRACED
#endif

// Pixels: `colours` small values from a seed, so that keys and fill values turn up often.
VSK_FUZZ_UNTRACED inline void paint(std::uint8_t* p, std::size_t n, std::uint8_t seed, int colours,
                                    int base = 0) {
  std::uint32_t h = 0x9E3779B9u * (seed + 1u);
  // h % colours without a division per byte: exact for every 32-bit h (d below 2^32).
  const auto d = static_cast<std::uint64_t>(colours);
  const std::uint64_t reciprocal = ~std::uint64_t{0} / d + 1;
  __extension__ typedef unsigned __int128 Wide;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    const std::uint64_t low = reciprocal * h;
    const auto mod = static_cast<std::uint32_t>((static_cast<Wide>(low) * d) >> 64);
    p[i] = static_cast<std::uint8_t>(base + mod);
  }
}

// Large screens: painted once over a prime number of bytes that no row length here divides,
// then repeated, which costs a copy instead of a draw per byte (and a draw per byte of half a
// megabyte costs more than the call it feeds).
inline void paint_large(std::uint8_t* p, std::size_t n, std::uint8_t seed, int colours,
                        int base = 0) {
  constexpr std::size_t kPeriod = 4099;
  paint(p, std::min(n, kPeriod), seed, colours, base);
  for (std::size_t at = kPeriod; at < n; at += kPeriod)
    std::memcpy(p + at, p, std::min(kPeriod, n - at));
}

// A record with hostile width, height and position. Its block holds exactly width * height
// * bpp bytes; records the plugin must take as having no buffer (a side of 0 or less, or 2 GiB
// or more) get an empty block. Sizes between are cut to keep a call cheap. A record that may
// also be read at one byte a pixel (anyDepth) has no buffer only when that reading has none.
struct HostileScreen {
  vsk::HostScreen rec{};
  Block block;
  const vsk::HostScreen* get() const { return &rec; }
};

inline void hostile_screen(Input& in, int bpp, HostileScreen& s, int side = 40,
                           std::int64_t maxBytes = 1 << 14, bool anyDepth = false) {
  std::int32_t w = in.hostile(-1, side), h = in.hostile(-1, side);
  const std::int64_t area = std::int64_t{w} * h;
  const bool real = w > 0 && h > 0 && area <= INT32_MAX && (anyDepth || area * bpp <= INT32_MAX);
  std::int64_t bytes = real ? area * bpp : 0;
  if (bytes > maxBytes) {
    // Keep the shape's extremes (one long row, one tall column) but not the area.
    if (std::int64_t{w} * bpp > maxBytes) w = static_cast<std::int32_t>(maxBytes / bpp);
    h = static_cast<std::int32_t>(std::max<std::int64_t>(1, maxBytes / (std::int64_t{w} * bpp)));
    if (std::int64_t{w} * h * bpp > maxBytes) h = 1;
    bytes = std::int64_t{w} * h * bpp;
  }
  const bool none = !real;
  s.block.make(none ? 0 : static_cast<std::size_t>(bytes));
  // Blocks past the usual 16 KiB (for the calls of fixed, large sizes) repeat their paint.
  const std::uint8_t seed = in.byte();
  const int colours = 1 + in.byte() % 16;
  if (s.block.n > (1 << 14))
    paint_large(s.block.p.get(), s.block.n, seed, colours);
  else
    paint(s.block.p.get(), s.block.n, seed, colours);
  s.rec = vsk::HostScreen{};
  s.rec.width = w;
  s.rec.height = h;
  s.rec.pixels = s.block.p.get();
  s.rec.curX = in.hostile(-side, side);
  s.rec.curY = in.hostile(-side, side);
}

// A hostile source selected for the copies and a hostile target, now and then the source
// itself.
struct HostileSelection {
  HostileScreen s, t;
  const vsk::HostScreen* target = nullptr;
};

inline void hostile_selection(Input& in, HostileSelection& sel, int side = 40,
                              std::int64_t maxBytes = 1 << 14) {
  hostile_screen(in, 1, sel.s, side, maxBytes);
  const bool same = in.coin();
  if (!same) hostile_screen(in, 1, sel.t, side, maxBytes);
  sel.target = same ? sel.s.get() : sel.t.get();
  tazu_fset(A(sel.s.get()), 0, 0, 0);
  tazu_tset(A(sel.target), 0, 0, 0);
}

// A hostile copy region.
inline void hostile_copyset(Input& in) {
  tazu_copyset(I(in.hostile(-8, 48)), I(in.hostile(-8, 48)), I(in.hostile(-8, 48)),
               I(in.hostile(-8, 48)));
}

// A source and a target screen of sizes up to maxW x maxH, each exactly inside its block.
struct Scene {
  enum Layout { kApart, kSame, kShared };
  Layout layout = kApart;
  int bpp = 1;
  vsk::HostScreen s{}, t{};
  Block a, b;  // a holds the source (and, shared, the target too); b the target when apart
  std::size_t offS = 0, offT = 0;

  const vsk::HostScreen* src() const { return &s; }
  static std::int64_t bytes_of(const vsk::HostScreen& r, int bpp) {
    return std::int64_t{r.width} * r.height * bpp;
  }
  // The exports leave alone a rectangle whose row is longer than a whole buffer (it cannot lie
  // on a screen; see frame/clip.h), even where the pixels the plain loop would touch lie
  // inside: such cases are not compared.
  bool longer_than_source(std::int64_t row) const { return row > bytes_of(s, bpp); }
  bool longer_than_target(std::int64_t row) const { return row > bytes_of(*tgt(), bpp); }
  bool longer_than_either(std::int64_t row) const {
    return longer_than_source(row) || longer_than_target(row);
  }
  const vsk::HostScreen* tgt() const { return layout == kSame ? &s : &t; }

  // Copies of the blocks with views in the same places, for a model to work on.
  struct Models {
    std::vector<std::uint8_t> a, b;
    model::View vs, vt;
    bool bad = false;
    model::View& s() { return vs; }
    model::View& t(const Scene& sc) { return sc.layout == kSame ? vs : vt; }
  };
  void models(Models& m) const {
    m.a.assign(a.p.get(), a.p.get() + a.n);
    m.b.assign(b.p.get(), b.p.get() + b.n);
    auto view = [&](const vsk::HostScreen& r, std::uint8_t* base) {
      return model::View{base, r.width, r.height, bpp, r.curX, r.curY, &m.bad};
    };
    m.vs = view(s, m.a.data() + offS);
    m.vt = layout == kApart ? view(t, m.b.data()) : view(t, m.a.data() + offT);
  }
  // The blocks hold what the model's copies hold.
  bool matches(const Models& m) const {
    return std::equal(m.a.begin(), m.a.end(), a.p.get()) &&
           std::equal(m.b.begin(), m.b.end(), b.p.get());
  }
  void report(const Models& m, const char* what) const {
    std::fprintf(
        stderr,
        "%s: export and model differ (layout %d, source %dx%d at %d,%d, target %dx%d at %d,%d)\n",
        what, layout, s.width, s.height, s.curX, s.curY, tgt()->width, tgt()->height, tgt()->curX,
        tgt()->curY);
    std::fprintf(stderr, "  call: %s\n  offsets: source %zu, target %zu\n", g_call, offS, offT);
    for (std::size_t i = 0; i < a.n; ++i)
      if (a.p[i] != m.a[i]) {
        std::fprintf(stderr, "  block a byte %zu: %d, model %d\n", i, a.p[i], m.a[i]);
        break;
      }
    if (a.n <= 256) {
      std::fprintf(stderr, "  export:");
      for (std::size_t i = 0; i < a.n; ++i) std::fprintf(stderr, " %d", a.p[i]);
      std::fprintf(stderr, "\n  model: ");
      for (std::size_t i = 0; i < a.n; ++i) std::fprintf(stderr, " %d", m.a[i]);
      std::fprintf(stderr, "\n");
    }
    for (std::size_t i = 0; i < b.n; ++i)
      if (b.p[i] != m.b[i]) {
        std::fprintf(stderr, "  block b byte %zu: %d, model %d\n", i, b.p[i], m.b[i]);
        break;
      }
  }
  // Aborts (a finding) unless the export's result is the model's.
  void check(const Models& m, const char* what) const {
    if (matches(m)) return;
    report(m, what);
    std::abort();
  }
};

// Sizes 1..maxW x 1..maxH (now and then rows of up to 2200 bytes, for the kernels of long
// rows), positions a little around the screens, and a layout.
inline void make_scene(Input& in, int bpp, int maxW, int maxH, Scene& sc) {
  sc.bpp = bpp;
  sc.layout = static_cast<Scene::Layout>(in.byte() % 3);
  if (in.byte() >= 208) {
    maxW = 2200 / bpp;
    maxH = 3;
  }
  const int sw = in.range(1, maxW), sh = in.range(1, maxH);
  const int tw = in.range(1, maxW), th = in.range(1, maxH);
  const std::size_t ns = std::size_t(sw) * sh * bpp, nt = std::size_t(tw) * th * bpp;
  sc.s = vsk::HostScreen{};
  sc.t = vsk::HostScreen{};
  sc.s.width = sw;
  sc.s.height = sh;
  sc.t.width = tw;
  sc.t.height = th;
  sc.offS = sc.offT = 0;
  const std::uint8_t seed = in.byte();
  const int colours = 2 + in.byte() % 14;
  if (sc.layout == Scene::kShared) {
    // One block; one record starts at its beginning, the other somewhere in it.
    const std::size_t off =
        static_cast<std::size_t>(in.range(0, static_cast<int>(std::max(ns, nt))));
    (in.coin() ? sc.offS : sc.offT) = off;
    sc.a.make(std::max(sc.offS + ns, sc.offT + nt));
    sc.b.make(0);
    paint(sc.a.p.get(), sc.a.n, seed, colours);
  } else {
    sc.a.make(ns);
    sc.b.make(sc.layout == Scene::kApart ? nt : 0);
    paint(sc.a.p.get(), sc.a.n, seed, colours);
    paint(sc.b.p.get(), sc.b.n, seed, colours, 100);
  }
  sc.s.pixels = sc.a.p.get() + sc.offS;
  sc.t.pixels = sc.layout == Scene::kApart ? sc.b.p.get() : sc.a.p.get() + sc.offT;
  sc.s.curX = in.range(-3, maxW);
  sc.s.curY = in.range(-3, maxH);
  sc.t.curX = in.range(-3, maxW);
  sc.t.curY = in.range(-3, maxH);
}

// A rectangle that mostly lies inside a w x h screen, now and then past an edge or empty.
inline model::Box inside(Input& in, int w, int h) {
  const int x = in.range(-1, w - 1), y = in.range(-1, h - 1);
  return model::Box{x, y, in.range(-1, w - x + 1), in.range(-1, h - y + 1)};
}

// The entry of the split targets: a kernel path set, then half the inputs against the models
// and half hostile, each from a clean module state (`reset`).
inline int run_split_target(const std::uint8_t* data, std::size_t size,
                            void (*differential)(Input&), void (*hostile)(Input&),
                            void (*reset)()) {
  reset();
  Input in(data, size);
  choose_paths(in);
  if (in.coin())
    differential(in);
  else
    hostile(in);
  reset();
  return 0;
}

// The targets that copy between the selected screens.
inline int run_selection_target(const std::uint8_t* data, std::size_t size,
                                void (*differential)(Input&), void (*hostile)(Input&)) {
  return run_split_target(data, size, differential, hostile, [] { vsk::g_selection = {}; });
}

}  // namespace fuzz
