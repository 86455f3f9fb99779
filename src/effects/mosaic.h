// Mosaic, wrap-around window fill and tiling copies between 8-bit screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/export.h"

namespace vsk {

// One band of n mosaic cells, S pixels wide and ch rows high, on rows inside their buffers:
// row r of the band starts at t - r * stride, and cell i fills its columns S * i .. S * i + S - 1
// with the byte sample[S * i + S / 2] unless that byte equals key (0..255; any other value
// matches nothing). Cells go left to right, each sample read just before its cell is filled.
// The bytes sample[0 .. S * n) must be readable.
void mosaic_cells(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                  std::ptrdiff_t S, std::ptrdiff_t n, std::ptrdiff_t ch, std::int32_t key);
void mosaic_cells_ref(std::uint8_t* t, std::ptrdiff_t stride, const std::uint8_t* sample,
                      std::ptrdiff_t S, std::ptrdiff_t n, std::ptrdiff_t ch, std::int32_t key);

// groups groups of 4 bytes into t, left to right, each read just before it is written: group
// g reads the 4 bytes at s + q_g, where q_0 = q (0 <= q < rw) and q_(g+1) = q_g + 4 taken back
// into 0 .. rw - 1 (by one subtraction of rw when rw >= 4, by the remainder otherwise). The
// bytes s[0 .. rw + 3) must be readable.
void tile_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups, std::ptrdiff_t q,
              std::ptrdiff_t rw);
void tile_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t groups, std::ptrdiff_t q,
                  std::ptrdiff_t rw);

}  // namespace vsk

VSK_EXPORT(tazu_mozcopy);
VSK_EXPORT(tazu_fillcopy);
VSK_EXPORT(tazu_tilecopy);
