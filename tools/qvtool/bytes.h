// Byte buffers and little-endian fields for the file formats the tool writes and reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtool {

using Bytes = std::vector<std::uint8_t>;

// A bad input or a failed step: the message is shown to the user as it stands.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void put_le(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void set_le(Bytes& b, std::size_t pos, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_text(Bytes& b, const char* s) {
  while (*s) b.push_back(static_cast<std::uint8_t>(*s++));
}
inline std::uint32_t get_le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The plugin reads sizes and positions as signed 32-bit numbers.
inline constexpr std::uint64_t kMaxFileBytes = 0x7FFFFFFF;

}  // namespace qvtool
