// The fast sprite paths against their plain loops: the row kernels against their references,
// the expander against the item-by-item one over random and damaged streams, and the draws
// onto screens that share memory with the slot, where only the ordered loops are right.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "frame/copy.h"
#include "support/screens.h"

using namespace vsk;
using namespace vsk::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

class ChibiKernels : public ::testing::Test {
 protected:
  void TearDown() override {
    chibi_AllFree(0, 0, 0, 0);
    g_chibi_clip = {};
  }
};

// Bytes with runs of one value between varied stretches, so that keys and runs both occur.
Bytes runny(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t len = 1 + rng() % 40;
    const bool run = rng() % 2 == 0;
    const auto v = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
    for (std::size_t k = 0; k < len && i < n; ++k, ++i)
      b[i] = run ? v : static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
  }
  return b;
}

void make_slot(int n, int w, int h, const Bytes& pixels) {
  chibi_release(n);
  ChibiSlot& s = g_chibi[n];
  s.width = w;
  s.height = h;
  ASSERT_TRUE(chibi_fill_buffer(s, static_cast<std::int64_t>(pixels.size()) + 4));
  std::memcpy(s.data, pixels.data(), pixels.size());
}

TEST_F(ChibiKernels, RowKernelsMatchTheirLoops) {
  std::mt19937 rng(7);
  constexpr int kPad = 24;  // room on both sides, which no kernel may touch
  for (int n = 0; n <= 80; ++n) {
    for (int trial = 0; trial < 6; ++trial) {
      const Bytes src = runny(rng, n + 2 * kPad);
      const Bytes dst0 = runny(rng, n + 2 * kPad);
      const std::uint8_t key = trial % 2 ? 0 : src[kPad + n / 2];
      const std::uint32_t pattern = static_cast<std::uint32_t>(rng());
      const std::string what = "n " + std::to_string(n) + " trial " + std::to_string(trial);
      Bytes fast = dst0, ref = dst0;
      span_copy(fast.data() + kPad, src.data() + kPad, n);
      span_copy_ref(ref.data() + kPad, src.data() + kPad, n);
      EXPECT_EQ(fast, ref) << "copy " << what;
      fast = ref = dst0;
      span_keyed(fast.data() + kPad, src.data() + kPad, n, key);
      span_keyed_ref(ref.data() + kPad, src.data() + kPad, n, key);
      EXPECT_EQ(fast, ref) << "keyed " << what;
      fast = ref = dst0;
      span_fill(fast.data() + kPad, n, pattern);
      span_fill_ref(ref.data() + kPad, n, pattern);
      EXPECT_EQ(fast, ref) << "fill " << what;
      // With 16 bytes of room past the start, short spans take the masked step.
      fast = ref = dst0;
      span_copy_room(fast.data() + kPad, src.data() + kPad, n);
      span_copy_ref(ref.data() + kPad, src.data() + kPad, n);
      EXPECT_EQ(fast, ref) << "copy with room " << what;
      fast = ref = dst0;
      span_fill_room(fast.data() + kPad, n, pattern);
      span_fill_ref(ref.data() + kPad, n, pattern);
      EXPECT_EQ(fast, ref) << "fill with room " << what;
    }
  }
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(static_cast<std::uint8_t>(pattern_from(0x44332211u, k) >> (8 * j)),
                0x11 * (1 + (j + k) % 4));
}

// A compressed stream with damage of one kind: the design's own layout, or links, counts and
// lengths that no compressor writes, which the expander must follow exactly as it reads them.
void damage(std::mt19937& rng, ChibiSlot& s, int kind) {
  auto word_at = [&](std::int64_t pos, std::uint32_t v) {
    if (pos >= 0 && pos + 4 <= s.size) std::memcpy(s.data + pos, &v, 4);
  };
  const std::int64_t pos = 4 * static_cast<std::int64_t>(rng() % (s.size / 4 + 1));
  switch (kind) {
    case 1:  // truncated anywhere
      s.size = 4 + static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(s.size - 3));
      break;
    case 2:  // a link to anywhere: behind, ahead, misaligned, past the end
      word_at(0, static_cast<std::uint32_t>(rng() % (s.size + 24)));
      break;
    case 3:  // a random word anywhere (links and counts among them)
      word_at(pos, rng() % 3 == 0 ? static_cast<std::uint32_t>(rng()) : rng() % 40);
      break;
    default:
      break;
  }
}

