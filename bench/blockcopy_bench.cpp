#include <benchmark/benchmark.h>

#include <vector>

#include "frame/exports.h"
#include "frame/host_screen.h"

namespace {

struct Screen {
  Screen(int w, int h) : mem(static_cast<size_t>(w) * h, 1) {
    rec.width = w;
    rec.height = h;
    rec.pixels = mem.data();
  }
  vsk::HostArg arg() { return reinterpret_cast<vsk::HostArg>(&rec); }
  vsk::HostScreen rec{};
  std::vector<std::uint8_t> mem;
};

void BM_gcopy2_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  tazu_copyset(0, 0, 640, 480);
  for (auto _ : st) tazu_gcopy2(static_cast<vsk::HostArg>(st.range(0)), 0, 0, 0);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_gcopy2_640x480)->Arg(-1)->Arg(0);

void BM_gcopy_640x480(benchmark::State& st) {
  Screen s(640, 480), t(640, 480);
  tazu_fset(s.arg(), 0, 0, 0);
  tazu_tset(t.arg(), 0, 0, 0);
  for (auto _ : st) tazu_gcopy(0, 0, 640, 480);
  st.SetBytesProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_gcopy_640x480);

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
