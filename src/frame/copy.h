// Copies and fills. The forward copies keep the read-after-write order of a plain left-to-right
// loop. The fast kernels give the same bytes as the plain loops beside them (`<kernel>_ref`):
// they move whole vectors only where the ranges cannot interfere, or lie far enough apart that
// every vector read sees what the plain loop would have read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vsk {

// dst lies inside (src, src + bytes): a plain forward loop reads bytes it has just written.
inline bool forward_hazard(const std::uint8_t* dst, const std::uint8_t* src, std::int64_t bytes) {
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  return d > s && d < s + static_cast<std::uintptr_t>(bytes);
}

// n bytes as if through a buffer (memmove), the copy routine of the whole plugin: the C
// run-time's is slow in the DLL, and slow on many machines when the two addresses differ by a
// little modulo 4096. For dst <= src, or no overlap, this is also the forward loop's result.
void move_bytes(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n);

// Tests: take only some of the paths the processor offers, as an older one would.
enum class CopyPaths { kSse2, kUpToAvx2, kUpToAvx512bw, kAll };
void copy_kernels_limit(CopyPaths paths);
// The wider kernels other files may take: what the processor offers, less what the tests took
// away with copy_kernels_limit.
struct WideKernels {
  bool avx2, avx512bw;
  bool avx512vbmi;  // with AVX-512BW and VL: byte permutes across 64 bytes, 16-byte masked stores
};
WideKernels wide_kernels();

// n bytes, each read just before it is written, left to right.
void copy_bytes_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n);
void copy_bytes_forward_ref(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n);

// n 32-bit words at any byte address, each read whole and then written, left to right.
void copy_words_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n);
void copy_words_forward_ref(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n);

// n bytes left to right, each read just before it is written, except where the source byte
// equals the key: the transparent colour, matched only as a whole 32-bit value in 0..255.
void copy_bytes_keyed(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n, std::int32_t key);
void copy_bytes_keyed_ref(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n,
                          std::int32_t key);

// Rectangles: `rows` rows of n bytes (`words` 32-bit words), row r at dst + r * dstStep and
// src + r * srcStep, top row first, each row as the row copy of the same name does it. Where
// the two blocks cannot interfere the rows go in any order, and a block that is one
// contiguous run in both buffers goes as one run.
void copy_rect_bytes(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                     std::int64_t srcStep, std::int64_t n, std::int64_t rows);
void copy_rect_bytes_ref(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                         std::int64_t srcStep, std::int64_t n, std::int64_t rows);
void copy_rect_words(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                     std::int64_t srcStep, std::int64_t words, std::int64_t rows);
void copy_rect_words_ref(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                         std::int64_t srcStep, std::int64_t words, std::int64_t rows);
void copy_rect_keyed(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                     std::int64_t srcStep, std::int64_t n, std::int64_t rows, std::int32_t key);
void copy_rect_keyed_ref(std::uint8_t* dst, std::int64_t dstStep, const std::uint8_t* src,
                         std::int64_t srcStep, std::int64_t n, std::int64_t rows, std::int32_t key);

// The same rectangles where the caller knows the two blocks are apart and the target rows
// distinct: no checks beyond the kernel choice, for small blocks such as sprites. key < 0
// copies every byte (copy_rect_bytes), else as copy_rect_keyed; the references are theirs.
// Pointer-sized figures: the 32-bit sprite draws pay for 64-bit ones on every call.
void copy_rows_apart(std::uint8_t* dst, std::ptrdiff_t dstStep, const std::uint8_t* src,
                     std::ptrdiff_t srcStep, std::ptrdiff_t n, std::ptrdiff_t rows,
                     std::int32_t key);

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// ---- Inline kernels for short rows ----
// A clean span of n bytes (within one buffer, so n fits a pointer difference), already
// clipped, whose target does not overlap its source (callers check that once per call and take
// the ordered kernels above where it does). They are inline for rows of a few dozen bytes, as
// sprite rows are, and cover a row's ragged end with one overlapping step instead of a byte
// loop; rewriting a byte with the value it already got is harmless where nothing overlaps.
// Each has its plain loop beside it as the reference.
#if defined(__GNUC__)
#define VSK_SPAN_INLINE inline __attribute__((always_inline))
// Keeps a short copy or fill loop a loop: compilers turn it into a call of the library's
// memcpy, whose start-up costs more than a sprite row.
#define VSK_SPAN_LOOP() __asm__ volatile("")
#else
#define VSK_SPAN_INLINE inline
#define VSK_SPAN_LOOP()
#endif

// Byte j of the result is byte (j + k) mod 4 of p: a 4-byte pattern that starts k bytes later.
VSK_SPAN_INLINE std::uint32_t pattern_from(std::uint32_t p, std::ptrdiff_t k) {
  const unsigned s = static_cast<unsigned>(k & 3) * 8;
  return s == 0 ? p : (p >> s) | (p << (32 - s));
}

// ---- references ----

inline void span_copy_ref(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) d[i] = s[i];
}
// Bytes equal to the key keep the target's value.
inline void span_keyed_ref(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n,
                           std::uint8_t key) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}
// Byte j takes byte j mod 4 of the little-endian pattern p.
inline void span_fill_ref(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  for (std::ptrdiff_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(p >> (8 * (i & 3)));
}

#if defined(__SSE2__)

namespace span_detail {
inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(p)));
}
inline void store16(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(p)), v);
}
inline __m128i load8(const std::uint8_t* p) {
  return _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(p)));
}
inline void store8(std::uint8_t* p, __m128i v) {
  _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(p)), v);
}
// Key bytes from the target, the others from the source. Where a source byte is the key k
// it equals k, so src ^ (dst ^ k) gives dst there: one operation fewer than a select, and
// with the key 0 a known constant, two.
VSK_SPAN_INLINE __m128i keep_keys(__m128i src, __m128i dst, __m128i isKey, __m128i k) {
  return _mm_xor_si128(src, _mm_and_si128(isKey, _mm_xor_si128(dst, k)));
}

