// The sprite slot store: 2048 slots, each owning a heap buffer of pixels.
#pragma once

#include <cstdint>

namespace vsk {

inline constexpr std::int32_t kChibiSlots = 2048;

struct ChibiSlot {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t fullColour = 0;   // 1: three bytes a pixel, blue, green, red
  std::uint8_t compressed = 0;   // 1: data holds the word-run layout (8-bit slots only)
  std::uint8_t* data = nullptr;  // owned; null when the slot is empty
  std::int64_t size = 0;         // bytes held by data
};

// The clip rectangle of chibi_PutM, corners inclusive.
struct ChibiClip {
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
};

extern ChibiSlot g_chibi[kChibiSlots];
extern std::uint8_t g_chibi_initialised;
extern ChibiClip g_chibi_clip;

inline bool chibi_in_range(std::int32_t n) { return n >= 0 && n < kChibiSlots; }

// Slot n when it is in range and filled; null otherwise.
ChibiSlot* chibi_filled(std::int32_t n);

// Pixel bytes of a w x h image with `bpp` bytes a pixel; 0 unless both sides are positive.
std::int64_t chibi_pixel_bytes(std::int32_t w, std::int32_t h, std::int32_t bpp);

// Frees the slot's buffer and zeroes the slot. n must be in range.
void chibi_release(std::int32_t n);

// Gives the (empty) slot a zeroed buffer of `bytes`; false when it cannot be had.
bool chibi_fill_buffer(ChibiSlot& s, std::int64_t bytes);

// Heap blocks of the store. A request above 2^31 - 1 bytes, which the host's address space
// cannot hold, fails like any other allocation.
void* chibi_alloc(std::int64_t bytes);  // zeroed; never null for 0 bytes unless it fails
void* chibi_shrink(void* p, std::int64_t bytes);

#if !defined(_WIN32)
// Native builds only: when n > 0, the n-th allocation or shrink from now fails.
extern std::uint32_t g_chibi_fail_alloc;
#endif

// Writes a compressed slot into an 8-bit bottom-up buffer of dstHeight rows of dstWidth
// bytes, its top-left pixel at (x, y). Bytes that would fall outside the buffer are skipped.
void chibi_expand(const ChibiSlot& s, std::uint8_t* dst, std::int32_t dstWidth,
                  std::int32_t dstHeight, std::int32_t x, std::int32_t y);
// The same, item by item and byte by byte in the stream's order.
void chibi_expand_ref(const ChibiSlot& s, std::uint8_t* dst, std::int32_t dstWidth,
                      std::int32_t dstHeight, std::int32_t x, std::int32_t y);

// Copies a filled background slot no larger than the target into the target's buffer.
void chibi_copyslot(std::int32_t background, std::int32_t target);

}  // namespace vsk
