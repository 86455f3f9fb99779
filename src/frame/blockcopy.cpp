// Plain block copies between 8-bit screens. Pixels whose address falls outside a buffer are
// left alone; everything inside is exactly what the unclipped loops would give.
#include <cstring>

#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {
namespace {

// Rows that cannot interfere: whole machine words at a time, each byte taken from the source
// unless it equals the key; the same bytes as the ordered loop.
void select_row(std::uint8_t* t, const std::uint8_t* s, std::int64_t n, std::uint8_t k) {
  using Word = std::uintptr_t;
  constexpr Word ones = ~Word{0} / 0xFF;  // 0x0101...
  constexpr Word low7 = ones * 0x7F;
  const Word keys = ones * k;
  std::int64_t i = 0;
  for (; i + static_cast<std::int64_t>(sizeof(Word)) <= n; i += sizeof(Word)) {
    Word sw, tw;
    std::memcpy(&sw, s + i, sizeof sw);
    std::memcpy(&tw, t + i, sizeof tw);
    const Word x = sw ^ keys;
    // High bit of each byte set where x's byte is non-zero, i.e. where the pixel is drawn.
    const Word drawn = (((x & low7) + low7) | x) & ~low7;
    const Word mask = (drawn >> 7) * 0xFF;
    const Word out = (sw & mask) | (tw & ~mask);
    std::memcpy(t + i, &out, sizeof out);
  }
  for (; i < n; ++i)
    if (s[i] != k) t[i] = s[i];
}

// A transparent colour matches a pixel only as a whole 32-bit value in 0..255.
void copy_row_keyed(std::uint8_t* t, const std::uint8_t* s, std::int64_t n, std::int32_t key) {
  if (key < 0 || key > 255) {
    copy_bytes_forward(t, s, n);
    return;
  }
  const auto k = static_cast<std::uint8_t>(key);
  if (!forward_hazard(t, s, n) && !forward_hazard(s, t, n)) {
    select_row(t, s, n, k);
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t v = s[i];
    if (v != k) t[i] = v;
  }
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_gcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::int32_t x = arg::integer(a1), y = arg::integer(a2);
  const std::int32_t w = arg::integer(a3), h = arg::integer(a4);
  const std::int64_t words = w / 4;
  if (!row_fits(4 * words, src.size()) || !row_fits(4 * words, dst.size())) return kOk;
  const Plane ps = buffer_plane(src, x, y, 4, 4);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 4, 4);
  walk(words, h, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    copy_words_forward(dst.pixels + pt.at(c0, r), src.pixels + ps.at(c0, r), c1 - c0);
  });
  return kOk;
}

VSK_EXPORT(tazu_gcopy2) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const Rect reg = g_selection.region;
  const std::int32_t key = arg::integer(a1);
  if (!row_fits(reg.w, src.size()) || !row_fits(reg.w, dst.size())) return kOk;
  const Plane ps = buffer_plane(src, reg.x, reg.y, 1, 1);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  walk(reg.w, reg.h, {ps, pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    copy_row_keyed(dst.pixels + pt.at(c0, r), src.pixels + ps.at(c0, r), c1 - c0, key);
  });
  return kOk;
}

VSK_EXPORT(tazu_gcopy2e) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const Rect reg = g_selection.region;
  const std::int32_t key = arg::integer(a1);
  if (!row_fits(reg.w, src.size())) return kOk;  // the target side is clipped to the screen
  const Plane ps = buffer_plane(src, reg.x, reg.y, 1, 1);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  walk(reg.w, reg.h, {ps, pt, x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         copy_row_keyed(dst.pixels + pt.at(c0, r), src.pixels + ps.at(c0, r), c1 - c0, key);
       });
  return kOk;
}
