// The scaled and rotated copies' fast paths against their plain loops, on screens wide enough
// for the vector kernels and the repeated rows (the export targets keep to small geometry):
// source and target apart, one screen, or two screens sharing one buffer at an offset; on the
// kernel path set the input's last byte names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effects/rotate.h"
#include "effects/scale.h"
#include "frame/copy.h"
#include "unit/support/layouts.h"

namespace {

// Reads the input front to back. Once it runs out, next() yields 0 without moving p, so an input
// of any length, even empty, still gives a full set of parameters and the same input always gives
// the same case.
struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | next();
    return v;
  }
  std::uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // lo..hi, now and then a value near the ends of the 32-bit range.
  int range(std::int64_t lo, std::int64_t hi) {
    // A call takes five bytes on either path, so later fields keep their place in the input. With
    // range(-2, 300) the span is 303, and a word of 305 gives -2 + 2 = 0. A first byte of 0xFF
    // returns the whole word and ignores lo and hi, so callers can't rely on the bounds.
    const std::uint8_t b = next();
    if (b == 0xFF) return static_cast<int>(u32());
    const std::int64_t span = hi - lo + 1;
    // An empty range gives lo: with outW at -100, span0 is drawn from -40 to -60 and becomes -40.
    if (span <= 0) return lo;
    return static_cast<int>(lo +
                            static_cast<std::int64_t>(u32() % static_cast<std::uint64_t>(span)));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The kernel path set from the input's last byte, so that inputs from before it was chosen
  // decode as they did.
  static constexpr vsk::CopyPaths kPaths[] = {vsk::CopyPaths::kAll, vsk::CopyPaths::kUpToAvx2,
                                              vsk::CopyPaths::kSse2, vsk::CopyPaths::kUpToAvx512bw};
  vsk::copy_kernels_limit(kPaths[size > 0 ? data[size - 1] % 4 : 0]);
  Bytes in{data, size};
  std::mt19937 g(in.u32());
  vsk::test::Layout a = vsk::test::Layout::random(g, 260, 40);
  const int which = in.next() % 3;
  const int fill = in.range(-2, 300), key = in.range(-1, 12);
  const int curX = in.range(-300, a.tw + 4), curY = in.range(-40, a.th + 4);
  vsk::test::Layout b = a;
  if (which < 2) {
    const int scale = in.next() % 4;  // 2x up, 2x down, one to one, any
    vsk::Rect reg{in.range(-20, a.sw + 4), in.range(-8, a.sh + 4), in.range(-8, a.sw + 8),
                  in.range(-8, a.sh + 8)};
    int outW = in.range(-2, 2 * a.tw + 8), outH = in.range(-2, 2 * a.th + 4);
    const auto twice = [](int v) { return static_cast<int>(2u * static_cast<unsigned>(v)); };
    if (scale == 0) outW = twice(reg.w), outH = twice(reg.h);
    if (scale == 1) reg.w = twice(outW), reg.h = twice(outH);
    if (scale == 2) outW = reg.w, outH = reg.h;
    const int span0 = in.range(-40, std::int64_t{outW} + 40);
    if (which == 0) {
      vsk::zoom_copy_ref(a.source(), a.target(curX, curY), reg, outW, outH, fill, key);
      vsk::zoom_copy(b.source(), b.target(curX, curY), reg, outW, outH, fill, key);
    } else {
      vsk::poly_copy_ref(a.source(), a.target(curX, curY), reg, outW, outH, span0, fill);
      vsk::poly_copy(b.source(), b.target(curX, curY), reg, outW, outH, span0, fill);
    }
  } else {
    vsk::Rotation p;
    p.centreX = in.range(-3, a.sw + 8);
    p.centreY = in.range(-3, a.sh + 8);
    p.angle = in.next();
    p.x = in.range(-20, a.sw);
    p.y = in.range(-20, a.sh);
    p.w = in.range(-8, a.sw + 20);
    p.h = in.range(-8, a.sh + 20);
    p.clipX = in.range(-2, a.sw);
    p.clipY = in.range(-2, a.sh);
    p.clipW = in.range(-2, a.sw + 4);
    p.clipH = in.range(-2, a.sh + 4);
    const int w = in.range(-2, a.tw + 40), h = in.range(-2, a.th + 40);
    vsk::rot_copy_ref(p, a.source(), a.target(curX, curY), w, h, fill, key);
    vsk::rot_copy(p, b.source(), b.target(curX, curY), w, h, fill, key);
  }
  if (!(a == b)) {
    std::fprintf(stderr, "%s: fast path differs from the plain loop (layout %d)\n",
                 which == 0   ? "zoom_copy"
                 : which == 1 ? "poly_copy"
                              : "rot_copy",
                 static_cast<int>(a.kind));
    std::abort();
  }
  vsk::copy_kernels_limit(vsk::CopyPaths::kAll);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  std::mt19937 g(1);
  for (int i = 0; i < 64; ++i) {
    std::string s(48, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    // Bytes 0 to 3 seed the layout and byte 4 picks the routine, so the seeds cover all three in
    // turn.
    s[4] = static_cast<char>(i % 3);
    out->push_back(s);
  }
}
