// Turns a fuzz input into the values a target needs, front to back; past the end every value
// is 0 (or the low end of its range), so any prefix of an input is an input too.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

  std::size_t left() const { return n_ - at_; }
  std::uint8_t byte() { return at_ < n_ ? p_[at_++] : 0; }
  bool coin() { return (byte() & 1) != 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // lo..hi inclusive (hi - lo below 2^16), from one byte when the span fits in one.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    const unsigned span = static_cast<unsigned>(hi - lo) + 1;
    unsigned v = byte();
    if (span > 256) v |= unsigned{byte()} << 8;
    return lo + static_cast<int>(v % span);
  }

  template <class T, std::size_t N>
  T pick(const T (&values)[N]) {
    return values[byte() % N];
  }

  // An argument as a hostile caller may give it: mostly lo..hi, now and then an edge of the
  // 32-bit range, a large power of two or any word at all.
  std::int32_t hostile(int lo, int hi) {
    const std::uint8_t k = byte();
    if (k < 200) return range(lo, hi);
    static constexpr std::int32_t kEdges[] = {
        0,       -1,         1,        INT32_MIN, INT32_MAX,  INT32_MIN + 1, INT32_MAX - 1,
        1 << 30, -(1 << 30), 1 << 24,  1 << 16,   -(1 << 16), 65535,         256,
        255,     -256,       0x7FFFFF, 0x1000000, 46341,      -46341,        1 << 20};
    if (k < 200 + sizeof kEdges / sizeof kEdges[0]) return kEdges[k - 200];
    return i32();
  }

  // The bytes not yet taken; the input is then used up.
  const std::uint8_t* rest(std::size_t& n) {
    n = left();
    const std::uint8_t* r = p_ + at_;
    at_ = n_;
    return r;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
