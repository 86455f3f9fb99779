// Forward copies with the read-after-write order of a plain left-to-right loop. Where the
// ranges cannot interfere the fast library move gives the same bytes; where they can, the
// exact loop runs.
#pragma once

#include <cstdint>
#include <cstring>

namespace vsk {

inline bool forward_hazard(const std::uint8_t* dst, const std::uint8_t* src, std::int64_t bytes) {
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  return d > s && d < s + static_cast<std::uintptr_t>(bytes);
}

// n bytes, each read just before it is written, left to right.
inline void copy_bytes_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  if (n <= 0) return;
  if (!forward_hazard(dst, src, n)) {
    std::memmove(dst, src, static_cast<std::size_t>(n));
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) dst[i] = src[i];
}

// n 32-bit words at any byte address, each read whole and then written, left to right.
inline void copy_words_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  if (n <= 0) return;
  if (!forward_hazard(dst, src, 4 * n)) {
    std::memmove(dst, src, static_cast<std::size_t>(4 * n));
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    std::uint32_t w;
    std::memcpy(&w, src + 4 * i, 4);
    std::memcpy(dst + 4 * i, &w, 4);
  }
}

// n bytes left to right, each read just before it is written, except where the source byte
// equals the key: the transparent colour, matched only as a whole 32-bit value in 0..255.
void copy_bytes_keyed(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n, std::int32_t key);

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace vsk
