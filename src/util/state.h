// Module-wide state of the utility services.
#pragma once

#include <cstdint>

namespace vsk {

struct XorState {
  std::uint8_t* target = nullptr;  // the script's buffer; kept, never owned
};

struct TimerState {
  std::uint32_t stamp = 0;  // tick count at the last stamp
};

struct JoyState {
  std::uint32_t previous[2] = {0, 0};  // bits of the last successful read per joystick
};

struct TileMap {
  std::uint8_t* bytes = nullptr;  // the script's variable; kept, never owned
  std::int32_t width = 0;
  std::int32_t height = 0;
};

extern XorState g_xor;
extern TimerState g_timer;
extern JoyState g_joy;
extern TileMap g_tilemap;

// Called once when the plugin is loaded: the stopwatch counts from then until tazu_countset.
void timers_at_load();

// The byte of tile (x, y), or null when the tile lies outside the map or the map is unusable.
std::uint8_t* tile_at(std::int32_t x, std::int32_t y);

}  // namespace vsk
