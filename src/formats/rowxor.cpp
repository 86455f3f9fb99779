// The row-XOR decoder: rows stored as differences from the row below, the bottom row as its
// difference from the top row. Pixels whose byte, or whose reference byte, lies outside the
// buffer are left alone; inside, the result is that of the unclipped loop.
#include <algorithm>

#include "formats/exports.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {
namespace {

// Row r ^= its reference row over the columns where both lie in the buffer, left to right
// (in place, byte by byte: rows wider than the screen overlap in memory).
void xor_row(const Surface& s, const Plane& target, const Plane& reference, std::int64_t r,
             std::int64_t cols) {
  const Range c = intersect(plane_cols(target, r, cols), plane_cols(reference, r, cols));
  if (c.empty()) return;
  std::uint8_t* t = s.pixels + target.at(c.lo, r);
  const std::uint8_t* ref = s.pixels + reference.at(c.lo, r);
  for (std::int64_t i = 0; i < c.size(); ++i) t[i] ^= ref[i];
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_PCPDecode) {
  using namespace vsk;
  const Surface s = surface8(arg::screen(a1));
  const std::int64_t w = arg::integer(a2);
  const std::int64_t h = arg::integer(a3);
  if (s.empty() || w <= 0 || h <= 0) return kOk;
  // No coded area is wider than its screen. Wider rows would overlap each other in memory, and
  // every row of a huge area could then reach the whole buffer: refused.
  if (w > s.width) return kOk;

  const Plane area = buffer_plane(s, s.curX, s.curY, 1, 1);
  // The bottom row first, against the top row while it is still coded.
  const Plane bottom = buffer_plane(s, s.curX, s.curY + h - 1, 1, 1);
  const Plane top = buffer_plane(s, s.curX, s.curY, 1, 1);
  xor_row(s, bottom, top, 0, w);

  // Then upwards, each row against the decoded row below it; only rows that can touch the
  // buffer are visited.
  const Plane below = buffer_plane(s, s.curX, std::int64_t{s.curY} + 1, 1, 1);
  const std::int64_t rows = h - 1;
  const Range rr = intersect(plane_rows(area, w, rows), plane_rows(below, w, rows));
  for (std::int64_t r = rr.hi - 1; r >= rr.lo; --r) xor_row(s, area, below, r, w);
  return kOk;
}

VSK_EXPORT(tazu_PCPDiffPos) { return vsk::kOk; }
VSK_EXPORT(tazu_PCPSaveA) { return vsk::kOk; }
VSK_EXPORT(tazu_PCPSaveD) { return vsk::kOk; }
VSK_EXPORT(tazu_PCPEncode) { return vsk::kOk; }
