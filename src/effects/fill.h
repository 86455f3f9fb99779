// The fill colour of the scaled and rotated copies.
#pragma once

#include <cstdint>

#include "frame/copy.h"

namespace vsk {

// n bytes of the fill colour's low byte where it is 0 or more; a negative one writes nothing.
inline void fill_colour(std::uint8_t* dst, std::int64_t n, std::int32_t fill) {
  if (fill >= 0) fill_bytes(dst, static_cast<std::uint8_t>(fill), n);
}

}  // namespace vsk
