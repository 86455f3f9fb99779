// Slot compression and drawing. Every draw writes only bytes inside the destination buffer;
// inside it the result is exactly that of the unclipped loops.
#include <algorithm>
#include <climits>
#include <cstring>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {
namespace {

// Compresses the p pixel bytes at the start of buf (which holds p + 4 bytes) in place and
// returns the compressed length. Whole words are coded; the last p mod 4 pixels follow the
// items as raw bytes, so the output never exceeds p + 4 bytes and never reads past p.
std::int64_t compress_in_place(std::uint8_t* buf, std::int64_t p) {
  const std::int64_t words = p / 4;
  const std::int64_t tailBytes = p % 4;
  std::uint8_t tail[4] = {};
  std::memcpy(tail, buf + 4 * words, static_cast<std::size_t>(tailBytes));

  std::int64_t out = 4;
  std::int64_t link = 0;  // where the pending run link goes
  // Output stays at most one word ahead of the word just read, which is held in a register.
  auto emit = [&](std::uint32_t w, std::int64_t count) {
    if (count >= 4) {
      store32(buf + link, static_cast<std::uint32_t>(out));
      store32(buf + out, w);
      store32(buf + out + 4, static_cast<std::uint32_t>(count));
      link = out + 8;
      out += 12;
      return;
    }
    for (std::int64_t k = 0; k < count; ++k, out += 4) store32(buf + out, w);
  };
  if (words > 0) {
    std::uint32_t run = load32(buf);
    std::int64_t count = 1;
    for (std::int64_t j = 1; j < words; ++j) {
      const std::uint32_t w = load32(buf + 4 * j);
      if (w == run) {
        ++count;
        continue;
      }
      emit(run, count);
      run = w;
      count = 1;
    }
    emit(run, count);
  }
  store32(buf + link, 0);
  std::memcpy(buf + out, tail, static_cast<std::size_t>(tailBytes));
  return out + tailBytes;
}

// Writes 4-byte patterns into slot pixel positions of a destination described by a plane
// (cell = one byte; walk row = slot buffer row, bottom first), skipping bytes outside it.
struct PatternWriter {
  std::uint8_t* dst;
  Plane plane;
  std::int64_t width;
  Range rows;  // rows that may reach the destination; runs skip the others arithmetically
  std::int64_t row = -1;
  std::int64_t rowStart = 0;
  Range cols;
  std::int64_t rowOffset = 0;  // of the row's column 0, which may lie outside

  void enter_row(std::int64_t i) {
    if (row >= 0 && i >= rowStart + width && i < rowStart + 2 * width) {
      ++row;
      rowStart += width;
    } else {
      row = i / width;
      rowStart = row * width;
    }
    cols = plane_cols(plane, row, width);
    rowOffset = plane.at(0, row);
  }

  // Pixel indexes [i, i + n) take byte (index mod 4) of the little-endian word w.
  void fill(std::int64_t i, std::uint32_t w, std::int64_t n) {
    std::uint8_t b[4];
    store32(b, w);
    const std::int64_t end = std::min(i + n, rows.hi * width);
    i = std::max(i, rows.lo * width);
    while (i < end) {
      if (row < 0 || i < rowStart || i >= rowStart + width) enter_row(i);
      const std::int64_t segEnd = std::min(end, rowStart + width);
      const std::int64_t lo = std::max(i - rowStart, cols.lo);
      const std::int64_t hi = std::min(segEnd - rowStart, cols.hi);
      for (std::int64_t c = lo; c < hi;) {
        const std::int64_t k = (rowStart + c) & 3;
        if (k == 0 && hi - c >= 4) {
          store32(dst + rowOffset + c, w);
          c += 4;
        } else {
          dst[rowOffset + c] = b[k];
          ++c;
        }
      }
      i = segEnd;
    }
  }
};

// Slot buffer rows on a screen, bottom row first: the order of the plain loop, which matters
// where a slot wider than the screen lays its rows over one another.
Plane rows_up(const Surface& d, std::int64_t h) {
  if (d.empty()) return Plane{0, 0, 0, 1, 0};
  return Plane{d.offset(d.curX, std::int64_t{d.curY} + h - 1), d.stride(), d.bpp, d.bpp, d.size()};
}

void put24(const ChibiSlot& s, const Surface& d) {
  if (d.empty()) return;
  const std::int64_t w = s.width;
  const std::int64_t h = s.height;
  if (s.width == d.width && s.height == d.height) {
    // A slot the size of the screen covers it whatever the current position.
    copy_bytes_forward(d.pixels, s.data, std::min(s.size, d.size()));
    return;
  }
  const Plane pt = rows_up(d, h);
  walk(w, h, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    copy_bytes_forward(d.pixels + pt.at(c0, r), s.data + (r * w + c0) * 3, (c1 - c0) * 3);
  });
}

void put8(const ChibiSlot& s, const Surface& d, bool transparent) {
  const std::int64_t w = s.width;
  const std::int64_t h = s.height;
  const Plane pt = rows_up(d, h);
  walk(w, h, {pt}, [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
    std::uint8_t* t = d.pixels + pt.at(c0, r);
    const std::uint8_t* src = s.data + r * w + c0;
    if (transparent) {
      copy_bytes_keyed(t, src, c1 - c0, 0);
    } else {
      copy_bytes_forward(t, src, c1 - c0);
    }
  });
}

}  // namespace

