#include "frame/copy.h"

namespace vsk {
namespace {

// Rows that cannot interfere: whole machine words at a time, each byte taken from the source
// unless it equals the key; the same bytes as the ordered loop.
void select_row(std::uint8_t* t, const std::uint8_t* s, std::int64_t n, std::uint8_t k) {
  using Word = std::uintptr_t;
  constexpr Word ones = ~Word{0} / 0xFF;  // 0x0101...
  constexpr Word low7 = ones * 0x7F;
  const Word keys = ones * k;
  std::int64_t i = 0;
  for (; i + static_cast<std::int64_t>(sizeof(Word)) <= n; i += sizeof(Word)) {
    Word sw, tw;
    std::memcpy(&sw, s + i, sizeof sw);
    std::memcpy(&tw, t + i, sizeof tw);
    const Word x = sw ^ keys;
    // High bit of each byte set where x's byte is non-zero, i.e. where the pixel is drawn.
    const Word drawn = (((x & low7) + low7) | x) & ~low7;
    const Word mask = (drawn >> 7) * 0xFF;
    const Word out = (sw & mask) | (tw & ~mask);
    std::memcpy(t + i, &out, sizeof out);
  }
  for (; i < n; ++i)
    if (s[i] != k) t[i] = s[i];
}

}  // namespace

void copy_bytes_keyed(std::uint8_t* t, const std::uint8_t* s, std::int64_t n, std::int32_t key) {
  if (key < 0 || key > 255) {
    copy_bytes_forward(t, s, n);
    return;
  }
  const auto k = static_cast<std::uint8_t>(key);
  if (!forward_hazard(t, s, n) && !forward_hazard(s, t, n)) {
    select_row(t, s, n, k);
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t v = s[i];
    if (v != k) t[i] = v;
  }
}

}  // namespace vsk