TEST_F(ChibiKernels, ExpandMatchesTheItemByItemLoop) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 3000; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 40);
    const int h = 1 + static_cast<int>(rng() % 12);
    const Bytes pixels = runny(rng, static_cast<std::size_t>(w) * h);
    make_slot(1, w, h, pixels);
    ASSERT_LT(chibi_Compress(1, 0, 0, 0), 0);
    ChibiSlot& s = g_chibi[1];
    const std::int64_t fullSize = s.size;
    damage(rng, s, trial % 4);
    // Destinations as narrow as one byte and as wide as twice the slot, anywhere around it.
    const int dw = 1 + static_cast<int>(rng() % (2 * w + 8));
    const int dh = 1 + static_cast<int>(rng() % (h + 6));
    const int x = static_cast<int>(rng() % (dw + 2 * w + 4)) - w - 2;
    const int y = static_cast<int>(rng() % (dh + 2 * h + 4)) - h - 2;
    const Bytes before = runny(rng, static_cast<std::size_t>(dw) * dh);
    Bytes fast = before, ref = before;
    chibi_expand(s, fast.data(), dw, dh, x, y);
    chibi_expand_ref(s, ref.data(), dw, dh, x, y);
    ASSERT_EQ(fast, ref) << "trial " << trial << ": " << w << "x" << h << " on " << dw << "x" << dh
                         << " at " << x << "," << y << " damage " << trial % 4;
    s.size = fullSize;
  }
  // Slots too large for the small-slot buffer, inside the destination and cut by its edges.
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 150 + static_cast<int>(rng() % 60);
    const int h = 60 + static_cast<int>(rng() % 10);
    make_slot(1, w, h, runny(rng, static_cast<std::size_t>(w) * h));
    ASSERT_LT(chibi_Compress(1, 0, 0, 0), 0);
    damage(rng, g_chibi[1], trial % 4);
    const int dw = w + 20, dh = h + 8;
    const int x = trial % 2 ? 10 : static_cast<int>(rng() % 40) - 20;
    const int y = trial % 2 ? 4 : static_cast<int>(rng() % 20) - 10;
    const Bytes before = runny(rng, static_cast<std::size_t>(dw) * dh);
    Bytes fast = before, ref = before;
    chibi_expand(g_chibi[1], fast.data(), dw, dh, x, y);
    chibi_expand_ref(g_chibi[1], ref.data(), dw, dh, x, y);
    ASSERT_EQ(fast, ref) << "large trial " << trial << " at " << x << "," << y;
  }
}

// The plain loops run in place on one block of memory that holds the slot's pixels and the
// screen's, in the order the draw reads and writes them: bottom row first, left to right.
void model_in_place(std::uint8_t* mem, std::int64_t slotAt, int w, int h, std::int64_t screenAt,
                    int sw, int sh, int x, int y, std::int32_t key, const ChibiClip* clip) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const std::uint8_t v = mem[slotAt + std::int64_t{r} * w + c];
      const std::int64_t sx = std::int64_t{x} + c, sy = std::int64_t{y} + h - 1 - r;
      if (clip != nullptr) {
        if (sx < clip->x1 || sx > clip->x2 || sy < clip->y1 || sy > clip->y2) continue;
        if (sx < 0 || sx >= sw || sy < 0 || sy >= sh) continue;
      }
      if (key >= 0 && key <= 255 && v == key) continue;
      const std::int64_t off = (std::int64_t{sh} - y - h + r) * sw + x + c;
      if (off < 0 || off >= std::int64_t{sw} * sh) continue;
      mem[screenAt + off] = v;
    }
}

