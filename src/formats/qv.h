// The QV run-length image format.
#pragma once

#include <cstdint>

#include "formats/dpm.h"
#include "frame/host_screen.h"

namespace vsk {

inline constexpr std::uint32_t kQvxMagic = 0x757A4154;  // "TAzu"

// The loaders' loose magic test: "QV00" <= M <= "QV99" as a signed 32-bit number.
inline bool qv_magic_in_range(std::uint32_t magic) {
  const auto m = static_cast<std::int32_t>(magic);
  return m >= 0x30305651 && m <= 0x39395651;
}

// Draws the QV image block (`length` bytes held in memory; never read past them, nor past the
// header's dataSize) onto the 8-bit surface at its current position. Reads only width, height,
// pixels, curX and curY of the surface; never writes outside its buffer. A null block or an
// unknown magic draws nothing.
void qv_decode(const HostScreen* surface, const std::uint8_t* block, std::int64_t length);
// The same with every stretch of pixels clipped on its own, wherever the image lies: the
// reference for the unclipped walk qv_decode takes when the whole image lies in the buffer.
void qv_decode_ref(const HostScreen* surface, const std::uint8_t* block, std::int64_t length);

// Allocates `dataSize` bytes (at least one) with `alloc` (std::malloc by default) and reads
// them from `pos` of the named entry or file; `held` gets the count actually read, short at
// the end of the data, or -1 when the read failed. Null when the block cannot be allocated,
// which includes every size of 2 GiB or more. Free with std::free.
using QvAlloc = void* (*)(std::int64_t bytes);
std::uint8_t* qv_read_block(DpmSource& src, std::int32_t pos, std::uint32_t dataSize,
                            std::int64_t& held, QvAlloc alloc = nullptr);

}  // namespace vsk
