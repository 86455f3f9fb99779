// Palettes on disk: an 8-bit 16 x 16 BMP (the host's `bmppalette` reads it), an include that
// sets the screen's palette, JASC-PAL and GIMP palette text, and any palette image.
#pragma once

#include <string>
#include <vector>

#include "bytes.h"
#include "colour.h"

namespace qvtool {

inline constexpr std::size_t kMaxPaletteEntries = 256;

// Error naming `name` for a malformed file or one of more than 256 entries.
std::vector<Rgb> read_palette_file(const Bytes& file, const std::string& name);

// The form `path` ends in: .bmp, .as, .pal or .gpl; Error for any other name.
Bytes write_palette_file(const std::string& path, const std::vector<Rgb>& palette);

// True when `path` ends in one of the names write_palette_file knows.
bool is_palette_name(const std::string& path);

}  // namespace qvtool
