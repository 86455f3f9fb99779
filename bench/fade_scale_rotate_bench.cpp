/*
 * Times the copy, zoom, rotate and fade exports on one-byte-per-pixel screens held in memory. The
 * copy calls take no screen, so select first names a source and a target, and the setup calls then
 * fix rectangles and angles. All of that stays outside the timed loop, which repeats only the
 * exports being measured.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "effects/fade.h"
#include "effects/rotate.h"
#include "effects/scale.h"
#include "frame/exports.h"
#include "frame/host_screen.h"

namespace {

// rec.pixels points into mem, so a copied Screen would still refer to the original's buffer.
struct Screen {
  Screen(int w, int h) : mem(static_cast<size_t>(w) * h) {
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + 1);
    rec.width = w;
    rec.height = h;
    rec.pixels = mem.data();
  }
  vsk::HostArg arg() { return reinterpret_cast<vsk::HostArg>(&rec); }
  vsk::HostScreen rec{};
  std::vector<std::uint8_t> mem;
};

void select(Screen& s, Screen& t) {
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
}

void BM_rotcopy_320x240(benchmark::State& st) {
  Screen s(320, 240), t(320, 240);
  select(s, t);
  tazu_rotset(-1, -1, 40, 0);
  tazu_rotpos(0, 0, 320, 240);
  tazu_rotclip(-1, 0, 0, 0);
  for (auto _ : st) tazu_rotcopy(320, 240, 0, -1);
  // Items are pixels, 76800 a call, so the reported rate is pixels per second.
  st.SetItemsProcessed(st.iterations() * 320 * 240);
}
BENCHMARK(BM_rotcopy_320x240);

void BM_zoomcopy_640x480(benchmark::State& st) {
  Screen s(320, 240), t(640, 480);
  select(s, t);
  tazu_copyset(0, 0, 320, 240);
  for (auto _ : st) tazu_zoomcopy(640, 480, -1, static_cast<vsk::HostArg>(st.range(0)));
  // Counts target pixels, four for each pixel of the 320 x 240 source.
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_zoomcopy_640x480)->Arg(-1)->Arg(0);

void BM_polycopy_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  select(s, t);
  tazu_copyset(0, 0, 640, 480);
  for (auto _ : st) tazu_polycopy(640, 480, 320, 0);
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_polycopy_640x480);

void BM_GFade_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  select(s, t);
  tazu_copyset(0, 0, 640, 480);
  for (auto _ : st) tazu_GFade(static_cast<vsk::HostArg>(st.range(0)), -1, 0, 0);
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_GFade_640x480)->Arg(64)->Arg(255);

void BM_GFade2_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  select(s, t);
  tazu_copyset(0, 0, 640, 480);
  std::uint8_t pattern[16];
  // Repeats 0, 1, 2 and ends on 0, since 15 % 3 is 0.
  for (int i = 0; i < 16; ++i) pattern[i] = static_cast<std::uint8_t>(i % 3);
  for (auto _ : st) tazu_GFade2(reinterpret_cast<vsk::HostArg>(pattern), 0, 0, 0);
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_GFade2_640x480);

// A hostile rectangle costs no more than the pixels inside the buffers.
void BM_hostile(benchmark::State& st) {
  Screen s(64, 64), t(64, 64);
  select(s, t);
  // Read as an origin and a size, this runs from -0x40000000 to 0x3FFFFFFF on both axes: it covers
  // the whole 64 x 64 screen, and its far edge still fits a signed 32-bit int.
  tazu_copyset(-0x40000000, -0x40000000, 0x7FFFFFFF, 0x7FFFFFFF);
  tazu_rotpos(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  tazu_rotclip(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  t.rec.curX = -0x40000000;
  t.rec.curY = -0x40000000;
  for (auto _ : st) {
    tazu_GFade(255, -1, 0, 0);
    tazu_zoomcopy(0x7FFFFFFF, 0x7FFFFFFF, 0, -1);
    tazu_polycopy(0x7FFFFFFF, 0x7FFFFFFF, 5, 0);
    tazu_rotcopy(0x7FFFFFFF, 0x7FFFFFFF, 0, -1);
  }
}
BENCHMARK(BM_hostile);

}  // namespace
