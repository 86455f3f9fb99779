// A picture onto a given palette: each opaque pixel to its nearest entry in OKLab, each
// transparent pixel to the key. Kept apart so that every command that maps art shares it.
#pragma once

#include <cstdint>
#include <vector>

#include "colour.h"
#include "encode.h"
#include "picture.h"

namespace qvtool {

enum class Dither { kNone, kFloydSteinberg };

struct MapOptions {
  std::uint8_t key = 0;  // index of transparent pixels; never chosen for an opaque one
  int alpha = 128;       // pixels with alpha below this are transparent
  Dither dither = Dither::kNone;
};

// Error when the palette has no entry besides the key. Floyd-Steinberg runs serpentine and
// carries error only from opaque pixels to opaque pixels.
IndexImage map_picture(const Picture& picture, const std::vector<Rgb>& palette,
                       const MapOptions& options);

}  // namespace qvtool
