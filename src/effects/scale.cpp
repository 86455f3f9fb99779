// Scaled copies in 24.8 fixed point. Positions are signed 32-bit values that wrap as the
// step-by-step additions would; a skipped row or column range is jumped over by
// multiplication modulo 2^32, which gives the same position.
#include "effects/scale.h"

#include <cstdint>

#include "effects/fixed.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/selection.h"
#include "frame/status.h"

VSK_EXPORT(tazu_zoomcopy) {
  using namespace vsk;
  using namespace vsk::fx;
  const Surface src = source8();
  const Surface dst = target8();
  if (g_selection.source == nullptr || dst.empty()) return kOk;
  const std::int32_t outW = arg::integer(a1), outH = arg::integer(a2);
  const std::int32_t fill = arg::integer(a3), key = arg::integer(a4);
  if (outW <= 0 || outH <= 0) return kOk;
  const Rect reg = g_selection.region;
  const std::int32_t dx = quot(fixed(reg.w), outW);
  const std::int32_t dy = quot(fixed(reg.h), outH);
  const std::int32_t sx0 = fixed(reg.x), sy0 = fixed(reg.y);
  walk(outW, outH, {x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         const std::int32_t sy = pixel(advance(sy0, r, dy));
         const bool rowIn = src.contains(0, sy);
         const std::uint8_t* s = rowIn ? src.at(0, sy) : nullptr;
         std::uint8_t* t = dst.at(dst.curX + c0, dst.curY + r);
         std::int32_t sxf = advance(sx0, c0, dx);
         for (std::int64_t c = c0; c < c1; ++c, ++t, sxf = advance(sxf, 1, dx)) {
           const std::int32_t sx = pixel(sxf);
           if (rowIn && sx >= 0 && sx < src.width) {
             const std::uint8_t v = s[sx];
             if (!matches_whole(key, v)) *t = v;
           } else if (fill >= 0) {
             *t = static_cast<std::uint8_t>(fill);
           }
         }
       });
  return kOk;
}

// The target side is not clipped: rows and columns whose address falls outside the target
// buffer are stepped over, the rest is exactly the unclipped output.
VSK_EXPORT(tazu_polycopy) {
  using namespace vsk;
  using namespace vsk::fx;
  const Surface src = source8();
  const Surface dst = target8();
  if (g_selection.source == nullptr || dst.empty()) return kOk;
  const std::int32_t outW = arg::integer(a1), outH = arg::integer(a2);
  const std::int32_t span0 = arg::integer(a3), fill = arg::integer(a4);
  if (outW <= 0 || outH <= 0 || !row_fits(outW, dst.size())) return kOk;
  const Rect reg = g_selection.region;
  const std::int32_t dy = quot(fixed(reg.h), outH);
  const std::int32_t half = quot(wrap(std::int64_t{outW} - span0), 2);
  const std::int32_t dw = quot(fixed(half), outH);
  const std::int32_t sy0 = fixed(reg.y), spanf0 = fixed(span0);
  const std::int32_t w256 = fixed(reg.w), x256 = fixed(reg.x);
  const Plane pt = buffer_plane(dst, dst.curX, dst.curY, 1, 1);
  walk(outW, outH, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    const std::int32_t span = pixel(advance(spanf0, r, dw));
    if (span == 0) return;  // no scale for this row
    const std::int32_t dx = quot(w256, span);
    const std::int32_t sy = pixel(advance(sy0, r, dy));
    const std::int32_t margin = quot(wrap(std::int64_t{outW} - span), 2);
    const std::int32_t sxStart = wrap(std::int64_t{x256} - std::int64_t{margin} * dx);
    const bool rowIn = src.contains(0, sy);
    const std::uint8_t* s = rowIn ? src.at(0, sy) : nullptr;
    std::uint8_t* t = dst.pixels + pt.at(c0, r);
    std::int32_t sxf = advance(sxStart, c0, dx);
    for (std::int64_t c = c0; c < c1; ++c, ++t, sxf = advance(sxf, 1, dx)) {
      const std::int32_t sx = pixel(sxf);
      if (rowIn && sx >= 0 && sx < src.width)
        *t = s[sx];
      else if (fill >= 0)
        *t = static_cast<std::uint8_t>(fill);
    }
  });
  return kOk;
}