// n >= 16: whole steps, then one that ends at n and may overlap the last of them.
VSK_SPAN_INLINE void copy16(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  std::ptrdiff_t i = 0;
  for (; i + 32 < n; i += 32) {
    VSK_SPAN_LOOP();
    const __m128i a = load16(s + i);
    const __m128i b = load16(s + i + 16);
    store16(d + i, a);
    store16(d + i + 16, b);
  }
  if (i + 16 < n) store16(d + i, load16(s + i));
  store16(d + n - 16, load16(s + n - 16));
}
VSK_SPAN_INLINE void fill16(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(p));
  for (std::ptrdiff_t i = 0; i + 16 < n; i += 16) {
    VSK_SPAN_LOOP();
    store16(d + i, v);
  }
  store16(d + n - 16, _mm_set1_epi32(static_cast<int>(pattern_from(p, n))));
}

// Bytes j < n (n in 0..16) from `head`, the rest from `rest`.
inline constexpr std::uint8_t kHeadMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
VSK_SPAN_INLINE __m128i take_head(__m128i head, __m128i rest, std::ptrdiff_t n) {
  const __m128i m = load16(kHeadMask + 16 - n);
  return _mm_or_si128(_mm_and_si128(m, head), _mm_andnot_si128(m, rest));
}
}  // namespace span_detail

VSK_SPAN_INLINE void span_copy(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  using namespace span_detail;
  if (n >= 16) {
    copy16(d, s, n);
  } else if (n >= 8) {
    const __m128i a = load8(s);
    const __m128i b = load8(s + n - 8);
    store8(d, a);
    store8(d + n - 8, b);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    for (std::ptrdiff_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

VSK_SPAN_INLINE void span_keyed(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n,
                                std::uint8_t key) {
  using namespace span_detail;
  const __m128i k = _mm_set1_epi8(static_cast<char>(key));
  if (n >= 16) {
    auto step = [&](std::ptrdiff_t i) {
      const __m128i v = load16(s + i);
      const __m128i isKey = _mm_cmpeq_epi8(v, k);
      store16(d + i, keep_keys(v, load16(d + i), isKey, k));
    };
    std::ptrdiff_t i = 0;
    for (; i + 32 <= n; i += 32) {
      step(i);
      step(i + 16);
    }
    if (i + 16 <= n) step(i);
    if (n % 16 != 0) step(n - 16);
  } else if (n >= 8) {
    auto step = [&](std::ptrdiff_t i) {
      const __m128i v = load8(s + i);
      store8(d + i, keep_keys(v, load8(d + i), _mm_cmpeq_epi8(v, k), k));
    };
    step(0);
    step(n - 8);
  } else {
    span_keyed_ref(d, s, n, key);
  }
}

VSK_SPAN_INLINE void span_fill(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  using namespace span_detail;
  const std::uint32_t q = pattern_from(p, n);  // the pattern of the last step, at n - 16/8/4
  if (n >= 16) {
    fill16(d, n, p);
  } else if (n >= 8) {
    store8(d, _mm_set1_epi32(static_cast<int>(p)));
    store8(d + n - 8, _mm_set1_epi32(static_cast<int>(q)));
  } else if (n >= 4) {
    std::memcpy(d, &p, 4);
    std::memcpy(d + n - 4, &q, 4);
  } else {
    span_fill_ref(d, n, p);
  }
}

// As span_copy and span_fill, for targets with room: 16 bytes from d lie inside the target
// (and, for the copy, 16 bytes from s inside the source) whatever n. A span shorter than 16
// is then one masked step, which writes the target bytes past n back with their own values.
VSK_SPAN_INLINE void span_copy_room(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  using namespace span_detail;
  if (n >= 16) {
    copy16(d, s, n);
  } else {
    store16(d, take_head(load16(s), load16(d), n));
  }
}
VSK_SPAN_INLINE void span_fill_room(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  using namespace span_detail;
  if (n >= 16) {
    fill16(d, n, p);
  } else {
    store16(d, take_head(_mm_set1_epi32(static_cast<int>(p)), load16(d), n));
  }
}

#else

inline void span_copy(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  if (n > 0) std::memcpy(d, s, static_cast<std::size_t>(n));
}
inline void span_keyed(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n, std::uint8_t key) {
  span_keyed_ref(d, s, n, key);
}
inline void span_fill(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  span_fill_ref(d, n, p);
}
inline void span_copy_room(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  span_copy(d, s, n);
}
inline void span_fill_room(std::uint8_t* d, std::ptrdiff_t n, std::uint32_t p) {
  span_fill(d, n, p);
}

#endif

// n bytes set to value: the fill of the whole plugin, instead of the C run-time's memset.
// Short fills inline, the rest out of line.
void fill_bytes_long(std::uint8_t* dst, std::uint8_t value, std::int64_t n);  // n >= 16
inline void fill_bytes(std::uint8_t* dst, std::uint8_t value, std::int64_t n) {
  if (n >= 16) {
    fill_bytes_long(dst, value, n);
  } else if (n > 0) {
    span_fill(dst, static_cast<std::ptrdiff_t>(n), 0x01010101u * value);
  }
}
void fill_bytes_ref(std::uint8_t* dst, std::uint8_t value, std::int64_t n);

}  // namespace vsk
