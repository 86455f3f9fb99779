// The demo's pictures and sounds, painted and synthesised by code: the same bytes on every
// build, since everything is integer arithmetic and a fixed hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

using Bytes = std::vector<std::uint8_t>;

// Palette indexes, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  Bytes index;
};

// 16 ramps of 16 shades: index 16 * ramp + shade, shade 0 darkest. Index 0 is the key colour
// every sprite, tile and layer leaves see-through.
enum Ramp {
  kGrey,
  kSky,
  kGrass,
  kEarth,
  kStone,
  kSkin,
  kRed,
  kGold,
  kNight,
  kCream,
  kCyan,
  kLeaf,
  kOrange,
  kViolet,
  kPink,
  kBlue
};
constexpr std::uint8_t shade(Ramp r, int s) { return static_cast<std::uint8_t>(16 * r + s); }
constexpr std::uint8_t kKey = 0;

// 256 entries of red, green, blue.
Bytes palette_rgb();

Picture tiles();      // 4 x 4 cells of 16 x 16: tile values 1-14, then two empty cells
Picture runner();     // 4 x 2 frames of 32 x 32, margin 1, spacing 2: a run cycle
Picture far_day();    // 644 x 480: sky and mountains; columns 640-643 repeat 0-3
Picture far_night();  // 644 x 480: night sky and cave rocks, the same wrap
Picture hills();      // 640 x 160: the parallax layer, key colour above the hills
Picture gem();        // 64 x 64: the turning and zooming emblem, key colour around it
Picture end_card();   // 640 x 480

// 16-bit mono samples at kRate.
constexpr int kRate = 22050;
std::vector<std::int16_t> tune();  // 8 s, loops seamlessly
std::vector<std::int16_t> jump();
std::vector<std::int16_t> chime();
std::vector<std::int16_t> whoosh();
Bytes wave_file(const std::vector<std::int16_t>& samples);

}  // namespace demo
