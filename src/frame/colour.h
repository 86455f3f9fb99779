// How the copies take their transparent colour.
#pragma once

#include <cstdint>

namespace vsk {

// Compared as a whole 32-bit value with the index: negative or above 255 matches nothing.
inline bool matches_whole(std::int32_t key, std::uint8_t v) {
  return key >= 0 && key <= 255 && v == key;
}

}  // namespace vsk
