// Runs of one byte value, as the QV decoder's fill runs write them. In the DLL the C
// run-time's memset stores four bytes at a time; short runs also save the call.
// candidate for frame/copy.h
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vsk {

// n bytes of c, left to right.
inline void fill_bytes_ref(std::uint8_t* dst, std::uint8_t c, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = c;
}

#if defined(__SSE2__)
// Runs of 16 bytes or more. Kept out of line: the decoder's loop then holds no vector and
// needs no realigned stack on the 32-bit host.
[[gnu::noinline]] inline void fill_bytes_long(std::uint8_t* dst, std::uint8_t c, std::size_t n) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(c));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
  std::size_t i = 16 - (reinterpret_cast<std::uintptr_t>(dst) & 15);
  for (; i + 16 <= n; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), v);
}
#endif

// The same bytes: whole vectors over the run, the first and last of them overlapping the rest
// (every byte gets the one value, so overlaps change nothing).
inline void fill_bytes(std::uint8_t* dst, std::uint8_t c, std::int64_t n) {
  if (n <= 0) return;
#if defined(__SSE2__)
  const auto bytes = static_cast<std::size_t>(n);
  if (bytes >= 16) {
    fill_bytes_long(dst, c, bytes);
    return;
  }
  if (bytes >= 8) {
    const std::uint32_t v = 0x01010101u * c;
    std::memcpy(dst, &v, 4);
    std::memcpy(dst + 4, &v, 4);
    std::memcpy(dst + bytes - 8, &v, 4);
    std::memcpy(dst + bytes - 4, &v, 4);
    return;
  }
  if (bytes >= 4) {
    const std::uint32_t v = 0x01010101u * c;
    std::memcpy(dst, &v, 4);
    std::memcpy(dst + bytes - 4, &v, 4);
    return;
  }
  dst[0] = c;
  dst[bytes / 2] = c;
  dst[bytes - 1] = c;
#else
  std::memset(dst, c, static_cast<std::size_t>(n));
#endif
}

}  // namespace vsk
