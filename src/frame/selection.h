// Module-wide source screen, target screen and copy region.
#pragma once

#include <cstdint>

#include "frame/host_screen.h"
#include "frame/surface.h"

namespace vsk {

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
};

struct Selection {
  const HostScreen* source = nullptr;
  const HostScreen* target = nullptr;
  Rect region;
};

// Zero at load. The records are read afresh at every call.
extern Selection g_selection;

inline Surface source8() { return surface8(g_selection.source); }
inline Surface target8() { return surface8(g_selection.target); }

}  // namespace vsk
