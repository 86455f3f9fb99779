// Plain block copies between 8-bit screens. Pixels whose address falls outside a buffer are
// left alone; everything inside is exactly what the unclipped loops would give.
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/exports.h"
#include "frame/selection.h"
#include "frame/status.h"

// Copies a rectangle from the source screen to the target screen at the target's current position.
// Each export turns both rectangles into planes, lets walk_bands find the cells that lie inside
// both buffers, and hands each band to a copy kernel. The first takes its rectangle from the
// arguments, the other two from the shared selection. An empty screen or an overlong row copies
// nothing and still returns kOk.
VSK_EXPORT(tazu_gcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const std::int32_t x = arg::integer(a1), y = arg::integer(a2);
  const std::int32_t w = arg::integer(a3), h = arg::integer(a4);
  // Whole words only: w = 10 gives 2 words, so the last two pixels of each row stay uncopied; w
  // below 4 gives none.
  const std::int64_t words = w / 4;
  if (!row_fits(4 * words, src.size()) || !row_fits(4 * words, dst.size())) return kOk;
  const Plane ps = buffer_plane(src, x, y, 4, 4);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 4, 4);
  walk_bands(words, h, {ps, pt},
             [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
               // The width passed is in words, not bytes. On overlapping blocks a word copy and a
               // byte copy can give different results.
               copy_rect_words(dst.pixels + pt.at(c0, r0), pt.rowStep, src.pixels + ps.at(c0, r0),
                               ps.rowStep, c1 - c0, r1 - r0);
             });
  return kOk;
}

VSK_EXPORT(tazu_gcopy2) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (src.empty() || dst.empty()) return kOk;
  const Rect reg = g_selection.region;
  // A key outside 0 to 255 matches no pixel, so everything is copied.
  const std::int32_t key = arg::integer(a1);
  if (!row_fits(reg.w, src.size()) || !row_fits(reg.w, dst.size())) return kOk;
  const Plane ps = buffer_plane(src, reg.x, reg.y, 1, 1);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  // Only buffer ends clip here: a row passing the screen's side edge carries on into the adjoining
  // bytes.
  walk_bands(reg.w, reg.h, {ps, pt},
             [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
               copy_rect_keyed(dst.pixels + pt.at(c0, r0), pt.rowStep, src.pixels + ps.at(c0, r0),
                               ps.rowStep, c1 - c0, r1 - r0, key);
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
  // The axis planes stop target rows from wrapping: with curX = -3 and a region 10 wide on a
  // 640-pixel screen, columns 3 to 9 remain, read from reg.x + 3 onwards.
  walk_bands(reg.w, reg.h, {ps, pt, x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
             [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
               copy_rect_keyed(dst.pixels + pt.at(c0, r0), pt.rowStep, src.pixels + ps.at(c0, r0),
                               ps.rowStep, c1 - c0, r1 - r0, key);
             });
  return kOk;
}
