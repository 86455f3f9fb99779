// One palette for a set of pictures: the colours of their opaque pixels, weighted by how many
// pixels each covers, reduced by variance-splitting boxes in OKLab and refined by k-means.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "colour.h"
#include "picture.h"

namespace qvtool {

// Distinct colours of the opaque pixels seen so far (sorted by colour) and their pixel counts.
class ColourCounts {
 public:
  // Pixels with alpha below `alpha` are transparent and not counted.
  void add(const Picture& picture, int alpha);
  const std::vector<std::pair<std::uint32_t, std::uint64_t>>& colours() const { return colours_; }
  std::uint64_t transparent() const { return transparent_; }

 private:
  std::vector<std::pair<std::uint32_t, std::uint64_t>> colours_;  // 0xRRGGBB, count
  std::uint64_t transparent_ = 0;
};

inline std::uint32_t pack(Rgb c) { return (std::uint32_t{c[0]} << 16) | (c[1] << 8) | c[2]; }
inline Rgb unpack(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

struct PaletteRequest {
  int colours = 256;       // entries in use: the key, the kept ones and the chosen ones
  int key = 0;             // never given to a colour
  std::vector<Rgb> base;   // entries taken over where `keep` says so
  std::vector<bool> keep;  // by index, up to 256
};

struct PaletteResult {
  std::vector<Rgb> palette;  // max(colours, highest reserved index + 1) entries
  bool exact = false;        // every colour of the set has its own entry
  int chosen = 0;            // entries given to the set's colours
};

// Error when the request leaves no entry to choose. Free entries are the lowest indexes that
// are neither the key nor kept; those the set does not need are black.
PaletteResult make_palette(const ColourCounts& counts, const PaletteRequest& request);

// How many entries are free to choose under the request.
int free_entries(const PaletteRequest& request);

}  // namespace qvtool