TEST_F(ChibiKernels, DrawsOntoMemoryTheySharePickTheOrderedLoops) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 400; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 24);
    const int h = 1 + static_cast<int>(rng() % 8);
    const int sw = 1 + static_cast<int>(rng() % 24);
    const int sh = 1 + static_cast<int>(rng() % 6);
    const std::int64_t pixels = std::int64_t{w} * h;
    // The screen lies inside the slot's buffer, overlapping its pixels somewhere.
    const std::int64_t screenBytes = std::int64_t{sw} * sh;
    const std::int64_t total = std::max(pixels + 4, screenBytes + pixels);
    const std::int64_t screenAt = static_cast<std::int64_t>(rng() % (total - screenBytes + 1));
    Bytes mem = runny(rng, static_cast<std::size_t>(total));
    const int mode = trial % 4;  // opaque, clear colour, key colour, compressed
    const int x = static_cast<int>(rng() % (sw + w)) - w / 2;
    const int y = static_cast<int>(rng() % (sh + h)) - h / 2;
    const std::int32_t key = mode == 2 && trial % 3 == 0 ? 300 : static_cast<std::int32_t>(mem[0]);
    chibi_SetCLIP(static_cast<HostArg>(rng() % 6) - 3, static_cast<HostArg>(rng() % 6) - 3,
                  static_cast<HostArg>(rng() % 30), static_cast<HostArg>(rng() % 12));
    const ChibiClip clip = g_chibi_clip;

    chibi_release(1);
    ChibiSlot& s = g_chibi[1];
    s.width = w;
    s.height = h;
    ASSERT_TRUE(chibi_fill_buffer(s, total));
    std::memcpy(s.data, mem.data(), mem.size());
    HostScreen rec{};
    rec.width = sw;
    rec.height = sh;
    rec.curX = x;
    rec.curY = y;
    rec.pixels = s.data + screenAt;
    const std::string what = "trial " + std::to_string(trial) + " mode " + std::to_string(mode);
    if (mode == 3) {
      // Both expanders over the same layout: the fast one must hand over to the ordered one.
      chibi_release(2);
      ChibiSlot& t = g_chibi[2];
      t.width = w;
      t.height = h;
      ASSERT_TRUE(chibi_fill_buffer(t, total));
      std::memcpy(t.data, mem.data(), mem.size());
      ASSERT_LT(chibi_Compress(1, 0, 0, 0), 0);
      ASSERT_LT(chibi_Compress(2, 0, 0, 0), 0);
      // A screen somewhere inside the compressed buffer.
      const std::int64_t size = g_chibi[1].size;
      const std::int64_t at = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(size));
      rec.width = 1 + static_cast<int>(rng() % std::min<std::int64_t>(size - at, 8));
      rec.height = std::max(1, static_cast<int>((size - at) / rec.width));
      rec.pixels = g_chibi[1].data + at;
      HostScreen rec2 = rec;
      rec2.pixels = g_chibi[2].data + at;
      chibi_Put(A(&rec), 1, 0, 0);
      chibi_expand_ref(g_chibi[2], rec2.pixels, rec2.width, rec2.height, x, y);
      EXPECT_EQ(Bytes(g_chibi[1].data, g_chibi[1].data + g_chibi[1].size),
                Bytes(g_chibi[2].data, g_chibi[2].data + g_chibi[2].size))
          << what;
      continue;
    }
    if (mode == 2) {
      chibi_PutM(A(&rec), 1, key, 0);
      model_in_place(mem.data(), 0, w, h, screenAt, sw, sh, x, y, key, &clip);
    } else {
      chibi_Put(A(&rec), 1, mode, 0);
      model_in_place(mem.data(), 0, w, h, screenAt, sw, sh, x, y, mode == 1 ? 0 : -1, nullptr);
    }
    EXPECT_EQ(Bytes(s.data, s.data + total), mem) << what;
  }
}

}  // namespace
