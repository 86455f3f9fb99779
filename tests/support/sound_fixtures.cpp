/*
 * Builds sound data in memory: RIFF wave images, a masked form of an image and banks of several
 * sounds. Fields are appended little-endian as the bytes grow, and sizes or positions known only
 * later are patched in with put_u32, which needs its four bytes to exist already.
 */
#include "support/sound_fixtures.h"

namespace fixture {

void put_u32(Bytes& b, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void append_u32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  put_u32(b, b.size() - 4, v);
}
static void append_u16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

Bytes pcm_format(int channels, int rate, int bits) {
  Bytes f;
  const int align = bits / 8 * channels;
  append_u16(f, 1);
  append_u16(f, static_cast<std::uint32_t>(channels));
  append_u32(f, static_cast<std::uint32_t>(rate));
  append_u32(f, static_cast<std::uint32_t>(rate * align));
  append_u16(f, static_cast<std::uint32_t>(align));
  append_u16(f, static_cast<std::uint32_t>(bits));
  return f;
}

// 13 is odd, so the 256 bytes of a block all differ, and i >> 8 shifts the next block: b[0] is
// salt, b[256] is salt + 1.
Bytes pattern(std::size_t n, std::uint8_t salt) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8) + salt);
  return b;
}

Bytes riff_wave(const std::vector<Chunk>& chunks, std::int64_t riff_size) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Chunk& c : chunks) {
    b.insert(b.end(), c.id.begin(), c.id.begin() + 4);
    append_u32(b, static_cast<std::uint32_t>(c.declared >= 0 ? c.declared
                                                             : std::int64_t(c.payload.size())));
    b.insert(b.end(), c.payload.begin(), c.payload.end());
    // The pad goes by the real payload's length, even when declared differs, and the chunk's size
    // leaves it out.
    if (c.payload.size() % 2) b.push_back(0xEE);
  }
  put_u32(b, 4,
          static_cast<std::uint32_t>(riff_size >= 0 ? riff_size : std::int64_t(b.size()) - 8));
  return b;
}

Bytes simple_wave(const Bytes& samples, int channels, int rate, int bits) {
  return riff_wave({{"fmt ", pcm_format(channels, rate, bits)}, {"data", samples}});
}

// The first 64 bytes are XORed with the 64 after them, which are stored plain, so the same XOR
// restores them.
Bytes masked(const Bytes& image) {
  Bytes m = {'T', 'A', 'Z', 'U'};
  // Bytes past a short image's end mask as 0, as a zeroed load block unmasks them.
  auto at = [&](std::size_t i) { return i < image.size() ? image[i] : std::uint8_t{0}; };
  for (std::size_t i = 0; i < 64 && i < image.size(); ++i) m.push_back(at(i) ^ at(i + 64));
  if (image.size() > 64) m.insert(m.end(), image.begin() + 64, image.end());
  return m;
}

Bytes sound_bank(const std::vector<Bytes>& sounds, std::size_t gap) {
  Bytes b = {'Q', 'V', 'W', 'V'};
  append_u32(b, static_cast<std::uint32_t>(sounds.size()));
  const std::size_t table = b.size();
  b.resize(b.size() + 4 * sounds.size());
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    b.insert(b.end(), gap, 0xCC);
    // The position counts from the bank's start and points at the size word, past the gap: with
    // two sounds and no gap the first is 16.
    put_u32(b, table + 4 * i, static_cast<std::uint32_t>(b.size()));
    append_u32(b, static_cast<std::uint32_t>(sounds[i].size()));
    b.insert(b.end(), sounds[i].begin(), sounds[i].end());
  }
  return b;
}

}  // namespace fixture
