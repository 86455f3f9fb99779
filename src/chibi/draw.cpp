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

bool ranges_meet(const std::uint8_t* a, std::int64_t aBytes, const std::uint8_t* b,
                 std::int64_t bBytes) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + static_cast<std::uintptr_t>(bBytes) && y < x + static_cast<std::uintptr_t>(aBytes);
}

// Rows of a w-wide 8-bit image laid on a buffer of `size` bytes by address: row r's column 0
// at base + r * stride. Row r reaches the buffer in columns cols(r); rows outside `rows` do
// not reach it at all. Worked out once per draw; a row costs two comparisons.
struct RowsOnBuffer {
  std::int64_t base;
  std::int64_t stride;
  std::int64_t size;
  std::int64_t width;
  Range rows;
  bool inside = false;  // every row whole on the buffer

  RowsOnBuffer(std::int64_t base_, std::int64_t stride_, std::int64_t size_, std::int64_t w,
               std::int64_t h)
      : base(base_), stride(stride_), size(size_), width(w) {
    if (base >= 0 && base + (h - 1) * stride + w <= size) {
      rows = Range{0, h};  // the usual case: all of it inside, nothing to divide
      inside = true;
    } else {
      rows = plane_rows(Plane{base, stride, 1, 1, size}, w, h);
    }
  }
  std::int64_t offset(std::int64_t r) const { return base + r * stride; }
  Range cols(std::int64_t r) const {
    const std::int64_t o = offset(r);
    return Range{std::max<std::int64_t>(0, -o), std::min(width, size - o)};
  }
};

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

