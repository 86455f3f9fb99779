// Loading slots from QV images and QVX container entries, over an optional background slot.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "formats/dpm.h"
#include "formats/qv.h"
#include "frame/args.h"
#include "frame/copy.h"
#include "frame/host_screen.h"
#include "frame/status.h"

namespace vsk {
namespace {

// A 32-bit word of the file at a position that may lie beyond what a read can address.
bool read_word(DpmSource& src, std::int64_t pos, std::uint32_t& out) {
  if (pos < INT32_MIN || pos > INT32_MAX) return false;
  return src.read_u32(static_cast<std::int32_t>(pos), out);
}

// Fills the (released) slot n from the QV block at byte `at` of the named file, whose magic
// has passed the range test.
std::int32_t load_block(std::int32_t n, DpmSource& src, std::int32_t at, std::int32_t background) {
  ChibiSlot& s = g_chibi[n];
  std::uint32_t dataSize = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  const std::int64_t pos = at;
  if (!read_word(src, pos + 4, dataSize) || !read_word(src, pos + 8, w) ||
      !read_word(src, pos + 12, h))
    return fail(kFailGeneral);  // a header cut short is a failed read
  s.width = static_cast<std::int32_t>(w);
  s.height = static_cast<std::int32_t>(h);
  s.fullColour = 0;
  if (!chibi_fill_buffer(s, chibi_pixel_bytes(s.width, s.height, 1) + 4)) {
    chibi_release(n);
    return fail(kFailNoMemory);
  }
  std::int64_t held = 0;
  std::uint8_t* block = qv_read_block(src, at, dataSize, held, chibi_alloc);
  if (block == nullptr) {
    // No half-made slot is left behind.
    chibi_release(n);
    return fail(kFailNoMemory);
  }
  if (held < 0) {
    // A block that could not be read is no picture, unlike one that ends early.
    std::free(block);
    chibi_release(n);
    return fail(kFailGeneral);
  }
  chibi_copyslot(background, n);
  // The decoder sees the slot's buffer as a screen of the slot's size, drawn from (0, 0).
  HostScreen surface{};
  surface.width = s.width;
  surface.height = s.height;
  surface.pixels = s.data;
  qv_decode(&surface, block, held);
  std::free(block);
  return kOk;
}

}  // namespace

void chibi_copyslot(std::int32_t background, std::int32_t target) {
  const ChibiSlot* b = chibi_filled(background);
  ChibiSlot* t = chibi_filled(target);
  if (b == nullptr || t == nullptr || b == t) return;
  if (b->width > t->width || b->height > t->height) return;
  if (b->compressed != 0) {
    chibi_expand(*b, t->data, t->width, t->height, 0, 0);
    return;
  }
  // Flat, whole words, with no regard to row lengths.
  const std::int64_t words = std::min(chibi_pixel_bytes(b->width, b->height, 1),
                                      chibi_pixel_bytes(t->width, t->height, 1)) /
                             4;
  copy_words_forward(t->data, b->data, std::min({words, b->size / 4, t->size / 4}));
}

}  // namespace vsk

VSK_EXPORT(chibi_LoadQV) {
  using namespace vsk;
  const std::int32_t n = arg::integer(a1);
  const char* name = arg::text(a2);
  dpm_open(arg::text(a4));
  DpmSource src{name};
  std::uint32_t magic = 0;
  if (!src.read_u32(0, magic) || !qv_magic_in_range(magic)) return kOk;
  if (!chibi_in_range(n)) return kOk;
  chibi_release(n);
  return load_block(n, src, 0, arg::integer(a3));
}

VSK_EXPORT(chibi_LoadQVX) {
  using namespace vsk;
  const std::int32_t n = arg::integer(a1);
  const char* name = arg::text(a2);
  const std::int32_t index = arg::integer(a3);
  DpmSource src{name};
  std::uint32_t word = 0;
  if (!src.read_u32(0, word) || word != kQvxMagic) return kOk;
  if (!src.read_u32(4, word)) return fail(kFailGeneral);
  if (index < 0 || index >= static_cast<std::int32_t>(word)) return fail(kFailGeneral);
  if (!chibi_in_range(n)) return kOk;
  chibi_release(n);
  std::uint32_t entry = 0;
  if (!read_word(src, 8 + std::int64_t{4} * index, entry)) return fail(kFailGeneral);
  const auto at = static_cast<std::int32_t>(entry);
  if (!read_word(src, at, word) || !qv_magic_in_range(word)) return kOk;
  return load_block(n, src, at, arg::integer(a4));
}
