// Double-size transfer on the raw start of both buffers, with fixed counts. Buffers too short
// for the fixed counts get only the groups that fit in both.
#include "effects/double.h"

#include <algorithm>

#include "effects/rows.h"
#include "frame/args.h"
#include "frame/copy.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {

namespace {

// A group of 4 pixels, each twice: the low and the high word of the 8 bytes.
struct Widened {
  std::uint32_t lo, hi;
};
inline Widened widen(std::uint32_t w) {
  return {((w & 0xFFFFu) << 8) + (w & 0xFFu) + ((w & 0xFF00u) << 16),
          ((w & 0xFFFF0000u) >> 8) + ((w & 0xFF0000u) >> 16) + (w & 0xFF000000u)};
}

}  // namespace

void widen_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups) {
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const Widened v = widen(load32(s + 4 * g));
    store32(t + 8 * g, v.lo);
    store32(t + 8 * g + 4, v.hi);
  }
}

void widen_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups) {
  // Reading 16 bytes ahead gives the same bytes only where no write lands on them.
  if (!disjoint(t, 8 * groups, s, 4 * groups)) {
    widen_row_ref(t, s, groups);
    return;
  }
  std::ptrdiff_t g = 0;
  for (; g + 4 <= groups; g += 4) {
    const __m128i v = sse::load(s + 4 * g);
    sse::store(t + 8 * g, _mm_unpacklo_epi8(v, v));
    sse::store(t + 8 * g + 16, _mm_unpackhi_epi8(v, v));
  }
  widen_row_ref(t + 8 * g, s + 4 * g, groups - g);
}

namespace {

constexpr std::int64_t kRows = 240;
constexpr std::int64_t kGroups = 80;
constexpr std::int64_t kSourceRow = 4 * kGroups;     // 320 bytes
constexpr std::int64_t kTargetRow = 2 * kSourceRow;  // 640 bytes

// Groups of a row that fit when the row starts `at` bytes into a buffer of `size` bytes and
// each group takes `bytes`.
std::int64_t groups_fitting(std::int64_t size, std::int64_t at, std::int64_t bytes) {
  return std::clamp<std::int64_t>((size - at) / bytes, 0, kGroups);
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_HGCP320) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const bool blocks = arg::integer(a1) == 0;
  const std::int64_t ss = src.size(), ts = dst.size();
  if (disjoint(src.pixels, std::min(ss, kRows * kSourceRow), dst.pixels,
               std::min(ts, kRows * 2 * kTargetRow))) {
    // Nothing read is written: row by row, the row below copied from the same source.
    for (std::int64_t row = 0; row < kRows; ++row) {
      const std::int64_t sAt = row * kSourceRow;
      const std::int64_t tAt = row * 2 * kTargetRow;
      const std::int64_t n = std::min(groups_fitting(ss, sAt, 4), groups_fitting(ts, tAt, 8));
      if (n <= 0) break;
      widen_row(dst.pixels + tAt, src.pixels + sAt, n);
      if (blocks)
        widen_row(dst.pixels + tAt + kTargetRow, src.pixels + sAt,
                  std::min(n, groups_fitting(ts, tAt + kTargetRow, 8)));
    }
    return kOk;
  }
  for (std::int64_t row = 0; row < kRows; ++row) {
    const std::int64_t sAt = row * kSourceRow;
    const std::int64_t tAt = row * 2 * kTargetRow;
    const std::int64_t n = std::min(groups_fitting(ss, sAt, 4), groups_fitting(ts, tAt, 8));
    // The copy of the row below lies further on in memory, so it fits for no more groups.
    const std::int64_t n2 = blocks ? groups_fitting(ts, tAt + kTargetRow, 8) : 0;
    if (n <= 0) break;  // later rows start further on in both buffers
    const std::uint8_t* s = src.pixels + sAt;
    std::uint8_t* t = dst.pixels + tAt;
    for (std::int64_t g = 0; g < n; ++g) {
      // Read before writing: source and target may share a buffer.
      const Widened v = widen(load32(s + 4 * g));
      store32(t + 8 * g, v.lo);
      store32(t + 8 * g + 4, v.hi);
      if (g < n2) {
        store32(t + kTargetRow + 8 * g, v.lo);
        store32(t + kTargetRow + 8 * g + 4, v.hi);
      }
    }
  }
  return kOk;
}
