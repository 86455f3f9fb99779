// Rotated and stretched copy, stepped backwards from the target in 8.8 fixed point. All
// positions are signed 32-bit values that wrap as the step-by-step additions would; rows and
// columns outside the target are jumped over by multiplication modulo 2^32.
#include "effects/rotate.h"

#include <algorithm>
#include <cstdint>

#include "effects/fixed.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/colour.h"
#include "frame/selection.h"
#include "frame/status.h"

namespace vsk {

Rotation g_rotation;

namespace {

// Truncated, not rounded: entry 2 is 12.
constexpr std::int32_t kSine[256] = {
    0,    6,    12,   18,   25,   31,   37,   43,   49,   56,   62,   68,   74,   80,   86,   92,
    97,   103,  109,  115,  120,  126,  131,  136,  142,  147,  152,  157,  162,  167,  171,  176,
    181,  185,  189,  193,  197,  201,  205,  209,  212,  216,  219,  222,  225,  228,  231,  234,
    236,  238,  241,  243,  244,  246,  248,  249,  251,  252,  253,  254,  254,  255,  255,  255,
    256,  255,  255,  255,  254,  254,  253,  252,  251,  249,  248,  246,  244,  243,  241,  238,
    236,  234,  231,  228,  225,  222,  219,  216,  212,  209,  205,  201,  197,  193,  189,  185,
    181,  176,  171,  167,  162,  157,  152,  147,  142,  136,  131,  126,  120,  115,  109,  103,
    97,   92,   86,   80,   74,   68,   62,   56,   49,   43,   37,   31,   25,   18,   12,   6,
    0,    -6,   -12,  -18,  -25,  -31,  -37,  -43,  -49,  -56,  -62,  -68,  -74,  -80,  -86,  -92,
    -97,  -103, -109, -115, -120, -126, -131, -136, -142, -147, -152, -157, -162, -167, -171, -176,
    -181, -185, -189, -193, -197, -201, -205, -209, -212, -216, -219, -222, -225, -228, -231, -234,
    -236, -238, -241, -243, -244, -246, -248, -249, -251, -252, -253, -254, -254, -255, -255, -255,
    -256, -255, -255, -255, -254, -254, -253, -252, -251, -249, -248, -246, -244, -243, -241, -238,
    -236, -234, -231, -228, -225, -222, -219, -216, -212, -209, -205, -201, -197, -193, -189, -185,
    -181, -176, -171, -167, -162, -157, -152, -147, -142, -136, -131, -126, -120, -115, -109, -103,
    -97,  -92,  -86,  -80,  -74,  -68,  -62,  -56,  -49,  -43,  -37,  -31,  -25,  -18,  -12,  -6,
};

using fx::advance;
using fx::wrap;
inline std::int32_t shift(std::int32_t v) { return fx::pixel(v); }

struct Point {
  std::int32_t x, y;
};

// Turns (u, v), relative to the source rectangle's top-left, about (ccx, ccy).
Point turn(std::int32_t u, std::int32_t v, std::int32_t ccx, std::int32_t ccy, std::int32_t s,
           std::int32_t c) {
  const std::int64_t du = wrap(std::int64_t{u} - ccx);
  const std::int64_t dv = wrap(std::int64_t{v} - ccy);
  return Point{wrap(std::int64_t{shift(wrap(c * du - s * dv))} + ccx),
               wrap(std::int64_t{shift(wrap(c * dv + s * du))} + ccy)};
}

// Step per target column or row across a turned edge; n >= 1.
std::int32_t edge_step(std::int32_t from, std::int32_t to, std::int32_t n) {
  return wrap(std::int64_t{wrap((std::int64_t{to} - from) * 256 + 256)} / n);
}

}  // namespace

std::int32_t rot_sin(std::int32_t angle) { return kSine[angle & 255]; }
std::int32_t rot_ncos(std::int32_t angle) { return -kSine[(angle + 64) & 255]; }

}  // namespace vsk

