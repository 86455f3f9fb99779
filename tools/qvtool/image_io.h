// Palette images in and out: PNG and BMP through the stb image library, indexes kept exact.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "colour.h"
#include "encode.h"

namespace qvtool {

struct PaletteImage {
  IndexImage pixels;
  std::vector<Rgb> palette;  // as stored in the file (up to 256 entries)
};

// A palette PNG (colour type 3) or a BMP of 1, 4 or 8 bits per pixel. Error for anything
// else, naming what the file is. `name` is used in messages.
PaletteImage read_palette_image(const Bytes& file, const std::string& name);

// 256 entries: `palette` first, the grey ramp for the rest.
std::vector<Rgb> full_palette(const std::vector<Rgb>& palette);

// An 8-bit palette PNG or BMP of the indexes, with a 256-entry palette.
Bytes write_png(const IndexImage& image, const std::vector<Rgb>& palette);
Bytes write_bmp(const IndexImage& image, const std::vector<Rgb>& palette);

}  // namespace qvtool
