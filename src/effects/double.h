// Double-size transfer of a 320 x 240 picture to 640 x 480.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/export.h"

namespace vsk {

// Each of 4 * groups source bytes written twice over, a group of 4 at a time, each group read
// just before its 8 bytes are written.
void widen_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups);
void widen_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups);

}  // namespace vsk

VSK_EXPORT(tazu_HGCP320);
