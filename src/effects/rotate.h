// Exports of the rotated copy and its module-wide parameters.
#pragma once

#include <cstdint>

#include "frame/export.h"
#include "frame/surface.h"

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

// n target bytes of one row whose source positions all lie inside src: byte i takes the
// source pixel under (px + i * colX, py + i * colY). A key of 0..255 is not copied; any other
// value copies every pixel. Left to right, each pixel read just before it is written, so the
// source may be the target.
void rot_span(std::uint8_t* dst, std::int64_t n, const Surface& src, std::int32_t px,
              std::int32_t py, std::int32_t colX, std::int32_t colY, std::int32_t key);
void rot_span_ref(std::uint8_t* dst, std::int64_t n, const Surface& src, std::int32_t px,
                  std::int32_t py, std::int32_t colX, std::int32_t colY, std::int32_t key);

// The rotated copy with parameters p from src to an outW x outH area at dst's drawing
// position, and the same pixel by pixel in the order the copy is defined in.
void rot_copy(const Rotation& p, const Surface& src, const Surface& dst, std::int32_t outW,
              std::int32_t outH, std::int32_t fill, std::int32_t key);
void rot_copy_ref(const Rotation& p, const Surface& src, const Surface& dst, std::int32_t outW,
                  std::int32_t outH, std::int32_t fill, std::int32_t key);

}  // namespace vsk

VSK_EXPORT(tazu_rotset);
VSK_EXPORT(tazu_rotpos);
VSK_EXPORT(tazu_rotclip);
VSK_EXPORT(tazu_rotcopy);
