#include "sound/wave.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/sound_fixtures.h"

using namespace vsk;
using namespace fixture;

namespace {

// Walks an exactly sized copy so that the sanitizers see any read past the held bytes.
bool walk(const Bytes& image, WaveChunks* out, std::int64_t held = -1) {
  const std::size_t n = held < 0 ? image.size() : static_cast<std::size_t>(held);
  std::vector<std::uint8_t> exact(image.begin(), image.begin() + n);
  return wave_walk(exact.data(), static_cast<std::int64_t>(n), out);
}

const Bytes kFmt = pcm_format(2, 22050, 16);

TEST(WaveWalk, ChunkRules) {
  const Bytes s = pattern(10), t = pattern(6, 9), odd = pattern(5, 3);
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    bool ok;
    std::int64_t format, data, dataLength;
  };
  const Case cases[] = {
      {"plain", {{"fmt ", kFmt}, {"data", s}}, true, 20, 44, 10},
      {"LIST before and between",
       {{"LIST", pattern(7)}, {"fmt ", kFmt}, {"LIST", pattern(4)}, {"data", s}},
       true,
       36,
       72,
       10},
      {"data before fmt", {{"data", s}, {"fmt ", kFmt}}, true, 38, 20, 10},
      {"empty data then data", {{"fmt ", kFmt}, {"data", {}}, {"data", t}}, true, 20, 52, 6},
      {"second data ignored", {{"fmt ", kFmt}, {"data", s}, {"data", t}}, true, 20, 44, 10},
      {"odd length padded", {{"junk", odd}, {"fmt ", kFmt}, {"data", s}}, true, 34, 58, 10},
      {"fmt of 14 bytes", {{"fmt ", Bytes(14, 1)}, {"data", s}}, true, 20, 42, 10},
      {"fmt of 12 bytes, later fmt valid",
       {{"fmt ", Bytes(12, 1)}, {"fmt ", kFmt}, {"data", s}},
       false,
       0,
       0,
       0},
      {"later fmt skipped", {{"fmt ", kFmt}, {"fmt ", Bytes(2)}, {"data", s}}, true, 20, 54, 10},
      {"no fmt", {{"data", s}}, false, 0, 0, 0},
      {"no data", {{"fmt ", kFmt}}, false, 0, 0, 0},
      {"only empty data", {{"fmt ", kFmt}, {"data", {}}}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveChunks w;
    ASSERT_EQ(walk(riff_wave(c.chunks), &w), c.ok);
    EXPECT_EQ(w.format, c.format);
    EXPECT_EQ(w.data, c.data);
    EXPECT_EQ(w.dataLength, c.dataLength);
  }
}

TEST(WaveWalk, MagicsAndRiffEnd) {
  WaveChunks w;
  Bytes good = simple_wave(pattern(10));
  ASSERT_TRUE(walk(good, &w));
  for (std::size_t at : {0u, 3u, 8u, 11u}) {
    Bytes bad = good;
    bad[at] ^= 0x20;  // "riff", "wavE"...
    EXPECT_FALSE(walk(bad, &w)) << at;
  }
  EXPECT_FALSE(walk(good, &w, 11));
  // The RIFF size bounds the walk: data whose payload starts at the end is not reached...
  EXPECT_FALSE(walk(riff_wave({{"fmt ", kFmt}, {"data", pattern(10)}}, 36), &w));
  EXPECT_FALSE(walk(riff_wave({{"fmt ", kFmt}, {"data", pattern(10)}}, 28), &w));
  // ...while a payload that starts before it is taken whole.
  ASSERT_TRUE(walk(riff_wave({{"fmt ", kFmt}, {"data", pattern(10)}}, 37), &w));
  EXPECT_EQ(w.dataLength, 10);
}

TEST(WaveWalk, NothingPastTheHeldBytes) {
  WaveChunks w;
  // Declared sizes larger than what was read are cut to the held bytes.
  Bytes image = riff_wave({{"fmt ", kFmt}, {"data", pattern(10), 5000}}, 0x7FFFFFF0);
  ASSERT_TRUE(walk(image, &w));
  EXPECT_EQ(w.data, 44);
  EXPECT_EQ(w.dataLength, 10);
  ASSERT_TRUE(walk(image, &w, 45));
  EXPECT_EQ(w.dataLength, 1);
  // No sample held, or a chunk header cut short: nothing to find.
  EXPECT_FALSE(walk(image, &w, 44));
  EXPECT_FALSE(walk(image, &w, 40));
  // A format cut below 14 bytes fails like a short one.
  Bytes dataFirst = riff_wave({{"data", pattern(10)}, {"fmt ", kFmt}});
  EXPECT_FALSE(walk(dataFirst, &w, 38 + 13));
  ASSERT_TRUE(walk(dataFirst, &w, 38 + 14));
  EXPECT_EQ(w.formatLength, 14);
  // Huge chunk lengths step past the end instead of wrapping.
  Bytes huge = riff_wave({{"LIST", {}, 0xFFFFFFFF}, {"fmt ", kFmt}, {"data", pattern(4)}});
  EXPECT_FALSE(walk(huge, &w));
  EXPECT_FALSE(wave_walk(nullptr, 0, &w));
}

TEST(WaveMask, RoundTripAndShortBlocks) {
  const Bytes image = simple_wave(pattern(200, 5));
  Bytes m = masked(image);
  Bytes mine(image.size() + 4);
  ASSERT_TRUE(wave_mask(image.data(), static_cast<std::int64_t>(image.size()), mine.data()));
  EXPECT_EQ(mine, m);
  EXPECT_TRUE(wave_is_masked(m.data(), static_cast<std::int64_t>(m.size())));
  EXPECT_FALSE(wave_is_masked(image.data(), static_cast<std::int64_t>(image.size())));
  EXPECT_FALSE(wave_is_masked(m.data(), 3));
  ASSERT_TRUE(wave_unmask(m.data(), static_cast<std::int64_t>(m.size())));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), m.begin() + 4));

  // The unmask needs its block to reach byte 131.
  Bytes small(131, 7);
  EXPECT_FALSE(wave_unmask(small.data(), 131));
  EXPECT_EQ(small, Bytes(131, 7));
  Bytes just(132, 0);
  just[4] = 1;
  just[68] = 3;
  just[131] = 5;
  ASSERT_TRUE(wave_unmask(just.data(), 132));
  EXPECT_EQ(just[4], 2);
  EXPECT_EQ(just[67], 5);
  EXPECT_FALSE(wave_mask(image.data(), 127, mine.data()));
}

}  // namespace
