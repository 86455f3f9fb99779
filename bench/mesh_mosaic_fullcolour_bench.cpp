/*
 * Times the mesh, mosaic, fill, tile, doubling and full-colour exports on screens in memory. The
 * 8-bit cases register a source and a target before the loop, mostly through Pair, while the
 * full-colour ones register a single 24-bit screen with tazu_gfini. Rates are in bytes, so 8-bit
 * and 24-bit cases share a unit.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "effects/double.h"
#include "effects/fullcolour.h"
#include "effects/mesh.h"
#include "effects/mosaic.h"
#include "frame/exports.h"
#include "frame/host_screen.h"

namespace {

// bpp is bytes per pixel, not bits, and sizes the buffer only; the record does not carry it.
struct Screen {
  Screen(int w, int h, int bpp = 1) : mem(static_cast<size_t>(w) * h * bpp, 1) {
    rec.width = w;
    rec.height = h;
    rec.pixels = mem.data();
  }
  vsk::HostArg arg() { return reinterpret_cast<vsk::HostArg>(&rec); }
  vsk::HostScreen rec{};
  std::vector<std::uint8_t> mem;
};

// Both screens are built before the constructor body runs, so the registered records already point
// at their pixels.
struct Pair {
  Screen s{640, 480}, t{640, 480};
  Pair() {
    tazu_fset(s.arg(), 0, 0, 0);
    tazu_tset(t.arg(), 0, 0, 0);
  }
};

void BM_meshcpy_640x480(benchmark::State& st) {
  Pair p;
  for (auto _ : st) tazu_meshcpy(0, 0, 640, 480);
  // Counts half the area, 153600 bytes a call.
  st.SetBytesProcessed(st.iterations() * 640 * 480 / 2);
}
BENCHMARK(BM_meshcpy_640x480);

void BM_mozcopy_640x480(benchmark::State& st) {
  Pair p;
  for (auto _ : st) tazu_mozcopy(640, 480, static_cast<vsk::HostArg>(st.range(0)), -1);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_mozcopy_640x480)->Arg(1)->Arg(8);

void BM_fillcopy(benchmark::State& st) {
  Pair p;
  for (auto _ : st) tazu_fillcopy(100, 60, 0, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_fillcopy);

void BM_tilecopy_640x480(benchmark::State& st) {
  Pair p;
  // 32 x 32 divides the target evenly, into 20 x 15 tiles.
  tazu_copyset(0, 0, 32, 32);
  for (auto _ : st) tazu_tilecopy(640, 480, 4, 4);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_tilecopy_640x480);

void BM_HGCP320(benchmark::State& st) {
  // Pair does not fit here: the source is half the target's size on each axis.
  Screen s(320, 240), t(640, 480);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  for (auto _ : st) tazu_HGCP320(static_cast<vsk::HostArg>(st.range(0)), 0, 0, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_HGCP320)->Arg(0)->Arg(1);

void BM_gfcopy_640x480(benchmark::State& st) {
  Screen w(640, 480, 3), pic(640, 480, 3);
  tazu_gfini(w.arg(), 0, 0, 0);
  for (auto _ : st) tazu_gfcopy(pic.arg(), 50, 0, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_gfcopy_640x480);

void BM_gfdec_640x480(benchmark::State& st) {
  Screen w(640, 480, 3);
  tazu_gfini(w.arg(), 0, 0, 0);
  // The buffer is not refilled between iterations, so later calls start from what earlier ones
  // left.
  for (auto _ : st) tazu_gfdec(1, 2, 3, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480 * 3);
}
BENCHMARK(BM_gfdec_640x480);

}  // namespace
