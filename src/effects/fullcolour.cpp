// Fades on 24-bit screens (bytes blue, green, red). The window and the picture area are not
// clipped to their screens; pixels whose address falls outside a buffer are left alone.
#include "effects/fullcolour.h"

#include <algorithm>

#include "frame/args.h"
#include "frame/clip.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {

FadeWindow g_fade_window;

namespace {

Plane window_plane(const FadeWindow& f) {
  return Plane{f.start, -f.rowLength, 3, 3, f.buffer == nullptr ? 0 : f.bufferSize};
}

// Applies op(pixel) to every window pixel, top row first, left to right.
template <class F>
void for_window(F&& op) {
  const FadeWindow& f = g_fade_window;
  if (!row_fits(std::int64_t{f.width} * 3, f.bufferSize)) return;
  const Plane p = window_plane(f);
  walk(f.width, f.height, {p}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    std::uint8_t* q = f.buffer + p.at(c0, r);
    for (std::int64_t c = c0; c < c1; ++c, q += 3) op(q);
  });
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_gfini) {
  using namespace vsk;
  const HostScreen* rec = arg::screen(a1);
  const Surface s = surface24(rec);
  // No screen, no window.
  if (rec == nullptr) {
    g_fade_window = {};
    return kOk;
  }
  const std::int32_t w = arg::integer(a2), h = arg::integer(a3);
  g_fade_window = FadeWindow{s.pixels,
                             s.size(),
                             s.empty() ? 0 : s.offset(s.curX, s.curY),
                             s.stride(),
                             w == 0 ? s.width : w,
                             h == 0 ? s.height : h};
  return kOk;
}

VSK_EXPORT(tazu_gfcopy) {
  using namespace vsk;
  const Surface pic = surface24(arg::screen(a1));
  if (pic.empty()) return kOk;
  const std::int64_t level = arg::integer(a2);
  const std::int64_t wp = std::clamp<std::int64_t>(level * 256 / 100, 0, 256);
  if (wp == 0) return kOk;  // the window keeps every byte
  const std::uint32_t in = static_cast<std::uint32_t>(wp);
  const std::uint32_t keep = 256 - in;
  const FadeWindow& f = g_fade_window;
  const std::int64_t rowBytes = std::int64_t{f.width} * 3;
  if (!row_fits(rowBytes, f.bufferSize) || !row_fits(rowBytes, pic.size())) return kOk;
  const Plane pw = window_plane(f);
  const Plane pp = buffer_plane(pic, pic.curX, pic.curY, 1, 3);
  walk(f.width, f.height, {pw, pp}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    std::uint8_t* q = f.buffer + pw.at(c0, r);
    const std::uint8_t* p = pic.pixels + pp.at(c0, r);
    for (std::int64_t c = c0; c < c1; ++c, q += 3, p += 3) {
      if ((p[0] | p[1] | p[2]) == 0) continue;  // black shows the window through
      for (int k = 0; k < 3; ++k)
        q[k] = static_cast<std::uint8_t>(((q[k] * keep) >> 8) + ((p[k] * in) >> 8));
    }
  });
  return kOk;
}

VSK_EXPORT(tazu_gfdec) {
  using namespace vsk;
  // Arguments come red, green, blue; memory holds blue, green, red.
  const int d[3] = {static_cast<int>(arg::word(a3) & 0xFF), static_cast<int>(arg::word(a2) & 0xFF),
                    static_cast<int>(arg::word(a1) & 0xFF)};
  for_window([&](std::uint8_t* q) {
    for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(std::max(0, q[k] - d[k]));
  });
  return kOk;
}

VSK_EXPORT(tazu_gfinc) {
  using namespace vsk;
  const int d[3] = {static_cast<int>(arg::word(a3) & 0xFF), static_cast<int>(arg::word(a2) & 0xFF),
                    static_cast<int>(arg::word(a1) & 0xFF)};
  for_window([&](std::uint8_t* q) {
    for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(std::min(255, q[k] + d[k]));
  });
  return kOk;
}