// The ordered loops, for a screen whose buffer overlaps the slot's.
void put8_ordered(const ChibiSlot& s, const Surface& d, bool transparent) {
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

// The span kernels as function objects: one span inlined into the row loops, or a whole
// rectangle of rows on distinct screen rows, apart from the slot, for the shared row kernels.
struct CopySpan {
  VSK_SPAN_INLINE void operator()(std::uint8_t* t, const std::uint8_t* src,
                                  std::ptrdiff_t n) const {
    span_copy(t, src, n);
  }
  void rect(std::uint8_t* t, std::int64_t tStride, const std::uint8_t* src, std::int64_t sStride,
            std::int64_t n, std::int64_t rows) const {
    copy_rows_apart(t, static_cast<std::ptrdiff_t>(tStride), src,
                    static_cast<std::ptrdiff_t>(sStride), static_cast<std::ptrdiff_t>(n),
                    static_cast<std::ptrdiff_t>(rows), -1);
  }
};
struct KeyedSpan {
  std::uint8_t key;
  VSK_SPAN_INLINE void operator()(std::uint8_t* t, const std::uint8_t* src,
                                  std::ptrdiff_t n) const {
    span_keyed(t, src, n, key);
  }
  void rect(std::uint8_t* t, std::int64_t tStride, const std::uint8_t* src, std::int64_t sStride,
            std::int64_t n, std::int64_t rows) const {
    copy_rows_apart(t, static_cast<std::ptrdiff_t>(tStride), src,
                    static_cast<std::ptrdiff_t>(sStride), static_cast<std::ptrdiff_t>(n),
                    static_cast<std::ptrdiff_t>(rows), key);
  }
};
struct ClearSpan : KeyedSpan {  // colour 0 transparent, the key known to the compiler
  ClearSpan() : KeyedSpan{0} {}
};

// `rows` rows of n bytes on distinct target rows. A small rectangle goes row by row through
// the inlined span, which costs less than the set-up of the shared rectangle copy.
template <class Span>
void put_rect(Span span, std::uint8_t* t, std::int64_t tStride, const std::uint8_t* src,
              std::int64_t sStride, std::int64_t n, std::int64_t rows) {
  if (n * rows > 1024) {
    span.rect(t, tStride, src, sStride, n, rows);
    return;
  }
  const auto len = static_cast<std::ptrdiff_t>(n);
  for (auto left = static_cast<std::ptrdiff_t>(rows);;) {
    span(t, src, len);
    if (--left == 0) return;
    t += tStride;
    src += sStride;
  }
}

// Slot rows onto the screen by address; `span(target, source, n)` draws a clean span.
template <class Span>
void put8_rows(const ChibiSlot& s, const Surface& d, Span span) {
  const std::int64_t w = s.width;
  const std::int64_t h = s.height;
  const std::int64_t size = d.size();
  const std::int64_t base = d.offset(d.curX, std::int64_t{d.curY} + h - 1);
  if (w == d.width) {
    // Rows as long as the screen's follow one another there as in the slot: one span.
    const std::int64_t i0 = std::max<std::int64_t>(0, -base);
    const std::int64_t i1 = std::min(w * h, size - base);
    if (i0 < i1) span(d.pixels + base + i0, s.data + i0, i1 - i0);
    return;
  }
  const RowsOnBuffer on(base, d.width, size, w, h);
  if (on.inside && w <= d.width) {
    // Whole rows on distinct screen rows: the order among them does not matter.
    put_rect(span, d.pixels + base, d.width, s.data, w, w, h);
    return;
  }
  for (std::int64_t r = on.rows.lo; r < on.rows.hi; ++r) {
    const Range c = on.cols(r);
    if (c.lo < c.hi) span(d.pixels + on.offset(r) + c.lo, s.data + r * w + c.lo, c.hi - c.lo);
  }
}

void put8(const ChibiSlot& s, const Surface& d, bool transparent) {
  if (s.width <= 0 || s.height <= 0) return;
  if (ranges_meet(d.pixels, d.size(), s.data, s.size)) {
    put8_ordered(s, d, transparent);
  } else if (transparent) {
    put8_rows(s, d, ClearSpan{});
  } else {
    put8_rows(s, d, CopySpan{});
  }
}

void putm_ordered(const ChibiSlot& s, const Surface& d, std::int32_t key, const ChibiClip& c) {
  const std::int64_t w = s.width;
  const std::int64_t h = s.height;
  const Plane pt = rows_up(d, h);
  // Buffer row r is screen row bottom - r; the clip rectangle is cut to the screen.
  const std::int64_t bottom = std::int64_t{d.curY} + h - 1;
  walk(w, h,
       {pt, x_axis(d.curX, d.width), Plane{bottom, -1, 0, 1, d.height},
        x_axis(std::int64_t{d.curX} - c.x1, std::int64_t{c.x2} - c.x1 + 1),
        Plane{bottom - c.y1, -1, 0, 1, std::int64_t{c.y2} - c.y1 + 1}},
       [&](std::int64_t r, std::int64_t c0, std::int64_t c1) {
         copy_bytes_keyed(d.pixels + pt.at(c0, r), s.data + r * w + c0, c1 - c0, key);
       });
}

// The clip rectangle cut to the screen and to the slot is one rectangle of whole spans.
template <class Span>
void putm_rows(const ChibiSlot& s, const Surface& d, const ChibiClip& c, Span span) {
  const std::int64_t w = s.width;
  const std::int64_t h = s.height;
  const std::int64_t x0 = std::max<std::int64_t>({c.x1, 0, d.curX});
  const std::int64_t x1 = std::min<std::int64_t>({std::int64_t{c.x2} + 1, d.width, d.curX + w});
  if (x0 >= x1) return;
  // Screen row y = bottom - r must lie in [yLo, yHi].
  const std::int64_t bottom = std::int64_t{d.curY} + h - 1;
  const std::int64_t yLo = std::max<std::int64_t>(c.y1, 0);
  const std::int64_t yHi = std::min<std::int64_t>(c.y2, std::int64_t{d.height} - 1);
  const std::int64_t r0 = std::max<std::int64_t>(0, bottom - yHi);
  const std::int64_t r1 = std::min(h, bottom - yLo + 1);
  if (r0 >= r1) return;
  // Rows of at most a screen row each, on distinct screen rows.
  put_rect(span, d.pixels + d.offset(x0, bottom - r0), d.width, s.data + r0 * w + (x0 - d.curX), w,
           x1 - x0, r1 - r0);
}

void putm(const ChibiSlot& s, const Surface& d, std::int32_t key) {
  if (s.width <= 0 || s.height <= 0) return;
  const ChibiClip c = g_chibi_clip;
  if (ranges_meet(d.pixels, d.size(), s.data, s.size)) {
    putm_ordered(s, d, key, c);
  } else if (key == 0) {
    putm_rows(s, d, c, ClearSpan{});
  } else if (key > 0 && key <= 255) {
    putm_rows(s, d, c, KeyedSpan{static_cast<std::uint8_t>(key)});
  } else {
    putm_rows(s, d, c, CopySpan{});  // a key no pixel can equal: every pixel is drawn
  }
}

// Writes consecutive pixel indexes of a compressed slot onto its destination rows, starting
// at the first row that reaches the buffer and stopping after the last: the cursor moves
// forward only, a row at a time, so nothing is divided per item.
class SpanWriter {
 public:
  SpanWriter(std::uint8_t* dst, const RowsOnBuffer& on, const std::uint8_t* srcEnd)
      : dst_(dst),
        srcEnd_(srcEnd),
        on_(on),
        skip_(on.rows.lo * on.width),
        row_(on.rows.lo),
        rowOffset_(on.offset(on.rows.lo)),
        phase_(skip_ & 3),
        cols_(on.cols(on.rows.lo)) {}

  // Pixels from consecutive source bytes; false once no later pixel can reach the buffer.
  bool copy(const std::uint8_t* src, std::int64_t n) {
    return put(n,
               [&](std::uint8_t* t, std::int64_t from, std::int64_t len, std::int64_t, bool room) {
                 if (room && srcEnd_ - (src + from) >= 16) {
                   span_copy_room(t, src + from, len);
                 } else {
                   span_copy(t, src + from, len);
                 }
               });
  }
  // n pixels of a run whose first pixel index is a multiple of 4: index i takes byte i mod 4.
  bool fill(std::uint32_t word, std::int64_t n) {
    return put(n,
               [&](std::uint8_t* t, std::int64_t, std::int64_t len, std::int64_t index, bool room) {
                 if (room) {
                   span_fill_room(t, len, pattern_from(word, index));
                 } else {
                   span_fill(t, len, pattern_from(word, index));
                 }
               });
  }

 private:
  // write(target, offset into the n pixels, length, pixel index mod 4, room) for each clean
  // span; room: 16 bytes from the target lie in the row's part on the buffer.
  template <class Write>
  VSK_SPAN_INLINE bool put(std::int64_t n, Write write) {
    std::int64_t done = 0;
    if (skip_ > 0) {  // pixels before the first row that reaches the buffer
      if (n <= skip_) {
        skip_ -= n;
        return true;
      }
      done = skip_;
      skip_ = 0;
    }
    const std::int64_t w = on_.width;
    for (;;) {
      const std::int64_t m = std::min(n - done, w - col_);
      const std::int64_t a = std::max(col_, cols_.lo);
      const std::int64_t b = std::min(col_ + m, cols_.hi);
      if (a < b)
        write(dst_ + rowOffset_ + a, done + a - col_, b - a, phase_ + a, cols_.hi - a >= 16);
      done += m;
      col_ += m;
      if (col_ < w) return true;
      if (++row_ >= on_.rows.hi) return false;
      col_ = 0;
      phase_ = (phase_ + w) & 3;
      rowOffset_ += on_.stride;
      cols_ = on_.cols(row_);
      if (done == n) return true;
    }
  }

  std::uint8_t* dst_;
  const std::uint8_t* srcEnd_;
  const RowsOnBuffer& on_;
  std::int64_t skip_;
  std::int64_t row_;
  std::int64_t rowOffset_;
  std::int64_t phase_;  // pixel index of the row's column 0, mod 4
  Range cols_;
  std::int64_t col_ = 0;
};

// A small slot: the items are expanded in pixel order into a buffer on the stack, where each
// step may run up to 15 bytes past its item's end (the next item writes over them), and the
// rows then go out with the row copy, cut to the destination. An item costs a few
// wide stores, whatever its length and wherever the rows end. Returns how many pixels were
// expanded: a stream that stops early gives a shorter prefix, and only that reaches the
// destination, as with the item-by-item loop.
constexpr std::ptrdiff_t kSmallSlot = 8192;  // pixels

std::ptrdiff_t expand_small(const std::uint8_t* buf, std::ptrdiff_t size, std::ptrdiff_t pixels,
                            std::uint8_t* out) {
  using span_detail::load16;
  using span_detail::store16;
  const std::ptrdiff_t words = pixels & ~std::ptrdiff_t{3};
  std::uint32_t link = load32(buf);
  std::ptrdiff_t pos = 4;
  std::ptrdiff_t at = 0;
  // While a run record lies ahead inside the pixels and 32 bytes of data after the literal
  // words before it: each turn takes those words (often none), then the record. Both start
  // with two steps whatever their length, so that a short item takes no branch on it, and
  // the next record is read at the link itself, so that the chain of links is one load a
  // record. The loop below takes over near the end of the data or of the records.
  std::uint8_t* o = out;
  std::uint8_t* const oEnd = out + words;
  for (;;) {
    // A link behind pos wraps to a distance past the pixels.
    const std::uint32_t ahead = link - static_cast<std::uint32_t>(pos);
    if (ahead % 4 != 0 || ahead >= static_cast<std::uint32_t>(oEnd - o)) break;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(ahead);
    if (size - pos - n < 32) break;
    const std::uint8_t* src = buf + pos;
    store16(o, load16(src));
    store16(o + 16, load16(src + 16));
    for (std::ptrdiff_t j = 32; j < n; j += 32) {
      VSK_SPAN_LOOP();
      const __m128i a = load16(src + j);
      const __m128i b = load16(src + j + 16);
      store16(o + j, a);
      store16(o + j + 16, b);
    }
    o += n;
    const std::uint8_t* rec = buf + link;
    const __m128i v = _mm_set1_epi32(static_cast<int>(load32(rec)));
    const std::uint32_t count = load32(rec + 4);
    pos = static_cast<std::ptrdiff_t>(link) + 12;
    link = load32(rec + 8);
    const auto room = static_cast<std::uint32_t>(oEnd - o) / 4;
    const std::ptrdiff_t k = 4 * static_cast<std::ptrdiff_t>(count < room ? count : room);
    store16(o, v);
    store16(o + 16, v);
    for (std::ptrdiff_t j = 32; j < k; j += 32) {
      VSK_SPAN_LOOP();
      store16(o + j, v);
      store16(o + j + 16, v);
    }
    if (count > room) return words;  // past the last word: the tail is not reached
    o += k;
  }
  at = o - out;
  while (at < words) {
    if (static_cast<std::uint32_t>(pos) == link) {
      if (size - pos < 12) return at;
      const __m128i v = _mm_set1_epi32(static_cast<int>(load32(buf + pos)));
      const std::uint32_t count = load32(buf + pos + 4);
      link = load32(buf + pos + 8);
      pos += 12;
      // In words, so that the sum stays in 32 bits: the slot is small.
      const auto room = static_cast<std::uint32_t>((words - at) / 4);
      const std::ptrdiff_t n = 4 * static_cast<std::ptrdiff_t>(count < room ? count : room);
      for (std::ptrdiff_t j = 0; j < n; j += 16) {
        VSK_SPAN_LOOP();
        span_detail::store16(out + at + j, v);
      }
      if (count > room) return words;  // past the last word: the tail is not reached
      at += n;
      continue;
    }
    // Literal words up to the next run record, the end of the pixels or of the data.
    std::ptrdiff_t n = words - at;
    const std::uint32_t ahead = link - static_cast<std::uint32_t>(pos);
    if (link > static_cast<std::uint32_t>(pos) && ahead % 4 == 0 &&
        ahead < static_cast<std::uint32_t>(n))
      n = static_cast<std::ptrdiff_t>(ahead);
    const std::ptrdiff_t held = (size - pos) & ~std::ptrdiff_t{3};
    if (held < n) {
      span_copy(out + at, buf + pos, held);
      return at + held;
    }
    if (size - pos >= n + 16) {
      for (std::ptrdiff_t j = 0; j < n; j += 16) {
        VSK_SPAN_LOOP();
        span_detail::store16(out + at + j, span_detail::load16(buf + pos + j));
      }
    } else {
      span_copy(out + at, buf + pos, n);
    }
    at += n;
    pos += n;
  }
  const std::ptrdiff_t tail = pixels - words;
  if (tail == 0 || size - pos < tail) return words;
  span_copy(out + words, buf + pos, tail);
  return pixels;
}

// The rows of a small slot that reach the destination, each where it reaches it.
void expand_small_rows(const ChibiSlot& s, std::uint8_t* dst, const RowsOnBuffer& on) {
  alignas(16) std::uint8_t rows[kSmallSlot + 32];
  const std::ptrdiff_t w = s.width;
  const std::ptrdiff_t pixels = w * s.height;
  const std::ptrdiff_t done =
      expand_small(s.data, static_cast<std::ptrdiff_t>(s.size), pixels, rows);
  if (!on.inside) {
    for (std::ptrdiff_t r = static_cast<std::ptrdiff_t>(on.rows.lo); r < on.rows.hi; ++r) {
      const std::ptrdiff_t first = r * w;
      if (first >= done) return;
      const Range c = on.cols(r);
      const std::int64_t hi = std::min<std::int64_t>(c.hi, done - first);
      if (c.lo < hi)
        span_copy(dst + on.offset(r) + c.lo, rows + first + c.lo,
                  static_cast<std::ptrdiff_t>(hi - c.lo));
    }
    return;
  }
  std::uint8_t* row = dst + on.base;
  if (w == on.stride || s.height == 1) {
    span_copy(row, rows, done);
    return;
  }
  if (w > on.stride) {  // rows laid over one another: bottom row first
    const std::uint8_t* src = rows;
    std::ptrdiff_t left = done;
    for (; left >= w; left -= w, src += w) {
      span_copy(row, src, w);
      if (left > w) row += on.stride;
    }
    span_copy(row, src, left);
    return;
  }
  const std::ptrdiff_t whole = done == pixels ? s.height : done / w;
  copy_rows_apart(row, static_cast<std::ptrdiff_t>(on.stride), rows, w, w, whole, -1);
  // A row cut short where the stream stops.
  if (whole < s.height) span_copy(row + whole * on.stride, rows + whole * w, done - whole * w);
}

// Reads the items of a compressed slot in order and hands their pixels to `out`, which
// returns false once nothing later can reach the destination.
template <class Sink>
void expand_items(const std::uint8_t* buf, std::int64_t size, std::int64_t pixels, Sink& out) {
  const std::int64_t words = pixels / 4 * 4;
  std::uint32_t link = load32(buf);
  std::int64_t pos = 4;
  std::int64_t i = 0;
  while (i < words) {
    if (pos == link) {
      if (pos + 12 > size) return;
      const std::uint32_t w = load32(buf + pos);
      const std::int64_t count = load32(buf + pos + 4);
      link = load32(buf + pos + 8);
      pos += 12;
      if (!out.fill(w, std::min(4 * count, words - i))) return;
      i += 4 * count;
      continue;
    }
    // Literal words up to the next run record, the end of the pixels or of the data.
    std::int64_t k = (words - i) / 4;
    if (link > pos && (link - pos) % 4 == 0) k = std::min<std::int64_t>(k, (link - pos) / 4);
    const std::int64_t held = (size - pos) / 4;
    if (held < k) {
      out.copy(buf + pos, 4 * held);
      return;
    }
    if (!out.copy(buf + pos, 4 * k)) return;
    pos += 4 * k;
    i += 4 * k;
  }
  const std::int64_t tailBytes = pixels - words;
  if (i != words || tailBytes == 0 || pos + tailBytes > size) return;
  out.copy(buf + pos, tailBytes);
}

}  // namespace

