// Forward copies with the read-after-write order of a plain left-to-right loop. The fast
// kernels give the same bytes as the plain loops beside them (`<kernel>_ref`): they move whole
// vectors only where the ranges cannot interfere, or lie far enough apart that every vector
// read sees what the plain loop would have read.
#pragma once

#include <cstdint>
#include <cstring>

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

// n bytes set to value: the fill of the whole plugin, instead of the C run-time's memset.
void fill_bytes(std::uint8_t* dst, std::uint8_t value, std::int64_t n);
void fill_bytes_ref(std::uint8_t* dst, std::uint8_t value, std::int64_t n);

// Tests: take only some of the paths the processor offers, as an older one would.
enum class CopyPaths { kSse2, kUpToAvx2, kAll };
void copy_kernels_limit(CopyPaths paths);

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

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace vsk
