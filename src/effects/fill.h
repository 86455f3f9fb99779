// The fill colour of the scaled and rotated copies, and their plain loops' pixel.
#pragma once

#include <cstdint>

#include "frame/colour.h"
#include "frame/copy.h"

namespace vsk {

// n bytes of the fill colour's low byte where it is 0 or more; a negative one writes nothing.
inline void fill_colour(std::uint8_t* dst, std::int64_t n, std::int32_t fill) {
  if (fill >= 0) fill_bytes(dst, static_cast<std::uint8_t>(fill), n);
}

// One target pixel of the plain loops: the source pixel v unless it is the key, or the fill
// where the position lies outside the source (v null).
inline void put_or_fill(std::uint8_t* t, const std::uint8_t* v, std::int32_t key,
                        std::int32_t fill) {
  if (v != nullptr) {
    if (!matches_whole(key, *v)) *t = *v;
  } else if (fill >= 0) {
    *t = static_cast<std::uint8_t>(fill);
  }
}

}  // namespace vsk
