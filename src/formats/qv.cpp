// The QV decoder and the loaders that draw QV images and QVX entries onto screens.
#include "formats/qv.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "formats/dpm.h"
#include "formats/exports.h"
#include "formats/reader.h"
#include "frame/args.h"
#include "frame/clip.h"
#include "frame/copy.h"
#include "frame/status.h"
#include "frame/surface.h"

namespace vsk {
namespace {

constexpr std::int64_t kHeaderBytes = 19;

// Where stream pixel k lands: pixel k is (minor k mod minorLen) of line (major k div minorLen);
// a line is an image row when stored by rows, a column when stored by columns.
struct Layout {
  std::int64_t base;       // buffer offset of image pixel (0, 0)
  std::int64_t majorStep;  // buffer step from one line to the next
  std::int64_t minorStep;  // buffer step along a line
  std::int64_t minorLen;   // pixels per line
  std::int64_t size;       // bytes of the buffer
};

// Calls fn(offset, step, count, index) for the stream pixels k .. k + n - 1 whose bytes lie
// in the buffer, in stream order: `count` pixels from buffer `offset` on, `step` apart, which
// are stream pixels k + index onwards. Lines whose span misses the buffer are stepped over
// arithmetically; every line visited writes at least one pixel (no step exceeds the buffer).
template <class F>
void for_pixels(const Layout& L, std::int64_t k, std::int64_t n, F&& fn) {
  std::int64_t major = k / L.minorLen;
  const std::int64_t minor = k % L.minorLen;
  std::int64_t done = 0;
  auto line = [&](std::int64_t j, std::int64_t from, std::int64_t cols, std::int64_t index) {
    const std::int64_t start = L.base + j * L.majorStep + from * L.minorStep;
    const Range c = fit(start, L.minorStep, cols, 1, L.size);
    if (!c.empty()) fn(start + c.lo * L.minorStep, L.minorStep, c.size(), index + c.lo);
  };
  if (minor != 0) {
    const std::int64_t cols = std::min(n, L.minorLen - minor);
    line(major, minor, cols, 0);
    done = cols;
    if (minor + cols == L.minorLen) ++major;
  }
  if (const std::int64_t lines = (n - done) / L.minorLen; lines > 0) {
    // Lines j whose span [start + lo, start + hi] meets the buffer.
    const std::int64_t last = (L.minorLen - 1) * L.minorStep;
    const std::int64_t lo = std::min<std::int64_t>(0, last), hi = std::max<std::int64_t>(0, last);
    const Range js =
        fit(L.base + major * L.majorStep + hi, L.majorStep, lines, lo - hi + 1, L.size);
    for (std::int64_t j = js.lo; j < js.hi; ++j)
      line(major + j, 0, L.minorLen, done + j * L.minorLen);
    done += lines * L.minorLen;
    major += lines;
  }
  if (n - done > 0) line(major, 0, n - done, done);
}

// The placement of stream pixels wherever the layout lies: each stretch is clipped to the
// buffer on its own.
struct Clipped {
  const Layout& L;
  template <class F>
  void put(std::int64_t k, std::int64_t n, F&& fn) {
    for_pixels(L, k, n, fn);
  }
  void pass(std::int64_t, std::int64_t) {}
};

// The placement of stream pixels when every pixel of the layout lies in the buffer: the place
// is carried from stretch to stretch, so none is worked out by division or clipped. `I` holds
// every offset in the buffer (pointer-sized where it can: 64-bit arithmetic is slow on the
// 32-bit host).
template <class I>
struct Carried {
  I line;  // buffer offset of the current line's first pixel
  const I majorStep, minorStep, minorLen;
  I minor = 0;  // pixels of the current line already placed or passed
  template <class F>
  void put(I, I n, F&& fn) {
    I index = 0;
    while (n > 0) {
      const I m = std::min(n, minorLen - minor);
      fn(line + minor * minorStep, minorStep, m, index);
      index += m;
      n -= m;
      minor += m;
      if (minor == minorLen) {
        minor = 0;
        line += majorStep;
      }
    }
  }
  void pass(I, I n) {
    if (n < minorLen - minor) {
      minor += n;
      return;
    }
    n -= minorLen - minor;
    line += (1 + n / minorLen) * majorStep;
    minor = n % minorLen;
  }
};

std::uint32_t le24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// The stream walk, from the first pixel item on, over the `size` bytes of the block (at least
// the header), onto `px` through the placement `at`.
template <class I, class Place>
void walk_stream(const std::uint8_t* block, I size, bool skipRuns, I total, I run,
                 std::uint8_t* const px, Place& at) {
  const I recordBytes = skipRuns ? 6 : 7;
  I p = kHeaderBytes;
  I k = 0;
  while (k < total) {
    if (p == run) {
      // The one bounds test of a record (p and size are both at least the header's length).
      if (p > size - recordBytes) break;
      const std::uint8_t* r = block + p;
      // Runs end at the pixel count.
      const I count = static_cast<I>(le24(skipRuns ? r : r + 1));
      const I n = std::min(count, total - k);
      if (skipRuns) {
        at.pass(k, n);
      } else {
        const std::uint8_t c = r[0];
        at.put(k, n, [&](I to, I step, I m, I) {
          if (step == 1) {
            fill_bytes(px + to, c, m);
            return;
          }
          for (I i = 0; i < m; ++i) px[to + i * step] = c;
        });
      }
      run = static_cast<I>(le24(r + recordBytes - 3));
      k += n;
      p += recordBytes;
    } else {
      // Literal pixels up to the next record, the end of the block or the pixel count.
      const I end = run > p ? std::min(run, size) : size;
      const I n = std::min(end - p, total - k);
      if (n <= 0) break;
      const std::uint8_t* src = block + p;
      at.put(k, n, [&](I to, I step, I m, I j) {
        if (step == 1) {
          copy_bytes_forward(px + to, src + j, m);
          return;
        }
        for (I i = 0; i < m; ++i) px[to + i * step] = src[j + i];
      });
      k += n;
      p += n;
    }
  }
}

// The header's checks, then the walk: unclipped where the whole image lies in the buffer,
// unless `clipAlways`.
void decode(const HostScreen* surface, const std::uint8_t* block, std::int64_t length,
            bool clipAlways) {
  const BoundedReader held{block, length};
  std::uint32_t dataSize = 0;
  if (!held.u32(4, dataSize)) return;
  // Nothing past the block's own end is read, nor past the bytes held.
  const BoundedReader in{block, std::min<std::int64_t>(length, dataSize)};
  const std::uint8_t* magic = in.span(0, kHeaderBytes);
  if (magic == nullptr || magic[0] != 'Q' || magic[1] != 'V') return;
  const bool skipRuns = magic[2] == '1';
  const bool byColumns = magic[3] == '1';
  if ((magic[2] != '0' && !skipRuns) || (magic[3] != '0' && !byColumns)) return;

  std::int32_t w = 0, h = 0;
  std::uint32_t firstRun = 0;
  in.i32(8, w);
  in.i32(12, h);
  in.u24(16, firstRun);
  if (w <= 0 || h <= 0) return;
  const Surface s = surface8(surface);
  if (s.empty()) return;
  // An image wider than the surface cannot lie on it: its rows would overlap in memory and a
  // hostile file could make every run cover the buffer again. Such an image draws nothing.
  if (w > s.width && h > 1) return;

  const Layout L = byColumns ? Layout{s.offset(s.curX, s.curY), 1, -s.stride(), h, s.size()}
                             : Layout{s.offset(s.curX, s.curY), -s.stride(), 1, w, s.size()};
  const std::int64_t total = std::int64_t{w} * h;
  // The image's bytes span from its bottom row's first pixel to its top row's last.
  const std::int64_t lowest = L.base - (std::int64_t{h} - 1) * s.stride();
  const std::int64_t highest = L.base + (std::int64_t{w} - 1);
  if (!clipAlways && lowest >= 0 && highest < L.size) {
    // Every offset, the pixel count (no larger than the buffer) and the block's size fit `I`.
    if (L.size <= PTRDIFF_MAX && in.size <= PTRDIFF_MAX) {
      using I = std::ptrdiff_t;
      Carried<I> at{static_cast<I>(L.base), static_cast<I>(L.majorStep),
                    static_cast<I>(L.minorStep), static_cast<I>(L.minorLen)};
      walk_stream<I>(block, static_cast<I>(in.size), skipRuns, static_cast<I>(total),
                     static_cast<I>(firstRun), s.pixels, at);
    } else {
      Carried<std::int64_t> at{L.base, L.majorStep, L.minorStep, L.minorLen};
      walk_stream<std::int64_t>(block, in.size, skipRuns, total, firstRun, s.pixels, at);
    }
  } else {
    Clipped at{L};
    walk_stream<std::int64_t>(block, in.size, skipRuns, total, firstRun, s.pixels, at);
  }
}

}  // namespace

void qv_decode(const HostScreen* surface, const std::uint8_t* block, std::int64_t length) {
  decode(surface, block, length, false);
}

void qv_decode_ref(const HostScreen* surface, const std::uint8_t* block, std::int64_t length) {
  decode(surface, block, length, true);
}

std::uint8_t* qv_read_block(DpmSource& src, std::int32_t pos, std::uint32_t dataSize,
                            std::int64_t& held, QvAlloc alloc) {
  held = 0;
  // A block of 2 GiB or more cannot exist in the host's address space.
  if (dataSize > static_cast<std::uint32_t>(INT32_MAX)) return nullptr;
  const std::int64_t bytes = dataSize == 0 ? 1 : dataSize;
  auto* block = static_cast<std::uint8_t*>(
      alloc != nullptr ? alloc(bytes) : std::malloc(static_cast<std::size_t>(bytes)));
  if (block == nullptr) return nullptr;
  held = src.read(block, static_cast<std::int32_t>(dataSize), pos);
  return block;
}

namespace {

// The loaders read blocks up to this size into memory kept in the module: in the DLL a fresh
// heap block of a picture's size comes as fresh pages on every call, which under Wine costs
// about as much as decoding it. The decoder reads only the bytes the call read.
alignas(16) std::uint8_t g_qvBlock[1 << 20];

// Reads the QV block at `pos` of the file and draws it: 0 when drawn or when the magic fails
// the range test (a magic that cannot be read counts as failing), also when the block's read
// fails (nothing is drawn), failure 1 when the block's size cannot be read, failure 100 when
// its buffer cannot be allocated.
std::int32_t draw_block(const HostScreen* screen, DpmSource& src, std::int64_t pos) {
  std::uint32_t magic = 0, dataSize = 0;
  if (pos > INT32_MAX || !src.read_u32(static_cast<std::int32_t>(pos), magic)) return kOk;
  if (!qv_magic_in_range(magic)) return kOk;
  if (pos + 4 > INT32_MAX || !src.read_u32(static_cast<std::int32_t>(pos + 4), dataSize))
    return fail(kFailGeneral);
  if (dataSize <= sizeof g_qvBlock) {
    const std::int32_t got =
        src.read(g_qvBlock, static_cast<std::int32_t>(dataSize), static_cast<std::int32_t>(pos));
    qv_decode(screen, g_qvBlock, got > 0 ? got : 0);
    return kOk;
  }
  std::int64_t held = 0;
  std::uint8_t* block = qv_read_block(src, static_cast<std::int32_t>(pos), dataSize, held);
  if (block == nullptr) return fail(kFailNoMemory);
  qv_decode(screen, block, held > 0 ? held : 0);
  std::free(block);
  return kOk;
}

// Position of entry `index` of a QVX container: 1 when found, 0 for a wrong container magic,
// or a failure code (index out of range, or a header word that cannot be read).
std::int32_t find_entry(DpmSource& src, std::int32_t index, std::int64_t& entry) {
  std::uint32_t magic = 0, count = 0, e = 0;
  if (!src.read_u32(0, magic) || magic != kQvxMagic) return 0;
  if (!src.read_u32(4, count)) return fail(kFailGeneral);
  // An index equal to the count is let through; negative ones would address the header.
  if (index < 0 || index > static_cast<std::int32_t>(count)) return fail(kFailGeneral);
  const std::int64_t at = 8 + std::int64_t{4} * index;
  if (at > INT32_MAX || !src.read_u32(static_cast<std::int32_t>(at), e)) return fail(kFailGeneral);
  entry = static_cast<std::int32_t>(e);
  return 1;
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_PCP2Load) {
  using namespace vsk;
  dpm_open(arg::text(a4));
  DpmSource src{arg::text(a2)};
  return draw_block(arg::screen(a1), src, 0);
}

VSK_EXPORT(tazu_PCP2BLoad) {
  using namespace vsk;
  dpm_open(arg::text(a4));
  DpmSource src{arg::text(a2)};
  std::int64_t entry = 0;
  const std::int32_t found = find_entry(src, arg::integer(a3), entry);
  if (found != 1) return found;
  return draw_block(arg::screen(a1), src, entry);
}

VSK_EXPORT(tazu_GetQVXFormat) {
  using namespace vsk;
  dpm_open(arg::text(a4));
  DpmSource src{arg::text(a2)};
  std::int64_t entry = 0;
  const std::int32_t found = find_entry(src, arg::integer(a3), entry);
  if (found != 1) return found;
  std::uint8_t magic[4];
  if (src.read(magic, 4, static_cast<std::int32_t>(entry)) != 4) return fail(kFailGeneral);
  return report(magic[2]);
}