void chibi_expand(const ChibiSlot& s, std::uint8_t* dst, std::int32_t dstWidth,
                  std::int32_t dstHeight, std::int32_t x, std::int32_t y) {
  if (s.data == nullptr || s.size < 4 || dst == nullptr) return;
  const std::int64_t pixels = chibi_pixel_bytes(s.width, s.height, 1);
  const std::int64_t limit = chibi_pixel_bytes(dstWidth, dstHeight, 1);
  if (pixels == 0 || limit == 0 || limit > INT32_MAX) return;
  // Slot buffer row r (bottom first) lands one destination row above row r - 1.
  const Plane plane{(std::int64_t{dstHeight} - y - s.height) * dstWidth + x, dstWidth, 1, 1, limit};
  const Range rows = plane_rows(plane, s.width, s.height);
  if (rows.empty()) return;  // nowhere on the destination
  PatternWriter out{dst, plane, s.width, rows, -1, 0, Range{}, 0};

  const std::uint8_t* buf = s.data;
  const std::int64_t words = pixels / 4 * 4;
  std::uint32_t link = load32(buf);
  std::int64_t pos = 4;
  std::int64_t i = 0;
  while (i < words) {
    if (pos == link) {
      if (pos + 12 > s.size) return;
      const std::uint32_t w = load32(buf + pos);
      const std::int64_t count = load32(buf + pos + 4);
      link = load32(buf + pos + 8);
      pos += 12;
      out.fill(i, w, std::min(4 * count, words - i));
      i += 4 * count;
    } else {
      if (pos + 4 > s.size) return;
      out.fill(i, load32(buf + pos), 4);
      pos += 4;
      i += 4;
    }
  }
  const std::int64_t tailBytes = pixels - words;
  if (i != words || tailBytes == 0 || pos + tailBytes > s.size) return;
  std::uint8_t tail[4] = {};
  std::memcpy(tail, buf + pos, static_cast<std::size_t>(tailBytes));
  out.fill(i, load32(tail), tailBytes);
}

}  // namespace vsk

VSK_EXPORT(chibi_Compress) {
  using namespace vsk;
  ChibiSlot* s = chibi_filled(arg::integer(a1));
  if (s == nullptr || s->fullColour != 0 || s->compressed != 0) return kOk;
  const std::int64_t length = compress_in_place(s->data, chibi_pixel_bytes(s->width, s->height, 1));
  // The compressed data are valid in the larger buffer too; a failed shrink keeps them there.
  if (void* p = chibi_shrink(s->data, length)) {
    s->data = static_cast<std::uint8_t*>(p);
    s->size = length;
  }
  s->compressed = 1;
  return report(static_cast<std::uint32_t>(length));
}

VSK_EXPORT(chibi_Put) {
  using namespace vsk;
  const ChibiSlot* s = chibi_filled(arg::integer(a2));
  const HostScreen* screen = arg::screen(a1);
  if (s == nullptr || screen == nullptr) return kOk;
  if (s->fullColour != 0) {
    put24(*s, surface24(screen));
    return kOk;
  }
  const Surface d = surface8(screen);
  if (d.empty()) return kOk;
  if (s->compressed != 0) {
    chibi_expand(*s, d.pixels, d.width, d.height, d.curX, d.curY);
  } else {
    put8(*s, d, arg::integer(a3) != 0);
  }
  return kOk;
}

VSK_EXPORT(chibi_SetCLIP) {
  using namespace vsk;
  const std::uint32_t x = arg::word(a1);
  const std::uint32_t y = arg::word(a2);
  // Corners in the host's 32-bit arithmetic, wrapping as it does.
  g_chibi_clip.x1 = static_cast<std::int32_t>(x);
  g_chibi_clip.y1 = static_cast<std::int32_t>(y);
  g_chibi_clip.x2 = static_cast<std::int32_t>(x + arg::word(a3) - 1u);
  g_chibi_clip.y2 = static_cast<std::int32_t>(y + arg::word(a4) - 1u);
  return kOk;
}

VSK_EXPORT(chibi_PutM) {
  using namespace vsk;
  const ChibiSlot* s = chibi_filled(arg::integer(a2));
  if (s == nullptr || s->compressed != 0 || s->fullColour != 0) return kOk;
  const Surface d = surface8(arg::screen(a1));
  if (d.empty()) return kOk;
  const std::int32_t key = arg::integer(a3);
  const std::int64_t w = s->width;
  const std::int64_t h = s->height;
  const ChibiClip c = g_chibi_clip;
  const Plane pt = rows_up(d, h);
  // Buffer row r is screen row bottom - r; the clip rectangle is cut to the screen.
  const std::int64_t bottom = std::int64_t{d.curY} + h - 1;
  walk(w, h,
       {pt, x_axis(d.curX, d.width), Plane{bottom, -1, 0, 1, d.height},
        x_axis(std::int64_t{d.curX} - c.x1, std::int64_t{c.x2} - c.x1 + 1),
        Plane{bottom - c.y1, -1, 0, 1, std::int64_t{c.y2} - c.y1 + 1}},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         copy_bytes_keyed(d.pixels + pt.at(c0, r), s->data + r * w + c0, c1 - c0, key);
       });
  return kOk;
}