void chibi_expand_ref(const ChibiSlot& s, std::uint8_t* dst, std::int32_t dstWidth,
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

void chibi_expand(const ChibiSlot& s, std::uint8_t* dst, std::int32_t dstWidth,
                  std::int32_t dstHeight, std::int32_t x, std::int32_t y) {
  if (s.data == nullptr || s.size < 4 || dst == nullptr) return;
  const std::int64_t pixels = chibi_pixel_bytes(s.width, s.height, 1);
  const std::int64_t limit = chibi_pixel_bytes(dstWidth, dstHeight, 1);
  if (pixels == 0 || limit == 0 || limit > INT32_MAX) return;
  if (ranges_meet(dst, limit, s.data, s.size)) {
    chibi_expand_ref(s, dst, dstWidth, dstHeight, x, y);
    return;
  }
  // Slot buffer row r (bottom first) lands one destination row above row r - 1.
  const RowsOnBuffer on((std::int64_t{dstHeight} - y - s.height) * dstWidth + x, dstWidth, limit,
                        s.width, s.height);
  if (on.rows.empty()) return;  // nowhere on the destination
  if (pixels <= kSmallSlot) {
    expand_small_rows(s, dst, on);
    return;
  }
  SpanWriter out(dst, on, s.data + s.size);
  expand_items(s.data, s.size, pixels, out);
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
  putm(*s, d, arg::integer(a3));
  return kOk;
}
