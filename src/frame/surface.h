// Typed view of a screen buffer: bottom-up rows of width * bpp bytes.
#pragma once

#include <cstdint>

#include "frame/host_screen.h"

namespace vsk {

struct Surface {
  std::uint8_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t curX = 0;
  std::int32_t curY = 0;
  std::int32_t bpp = 1;  // bytes per pixel: 1 (palette) or 3 (blue, green, red)

  std::int64_t stride() const { return std::int64_t{width} * bpp; }

  // Bytes that may be touched; 0 when there is no usable buffer. A buffer of 2 GiB or more
  // cannot exist in the host's address space, so such a record is taken as having none.
  std::int64_t size() const {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride() > INT32_MAX) return 0;
    const std::int64_t s = stride() * height;  // below 2^62
    return s <= INT32_MAX ? s : 0;
  }
  bool empty() const { return size() == 0; }

  // Byte offset of pixel (x, y) from `pixels`; may lie outside the buffer.
  std::int64_t offset(std::int64_t x, std::int64_t y) const {
    return (std::int64_t{height} - 1 - y) * stride() + x * bpp;
  }
  bool contains(std::int64_t x, std::int64_t y) const {
    return !empty() && x >= 0 && x < width && y >= 0 && y < height;
  }
  // Unchecked address of pixel (x, y).
  std::uint8_t* at(std::int64_t x, std::int64_t y) const { return pixels + offset(x, y); }
};

inline Surface surface_of(const HostScreen* s, std::int32_t bpp) {
  if (s == nullptr) return Surface{};
  return Surface{s->pixels, s->width, s->height, s->curX, s->curY, bpp};
}
inline Surface surface8(const HostScreen* s) { return surface_of(s, 1); }
inline Surface surface24(const HostScreen* s) { return surface_of(s, 3); }

}  // namespace vsk
