// Exports of the rotated copy and its module-wide parameters.
#pragma once

#include <cstdint>

#include "frame/export.h"

namespace vsk {

struct Rotation {
  std::int32_t centreX = 0;  // negative: the middle of the source rectangle on that axis
  std::int32_t centreY = 0;
  std::int32_t angle = 0;                                   // 0..255, 256 steps to the full turn
  std::int32_t x = 0, y = 0, w = 0, h = 0;                  // source rectangle
  std::int32_t clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // negative clipX: whole screen
};

// Zero at load.
extern Rotation g_rotation;

// 256 * sin(2 pi i / 256) and -256 * cos(2 pi i / 256), each truncated toward zero.
std::int32_t rot_sin(std::int32_t angle);
std::int32_t rot_ncos(std::int32_t angle);

}  // namespace vsk

VSK_EXPORT(tazu_rotset);
VSK_EXPORT(tazu_rotpos);
VSK_EXPORT(tazu_rotclip);
VSK_EXPORT(tazu_rotcopy);
