// Checkerboard mesh copies and fills on 8-bit screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/export.h"

namespace vsk {

// n mesh pixels of a row: t[2k] = s[2k] for k < n, left to right, each read just before it is
// written; a source byte equal to key (0..255; any other value matches nothing) is left out.
void mesh_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t key);
void mesh_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t key);

// t[2k] = colour for k < n.
void mesh_fill_row(std::uint8_t* t, std::ptrdiff_t n, std::uint8_t colour);
void mesh_fill_row_ref(std::uint8_t* t, std::ptrdiff_t n, std::uint8_t colour);

}  // namespace vsk

VSK_EXPORT(tazu_meshcpy);
VSK_EXPORT(tazu_meshcopy);
VSK_EXPORT(tazu_meshboxs);
VSK_EXPORT(tazu_MeshBOX);
