// Runs of one byte value, as the copies write their fill colour. The DLL's run-time memset is
// slow on long runs under some hosts, so the runs are stored here with SSE2.
#pragma once

#include <cstdint>

namespace vsk {

// candidate for frame/copy.h
// n bytes of v from dst on; nothing for n <= 0.
void fill_bytes(std::uint8_t* dst, std::int64_t n, std::uint8_t v);
void fill_bytes_ref(std::uint8_t* dst, std::int64_t n, std::uint8_t v);

// The fill colour of a copy: its low byte where it is 0 or more; a negative one writes nothing.
inline void fill_colour(std::uint8_t* dst, std::int64_t n, std::int32_t fill) {
  if (fill >= 0) fill_bytes(dst, n, static_cast<std::uint8_t>(fill));
}

}  // namespace vsk
