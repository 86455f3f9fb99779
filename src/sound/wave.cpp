/*
 * Finds the format and samples inside a RIFF WAVE image and puts on or takes off the XOR mask over
 * its first 64 bytes. A loader tests for the mask, undoes it in place, then walks the image from
 * byte 4 on, with the held count reduced by the same 4. The walk hands back offsets, not pointers,
 * so the block must outlive their use. Nothing is kept between calls.
 */
#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "formats/reader.h"

namespace vsk {
namespace {

constexpr std::uint32_t kFmtId = 0x20746D66;   // "fmt "
constexpr std::uint32_t kDataId = 0x61746164;  // "data"
constexpr std::int64_t kMinFormat = 14;

}  // namespace

bool wave_walk(const std::uint8_t* image, std::int64_t held, WaveChunks* out) {
  *out = {};
  const BoundedReader r{image, held};
  std::uint32_t riff = 0, wave = 0, riffSize = 0;
  if (!r.u32(0, riff) || riff != kRiffMagic || !r.u32(8, wave) || wave != kWaveMagic) {
    return false;
  }
  // Needs no check: bytes 8 to 11 were just read, so bytes 4 to 7 are held too.
  r.u32(4, riffSize);
  // The RIFF size does not count the 8 bytes of id and size before it.
  const std::int64_t end = 8 + static_cast<std::int64_t>(riffSize);
  bool haveFormat = false, haveData = false;
  WaveChunks found;
  std::int64_t pos = 12;
  while (pos < end) {
    std::uint32_t id = 0, length = 0;
    // A header that is not held ends the walk: there is nothing more to find.
    if (!r.u32(pos, id) || !r.u32(pos + 4, length)) return false;
    pos += 8;
    const std::int64_t avail = held - pos;
    // Not negative, since the chunk's header was held. With 100 bytes held and a payload at 44, a
    // declared length of 500 is cut to 56.
    const std::int64_t cut = std::min<std::int64_t>(length, avail);
    if (id == kFmtId && !haveFormat) {
      // Tested after the cut, so a format declared long enough but held short fails as well.
      if (cut < kMinFormat) return false;
      found.format = pos;
      found.formatLength = cut;
      haveFormat = true;
    }
    // An empty "data" chunk is remembered but gives way to a later one.
    if (id == kDataId && (!haveData || found.dataLength == 0)) {
      found.data = pos;
      found.dataLength = cut;
      haveData = true;
    }
    if (haveFormat && haveData && found.dataLength != 0) {
      if (pos >= end) return false;
      *out = found;
      return true;
    }
    // Advances by the declared length, not the cut one, in 64 bits so that it cannot wrap. A
    // length of 5 moves on 6 bytes.
    pos += static_cast<std::int64_t>(length) + (length & 1);
  }
  return false;
}

bool wave_is_masked(const std::uint8_t* bytes, std::int64_t held) {
  std::uint32_t magic = 0;
  return BoundedReader{bytes, held}.u32(0, magic) && magic == kMaskedMagic;
}

bool wave_unmask(std::uint8_t* block, std::int64_t room) {
  if (block == nullptr || room < kUnmaskReach) return false;
  for (std::int64_t i = 0; i < kMaskSpan; ++i) {
    // The bytes XORed in lie past the 64 being changed, so they stay intact and the order of the
    // loop does not matter.
    block[kMaskedHeader + i] ^= block[kMaskedHeader + kMaskSpan + i];
  }
  return true;
}

bool wave_mask(const std::uint8_t* image, std::int64_t size, std::uint8_t* out) {
  // Image bytes 64 to 127 serve as the mask, hence the minimum of 128.
  if (image == nullptr || size < 2 * kMaskSpan) return false;
  const std::uint8_t magic[4] = {'T', 'A', 'Z', 'U'};
  std::memcpy(out, magic, 4);
  for (std::int64_t i = 0; i < kMaskSpan; ++i) {
    out[kMaskedHeader + i] = image[i] ^ image[kMaskSpan + i];
  }
  std::memcpy(out + kMaskedHeader + kMaskSpan, image + kMaskSpan,
              static_cast<std::size_t>(size - kMaskSpan));
  return true;
}

}  // namespace vsk
