// A byte per 16 x 16-pixel tile in a script variable, row after row, top row first.
#include <cstddef>

#include "frame/args.h"
#include "frame/status.h"
#include "util/exports.h"
#include "util/state.h"

namespace vsk {
TileMap g_tilemap;

namespace {
constexpr std::int64_t kMaxVariableBytes = 0x7FFFFFFF;

// A script variable holds fewer than 2^31 bytes, so a map claiming more cannot fit in its
// variable: such a map, like one with no address, has no tiles.
bool map_usable(const TileMap& m) {
  return m.bytes != nullptr && m.width > 0 && m.height > 0 &&
         static_cast<std::int64_t>(m.width) * m.height <= kMaxVariableBytes;
}
}  // namespace

std::uint8_t* tile_at(std::int32_t x, std::int32_t y) {
  const TileMap& m = g_tilemap;
  if (!map_usable(m) || x < 0 || x >= m.width || y < 0 || y >= m.height) return nullptr;
  const std::int64_t offset = static_cast<std::int64_t>(y) * m.width + x;
  return m.bytes + static_cast<std::size_t>(offset);
}

}  // namespace vsk

using namespace vsk;

VSK_EXPORT(tazu_InitBGMAP) {
  g_tilemap.bytes = arg::bytes(a1);
  g_tilemap.width = arg::integer(a2);
  g_tilemap.height = arg::integer(a3);
  return kOk;
}

VSK_EXPORT(tazu_SetBGMAP) {
  if (std::uint8_t* p = tile_at(arg::integer(a1), arg::integer(a2)))
    *p = static_cast<std::uint8_t>(arg::word(a3));
  return kOk;
}

VSK_EXPORT(tazu_GetBGMAP) {
  const std::uint8_t* p = tile_at(arg::integer(a1), arg::integer(a2));
  return p != nullptr ? report(*p) : kOk;
}

VSK_EXPORT(tazu_ChkBGMAP) {
  const std::int32_t* point = arg::ints(a1);
  const std::int32_t n = arg::integer(a2);
  const std::uint32_t threshold = arg::word(a3) & 0xFF;
  // Every point of an empty map is passed over; the array need not be read.
  if (!map_usable(g_tilemap)) return kOk;
  // The pointer walks the points, so no index product can overflow; the array must hold
  // the 2 x n integers asked for.
  for (std::int32_t i = 0; i < n; ++i, point += 2) {
    // Division truncates toward zero: up to 15 pixels left of or above the map still lie on
    // its first column or row.
    const std::uint8_t* p = tile_at(point[0] / 16, point[1] / 16);
    if (p != nullptr && *p >= threshold) return report(1);
  }
  return kOk;
}
