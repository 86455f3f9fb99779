// The row-XOR decoder (tazu_PCPDecode) on hostile records, positions and areas over exactly
// sized buffers; inside the screen the result is checked against the plain loop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "formats/exports.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  choose_paths(in);
  HostileScreen s;
  hostile_screen(in, 1, s);
  const int w = in.hostile(-2, 44), h = in.hostile(-2, 44);
  // The plain loop, where every byte it touches lies on the screen: the bottom row against the
  // top row, then upwards each row against the row below it.
  const vsk::HostScreen& r = s.rec;
  bool inside = r.width > 0 && r.height > 0 && s.block.n > 0 && w > 0 && h > 0 && r.curX >= 0 &&
                r.curY >= 0 && std::int64_t{r.curX} + w <= r.width &&
                std::int64_t{r.curY} + h <= r.height;
  std::vector<std::uint8_t> want(s.block.p.get(), s.block.p.get() + s.block.n);
  if (inside) {
    auto px = [&](int x, int y) -> std::uint8_t& {
      return want[std::size_t(r.height - 1 - y) * r.width + x];
    };
    for (int c = 0; c < w; ++c) px(r.curX + c, r.curY + h - 1) ^= px(r.curX + c, r.curY);
    for (int y = h - 2; y >= 0; --y)
      for (int c = 0; c < w; ++c) px(r.curX + c, r.curY + y) ^= px(r.curX + c, r.curY + y + 1);
  }
  tazu_PCPDecode(A(s.get()), I(w), I(h), 0);
  if (inside && !std::equal(want.begin(), want.end(), s.block.p.get())) {
    std::fprintf(stderr, "tazu_PCPDecode differs from the plain loop\n");
    std::abort();
  }
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
