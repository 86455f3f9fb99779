// Sound files for tests: RIFF WAVE images built chunk by chunk, masked waves and sound banks.
// Portable (see fixtures.h for archives): used by the native unit tests and by the Win32 test host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
  std::string id;  // four characters
  Bytes payload;
  // The length written in the header; by default the payload's size.
  std::int64_t declared = -1;
};

// A 16-byte PCM format payload.
Bytes pcm_format(int channels, int rate, int bits);
// n bytes of a recognisable pattern.
Bytes pattern(std::size_t n, std::uint8_t salt = 0);
// "RIFF", size, "WAVE" and the chunks, each padded to an even length. The RIFF size is the
// true one unless riff_size is 0 or more.
Bytes riff_wave(const std::vector<Chunk>& chunks, std::int64_t riff_size = -1);
// The common case: a PCM "fmt " chunk and one "data" chunk.
Bytes simple_wave(const Bytes& samples, int channels = 1, int rate = 22050, int bits = 8);
// "TAZU", then bytes 0..63 XORed with bytes 64..127, then the image from byte 64. A short
// image gives a short file, its missing mask bytes taken as 0.
Bytes masked(const Bytes& image);
// "QVWV", the count, the offset table, then one record (size, data) per sound, after `gap`
// filler bytes each, so that records do not follow the table directly.
Bytes sound_bank(const std::vector<Bytes>& sounds, std::size_t gap = 3);

void put_u32(Bytes& b, std::size_t pos, std::uint32_t v);
void append_u32(Bytes& b, std::uint32_t v);

}  // namespace fixture