VSK_EXPORT(tazu_rotset) {
  using namespace vsk;
  g_rotation.centreX = arg::integer(a1);
  g_rotation.centreY = arg::integer(a2);
  g_rotation.angle = arg::integer(a3) & 255;
  return kOk;
}

VSK_EXPORT(tazu_rotpos) {
  using namespace vsk;
  g_rotation.x = arg::integer(a1);
  g_rotation.y = arg::integer(a2);
  g_rotation.w = arg::integer(a3);
  g_rotation.h = arg::integer(a4);
  return kOk;
}

VSK_EXPORT(tazu_rotclip) {
  using namespace vsk;
  g_rotation.clipX = arg::integer(a1);
  g_rotation.clipY = arg::integer(a2);
  g_rotation.clipW = arg::integer(a3);
  g_rotation.clipH = arg::integer(a4);
  return kOk;
}

// The centre given by tazu_rotset stays in force across copies.
VSK_EXPORT(tazu_rotcopy) {
  using namespace vsk;
  const Surface src = source8();
  const Surface dst = target8();
  if (g_selection.source == nullptr || dst.empty()) return kOk;
  const std::int32_t outW = arg::integer(a1), outH = arg::integer(a2);
  const std::int32_t fill = arg::integer(a3), key = arg::integer(a4);
  if (outW <= 0 || outH <= 0) return kOk;
  const Rotation& rp = g_rotation;

  const std::int32_t ccx = rp.centreX < 0 ? rp.w / 2 : wrap(std::int64_t{rp.centreX} - rp.x);
  const std::int32_t ccy = rp.centreY < 0 ? rp.h / 2 : wrap(std::int64_t{rp.centreY} - rp.y);
  const std::int32_t s = rot_sin(rp.angle), c = rot_ncos(rp.angle);
  const Point p0 = turn(0, 0, ccx, ccy, s, c);
  const Point p1 = turn(rp.w, 0, ccx, ccy, s, c);
  const Point p2 = turn(0, rp.h, ccx, ccy, s, c);
  const std::int32_t colX = edge_step(p0.x, p1.x, outW), colY = edge_step(p0.y, p1.y, outW);
  const std::int32_t rowX = edge_step(p0.x, p2.x, outH), rowY = edge_step(p0.y, p2.y, outH);

  // Clip bounds, limited to the source screen so that every position inside is readable.
  std::int64_t left = 0, top = 0, right = std::int64_t{src.width} - 1,
               bottom = std::int64_t{src.height} - 1;
  if (rp.clipX >= 0) {
    left = rp.clipX;
    top = rp.clipY;
    right = wrap(std::int64_t{rp.clipX} + rp.clipW);
    bottom = wrap(std::int64_t{rp.clipY} + rp.clipH);
  }
  if (src.empty()) right = left;
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  right = std::min<std::int64_t>(right, src.width);
  bottom = std::min<std::int64_t>(bottom, src.height);

  const std::int32_t startX = wrap((std::int64_t{p0.x} + rp.x) * 256);
  const std::int32_t startY = wrap((std::int64_t{p0.y} + rp.y) * 256);
  walk(outW, outH, {x_axis(dst.curX, dst.width), y_axis(dst.curY, dst.height)},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         // The position advances before each pixel is sampled.
         std::int32_t px = advance(advance(startX, r, rowX), c0, colX);
         std::int32_t py = advance(advance(startY, r, rowY), c0, colY);
         std::uint8_t* t = dst.at(dst.curX + c0, dst.curY + r);
         for (std::int64_t i = c0; i < c1; ++i, ++t) {
           px = advance(px, 1, colX);
           py = advance(py, 1, colY);
           const std::int32_t ix = shift(px), iy = shift(py);
           if (ix >= left && ix < right && iy >= top && iy < bottom) {
             const std::uint8_t v = *src.at(ix, iy);
             if (!matches_whole(key, v)) *t = v;
           } else if (fill >= 0) {
             *t = static_cast<std::uint8_t>(fill);
           }
         }
       });
  return kOk;
}
