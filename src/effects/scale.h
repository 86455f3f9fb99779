// Exports of the scaled copies: the zoomed copy and the trapezoid copy of the copy region.
#pragma once

#include <cstdint>

#include "frame/export.h"
#include "frame/selection.h"
#include "frame/surface.h"

namespace vsk {

// How a run of target columns takes its source columns: map[i + 1] - map[i] is 1 (Step1) or
// 2 (Step2); in Pairs every source column serves two target columns in a row; Any is
// anything else.
enum class ColumnRun : std::uint8_t { Step1, Step2, Pairs, Any };

// The kind of run that map[0, n) forms (values are source columns, each 0 or more).
ColumnRun zoom_run_kind(const std::int32_t* map, std::int64_t n);

// dst[i] = row[map[i]] for i in [0, n), map[0, n) being a run of the given kind, and the
// same bytes to twin when it is given. Step2 and Pairs read blocks before they write, so the
// targets must not overlap the source columns read; Step1 and Any keep the order of the
// plain loop for dst.
void zoom_gather(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* map,
                 std::int64_t n, ColumnRun kind, std::uint8_t* twin = nullptr);
// The plain loop: left to right, each byte read just before it is written.
void zoom_gather_ref(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* map,
                     std::int64_t n);

// The zoomed copy of `reg` of src to an outW x outH area at dst's drawing position.
void zoom_copy(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
               std::int32_t outH, std::int32_t fill, std::int32_t key);
// The same, pixel by pixel in the order the copy is defined in.
void zoom_copy_ref(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
                   std::int32_t outH, std::int32_t fill, std::int32_t key);

// The trapezoid copy of `reg` of src to an outW-wide, outH-high area at dst's drawing
// position, the first row's span being span0.
void poly_copy(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
               std::int32_t outH, std::int32_t span0, std::int32_t fill);
void poly_copy_ref(const Surface& src, const Surface& dst, const Rect& reg, std::int32_t outW,
                   std::int32_t outH, std::int32_t span0, std::int32_t fill);

}  // namespace vsk

VSK_EXPORT(tazu_polycopy);
VSK_EXPORT(tazu_zoomcopy);
