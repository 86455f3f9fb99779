// Any picture in as 8-bit RGBA: PNG of every colour type and depth (with or without alpha
// and tRNS), BMP, TGA, JPEG and GIF (its first frame).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace qvtool {

using Rgba = std::array<std::uint8_t, 4>;

// The most pixels a picture may have: 8192 x 8192, about 512 MiB while it is decoded.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Rgba> px;  // top row first
  std::string kind;      // "RGBA PNG, 16 bits per channel", "palette PNG", "JPEG", ...
  bool palette = false;  // the file stores palette indexes
};

// Error naming `name` for a file that is no picture, is corrupt, or has more pixels than
// kMaxPicturePixels (refused from its header, before anything is decoded). 16-bit channels
// are rounded to 8 bits.
Picture read_picture(const Bytes& file, const std::string& name);

// What the file is, from its first bytes ("" when it is no picture format the tool reads).
std::string picture_kind(const Bytes& file);

// The size a picture's header claims; false when no header gives one.
bool picture_size(const Bytes& file, std::int64_t& width, std::int64_t& height);

// Error unless the header's size is within kMaxPicturePixels; called before decoding.
void check_picture_size(const Bytes& file, const std::string& name);

// The file as the image library is given it: a PNG loses its empty IDAT chunks, which hold no
// data and which the library copies from before it has a buffer to copy to (into `copy`
// then); any other file is returned as it is.
const Bytes& for_image_library(const Bytes& file, Bytes& copy);

}  // namespace qvtool
