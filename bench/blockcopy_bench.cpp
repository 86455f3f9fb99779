#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/exports.h"
#include "frame/host_screen.h"

namespace {

// A screen over a page-aligned buffer (as the host's bitmaps are), its pixels starting `shift`
// bytes into the page: buffers whose addresses nearly coincide modulo 4096 slow many copies.
struct Screen {
  Screen(int w, int h, int shift = 0)
      : mem(static_cast<std::uint8_t*>(std::aligned_alloc(4096, page_round(w * h + shift)))) {
    rec.width = w;
    rec.height = h;
    rec.pixels = mem + shift;
    std::memset(mem, 1, static_cast<size_t>(w) * h + shift);
  }
  ~Screen() { std::free(mem); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  static size_t page_round(int n) { return (static_cast<size_t>(n) + 4095) / 4096 * 4096; }
  size_t size() const { return static_cast<size_t>(rec.width) * rec.height; }
  vsk::HostArg arg() { return reinterpret_cast<vsk::HostArg>(&rec); }
  vsk::HostScreen rec{};
  std::uint8_t* mem;
};

// Pictures for the transparent copy: key 0 in runs of 4 to 64 pixels, or on a random quarter
// of the pixels.
void picture(Screen& s, bool runs) {
  std::uint32_t seed = 7;
  auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  std::uint8_t* p = s.rec.pixels;
  for (size_t i = 0; i < s.size();) {
    const bool key = rnd() & 1;
    for (size_t n = 4 + rnd() % 61; n > 0 && i < s.size(); --n, ++i) {
      const auto v = static_cast<std::uint8_t>(1 + rnd() % 255);
      p[i] = (runs ? key : rnd() % 4 == 0) ? 0 : v;
    }
  }
}

// The bound: one memcpy of the same bytes.
void BM_memcpy(benchmark::State& st) {
  Screen s(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  Screen t(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), st.range(2));
  for (auto _ : st) {
    std::memcpy(t.rec.pixels, s.rec.pixels, s.size());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}

// Opaque whole-screen copies: args width, height, target shift in its page.
void BM_gcopy2_opaque(benchmark::State& st) {
  Screen s(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  Screen t(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), st.range(2));
  picture(s, true);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_copyset(0, 0, s.rec.width, s.rec.height);
  tazu_gcopy2(-1, 0, 0, 0);
  if (std::memcmp(t.rec.pixels, s.rec.pixels, s.size()) != 0) st.SkipWithError("wrong copy");
  for (auto _ : st) tazu_gcopy2(-1, 0, 0, 0);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}

void BM_gcopy(benchmark::State& st) {
  Screen s(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  Screen t(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), st.range(2));
  picture(s, true);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_gcopy(0, 0, s.rec.width, s.rec.height);
  if (std::memcmp(t.rec.pixels, s.rec.pixels, s.size()) != 0) st.SkipWithError("wrong copy");
  for (auto _ : st) tazu_gcopy(0, 0, s.rec.width, s.rec.height);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}

#define SCREEN_ARGS           \
  Args({640, 480, 0})         \
      ->Args({320, 240, 0})   \
      ->Args({1920, 1080, 0}) \
      ->Args({640, 480, 8})   \
      ->Args({640, 480, 4000})
BENCHMARK(BM_memcpy)->SCREEN_ARGS;
BENCHMARK(BM_gcopy2_opaque)->SCREEN_ARGS;
BENCHMARK(BM_gcopy)->SCREEN_ARGS;

// Transparent copy with key 0: arg 1 for key runs, 0 for scattered keys.
void BM_gcopy2_keyed_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  picture(s, st.range(0) != 0);
  for (size_t i = 0; i < t.size(); ++i) t.rec.pixels[i] = static_cast<std::uint8_t>(i * 13);
  std::vector<std::uint8_t> want(t.rec.pixels, t.rec.pixels + t.size());
  for (size_t i = 0; i < t.size(); ++i)
    if (s.rec.pixels[i] != 0) want[i] = s.rec.pixels[i];
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_copyset(0, 0, 640, 480);
  tazu_gcopy2(0, 0, 0, 0);
  if (std::memcmp(t.rec.pixels, want.data(), t.size()) != 0) st.SkipWithError("wrong copy");
  for (auto _ : st) tazu_gcopy2(0, 0, 0, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_gcopy2_keyed_640x480)->Arg(1)->Arg(0);

// A 64x64 sprite from a sheet onto a screen, row by row (the rows are not contiguous), x100:
// arg the key, -1 for opaque.
void BM_gcopy2_sprite64_x100(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  picture(s, true);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_copyset(64, 64, 64, 64);
  for (auto _ : st)
    for (int i = 0; i < 100; ++i) {
      t.rec.curX = (i * 37) % 560;
      t.rec.curY = (i * 53) % 400;
      tazu_gcopy2(static_cast<vsk::HostArg>(st.range(0)), 0, 0, 0);
    }
  st.SetBytesProcessed(st.iterations() * 100 * 64 * 64);
}
BENCHMARK(BM_gcopy2_sprite64_x100)->Arg(-1)->Arg(0);

// A hostile rectangle must cost no more than the pixels inside the buffers.
void BM_gcopy2_hostile(benchmark::State& st) {
  Screen s(64, 64), t(64, 64);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_copyset(-0x40000000, -0x40000000, 0x7FFFFFFF, 0x7FFFFFFF);
  for (auto _ : st) tazu_gcopy2(-1, 0, 0, 0);
}
BENCHMARK(BM_gcopy2_hostile);

}  // namespace
