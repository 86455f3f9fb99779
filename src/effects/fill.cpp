#include "effects/fill.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace vsk {

void fill_bytes_ref(std::uint8_t* dst, std::int64_t n, std::uint8_t v) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = v;
}

void fill_bytes(std::uint8_t* dst, std::int64_t count, std::uint8_t v) {
  if (count <= 0) return;
  const auto n = static_cast<std::ptrdiff_t>(count);  // within one buffer
  const __m128i x = _mm_set1_epi8(static_cast<char>(v));
  // Short runs as two stores that may overlap, never as a call.
  if (n < 16) {
    if (n >= 8) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), x);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n - 8), x);
    } else if (n >= 4) {
      const std::uint32_t w = 0x01010101u * v;
      std::memcpy(dst, &w, 4);
      std::memcpy(dst + n - 4, &w, 4);
    } else {
      dst[0] = v;
      dst[n / 2] = v;
      dst[n - 1] = v;
    }
    return;
  }
  // An unaligned first and last block; aligned blocks between them.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
  std::uint8_t* p = dst + (16 - (reinterpret_cast<std::uintptr_t>(dst) & 15));
  std::uint8_t* const last = dst + n - 16;
  for (; p < last; p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), x);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
}

}  // namespace vsk
