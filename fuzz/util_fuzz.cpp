// The background tile map (tazu_InitBGMAP, tazu_SetBGMAP, tazu_GetBGMAP, tazu_ChkBGMAP) and
// the buffer XOR (tazu_KWSupportSet, tazu_KWSupportXOR) on exactly sized variables with
// hostile sizes, positions and counts; results checked against plain loops.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "util/exports.h"
#include "util/state.h"

using namespace fuzz;

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "util fuzz: %s\n", what);
  std::abort();
}

void tiles(Input& in) {
  const int w = in.hostile(-1, 40), h = in.hostile(-1, 40);
  const std::int64_t cells = std::int64_t{w} * h;
  // A variable holds the w x h bytes the script gives; a larger claim names no real buffer.
  if (w > 0 && h > 0 && cells > (1 << 16) && cells <= INT32_MAX) return;
  const bool real = w > 0 && h > 0 && cells <= INT32_MAX;
  Block map;
  map.make(real ? static_cast<std::size_t>(cells) : 0);
  paint(map.p.get(), map.n, in.byte(), 8);
  tazu_InitBGMAP(in.byte() < 8 ? 0 : A(map.p.get()), I(w), I(h), 0);
  const bool usable = vsk::g_tilemap.bytes != nullptr && real;
  auto at = [&](int x, int y) -> int {
    if (!usable || x < 0 || x >= w || y < 0 || y >= h) return -1;
    return map.p[std::size_t(y) * w + x];
  };
  for (int k = in.byte() % 4; k >= 0; --k) {
    const int x = in.hostile(-2, 42), y = in.hostile(-2, 42);
    const int v = in.hostile(0, 300);
    const int before = at(x, y);
    tazu_SetBGMAP(I(x), I(y), I(v), 0);
    const int after = at(x, y);
    require(before < 0 || after == (v & 0xFF), "SetBGMAP");
    const std::int32_t got = tazu_GetBGMAP(I(x), I(y), 0, 0);
    require(got == (after < 0 ? 0 : -after), "GetBGMAP");
  }
  const int n = in.hostile(-2, 8);
  const int points = n > 0 && n <= 64 ? n : 0;
  std::vector<std::int32_t> xy(static_cast<std::size_t>(2 * points));
  for (auto& v : xy) v = in.hostile(-20, 700);
  const int threshold = in.hostile(0, 300);
  bool hit = false;
  for (int i = 0; i < points; ++i) {
    const int t = at(xy[2 * i] / 16, xy[2 * i + 1] / 16);
    if (t >= 0 && t >= (threshold & 0xFF)) hit = true;
  }
  // A count above what the array holds would be the caller's fault; such counts are not given.
  const std::int32_t r =
      tazu_ChkBGMAP(A(xy.empty() ? nullptr : xy.data()), I(n <= 64 ? n : 0), I(threshold), 0);
  require(r == (hit ? -1 : 0), "ChkBGMAP");
  vsk::g_tilemap = {};
}

void xors(Input& in) {
  const int length = in.hostile(-2, 64);
  const int bytes = length > 0 && length <= (1 << 16) ? length : 0;
  // Target and source: apart, or one buffer with the source at an offset either way.
  const int layout = in.byte() % 3;
  const int off = layout == 0 ? 0 : in.range(0, bytes);
  Block a, b;
  a.make(std::size_t(bytes) + (layout == 0 ? 0 : off));
  b.make(layout == 0 ? bytes : 0);
  paint(a.p.get(), a.n, in.byte(), 256);
  paint(b.p.get(), b.n, in.byte(), 256);
  std::uint8_t* t = layout == 0 ? a.p.get() : layout == 1 ? a.p.get() + off : a.p.get();
  const std::uint8_t* s = layout == 0 ? b.p.get() : layout == 1 ? a.p.get() : a.p.get() + off;
  std::vector<std::uint8_t> ma(a.p.get(), a.p.get() + a.n), mb(b.p.get(), b.p.get() + b.n);
  std::uint8_t* mt = ma.data() + (t - a.p.get());
  const std::uint8_t* ms = layout == 0 ? mb.data() : ma.data() + (s - a.p.get());
  std::uint32_t sum = 0;
  const int n = length > 0 ? bytes : 0;
  for (int i = 0; i + 4 <= n; i += 4) {
    std::uint8_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = mt[i + k] ^ ms[i + k];
    std::memcpy(mt + i, v, 4);
    sum = (sum + mt[i]) & 0x0FFFFFFFu;
  }
  for (int i = n / 4 * 4; i < n; ++i) {
    mt[i] ^= ms[i];
    sum = (sum + mt[i]) & 0x0FFFFFFFu;
  }
  tazu_KWSupportSet(A(t), 0, 0, 0);
  const std::int32_t r = tazu_KWSupportXOR(A(s), I(length > (1 << 16) ? 0 : length), 0, 0);
  require(r == static_cast<std::int32_t>(0u - sum), "KWSupportXOR checksum");
  require(std::equal(ma.begin(), ma.end(), a.p.get()), "KWSupportXOR bytes");
  vsk::g_xor = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  choose_paths(in);
  if (in.coin())
    xors(in);
  else
    tiles(in);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
