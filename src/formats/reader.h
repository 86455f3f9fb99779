// Bounded reads over bytes held in memory: past the bytes held a read yields nothing.
#pragma once

#include <cstdint>
#include <cstring>

namespace vsk {

struct BoundedReader {
  const std::uint8_t* data = nullptr;
  std::int64_t size = 0;  // bytes actually held

  bool has(std::int64_t pos, std::int64_t n) const {
    return data != nullptr && pos >= 0 && n >= 0 && pos <= size && n <= size - pos;
  }
  // The n bytes at pos, or null when not all of them are held.
  const std::uint8_t* span(std::int64_t pos, std::int64_t n) const {
    return has(pos, n) ? data + pos : nullptr;
  }
  // Little-endian unsigned fields of 1 to 4 bytes; false when not all bytes are held.
  bool uint(std::int64_t pos, int bytes, std::uint32_t& out) const {
    const std::uint8_t* p = span(pos, bytes);
    if (p == nullptr) return false;
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    out = v;
    return true;
  }
  bool u8(std::int64_t pos, std::uint32_t& out) const { return uint(pos, 1, out); }
  bool u24(std::int64_t pos, std::uint32_t& out) const { return uint(pos, 3, out); }
  bool u32(std::int64_t pos, std::uint32_t& out) const { return uint(pos, 4, out); }
  bool i32(std::int64_t pos, std::int32_t& out) const {
    std::uint32_t v;
    if (!u32(pos, v)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
};

}  // namespace vsk
