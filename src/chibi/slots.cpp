// The slot table, its life cycle and the screen captures.
#include "chibi/slots.h"

#include <climits>
#include <cstdlib>

#include "chibi/exports.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {

ChibiSlot g_chibi[kChibiSlots];
std::uint8_t g_chibi_initialised = 0;
ChibiClip g_chibi_clip;

#if !defined(_WIN32)
std::uint32_t g_chibi_fail_alloc = 0;
#endif

namespace {

bool injected_failure() {
#if !defined(_WIN32)
  if (g_chibi_fail_alloc == 0) return false;
  return --g_chibi_fail_alloc == 0;
#else
  return false;
#endif
}

std::int32_t clamp_slot(std::int32_t n) {
  if (n < 0) return 0;
  if (n >= kChibiSlots) return kChibiSlots - 1;
  return n;
}

// Copies the w x h rectangle at the screen's current position into slot n, whole pixels of
// `bpp` bytes, rows bottom-up and packed. Only bytes inside the screen's buffer are read; the
// rest of the slot stays 0.
void capture(const HostScreen* screen, std::int32_t n, std::int32_t w, std::int32_t h,
             std::int32_t bpp) {
  chibi_release(n);
  ChibiSlot& s = g_chibi[n];
  s.width = w;
  s.height = h;
  s.fullColour = bpp == 3 ? 1 : 0;
  const std::int64_t bytes = chibi_pixel_bytes(w, h, bpp);
  // 8-bit buffers keep four spare bytes for the compressed layout's leading word.
  if (!chibi_fill_buffer(s, bpp == 1 ? bytes + 4 : bytes)) return;
  const Surface src = surface_of(screen, bpp);
  const Plane ps = buffer_plane(src, src.curX, src.curY, 1, bpp);
  walk(w, h, {ps}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    copy_bytes_forward(s.data + ((h - 1 - r) * std::int64_t{w} + c0) * bpp,
                       src.pixels + ps.at(c0, r), (c1 - c0) * bpp);
  });
}

}  // namespace

ChibiSlot* chibi_filled(std::int32_t n) {
  if (!chibi_in_range(n) || g_chibi[n].data == nullptr) return nullptr;
  return &g_chibi[n];
}

std::int64_t chibi_pixel_bytes(std::int32_t w, std::int32_t h, std::int32_t bpp) {
  if (w <= 0 || h <= 0) return 0;
  return std::int64_t{w} * h * bpp;
}

void chibi_release(std::int32_t n) {
  ChibiSlot& s = g_chibi[n];
  std::free(s.data);
  s = ChibiSlot{};
}

bool chibi_fill_buffer(ChibiSlot& s, std::int64_t bytes) {
  void* p = chibi_alloc(bytes);
  if (p == nullptr) return false;
  s.data = static_cast<std::uint8_t*>(p);
  s.size = bytes;
  return true;
}

void* chibi_alloc(std::int64_t bytes) {
  if (bytes < 0 || bytes > INT32_MAX || injected_failure()) return nullptr;
  return std::calloc(static_cast<std::size_t>(bytes > 0 ? bytes : 1), 1);
}

void* chibi_shrink(void* p, std::int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX || injected_failure()) return nullptr;
  return std::realloc(p, static_cast<std::size_t>(bytes));
}

}  // namespace vsk

VSK_EXPORT(chibi_Init) {
  using namespace vsk;
  if (g_chibi_initialised != 0) return kOk;
  // Slots filled before the first call are freed, not dropped, so nothing leaks.
  for (std::int32_t n = 0; n < kChibiSlots; ++n) chibi_release(n);
  g_chibi_initialised = 1;
  return kOk;
}

VSK_EXPORT(chibi_Free) {
  using namespace vsk;
  const std::int32_t first = clamp_slot(arg::integer(a1));
  const std::int32_t last = clamp_slot(arg::integer(a2));
  if (first < last) {
    for (std::int32_t n = first; n <= last; ++n) chibi_release(n);
  } else {
    chibi_release(first);
  }
  return kOk;
}

VSK_EXPORT(chibi_AllFree) {
  using namespace vsk;
  for (std::int32_t n = 0; n < kChibiSlots; ++n) chibi_release(n);
  return kOk;
}

VSK_EXPORT(chibi_GetInfo) {
  using namespace vsk;
  const ChibiSlot* s = chibi_filled(arg::integer(a1));
  if (s == nullptr) return kOk;
  switch (arg::integer(a2)) {
    case 1:
      return report(static_cast<std::uint32_t>(s->width));
    case 2:
      return report(static_cast<std::uint32_t>(s->height));
    case 3:
      return report(s->compressed);
    case 4:
      return report(s->fullColour);
    default:
      return fail(kFailGeneral);
  }
}

VSK_EXPORT(chibi_Get) {
  using namespace vsk;
  const std::int32_t n = arg::integer(a2);
  if (!chibi_in_range(n)) return kOk;
  // Rows of whole 32-bit words: the width is rounded toward zero to a multiple of 4.
  const std::int32_t w = arg::integer(a3) / 4 * 4;
  capture(arg::screen(a1), n, w, arg::integer(a4), 1);
  return kOk;
}

VSK_EXPORT(chibi_GetF) {
  using namespace vsk;
  const std::int32_t n = arg::integer(a2);
  if (!chibi_in_range(n)) return kOk;
  // The row's byte count rounded down to whole words, turned back into pixels.
  const std::int64_t rowBytes = std::int64_t{arg::integer(a3)} * 3 / 4 * 4;
  const auto w = static_cast<std::int32_t>(rowBytes / 3);
  capture(arg::screen(a1), n, w, arg::integer(a4), 3);
  return kOk;
}
