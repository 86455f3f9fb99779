// RIFF WAVE images and masked waves held in memory. Pure functions over bytes; no sound device
// involved, so content tools can use them as well as the loaders.
#pragma once

#include <cstdint>

namespace vsk {

inline constexpr std::uint32_t kRiffMagic = 0x46464952;    // "RIFF"
inline constexpr std::uint32_t kWaveMagic = 0x45564157;    // "WAVE"
inline constexpr std::uint32_t kMaskedMagic = 0x555A4154;  // "TAZU"
inline constexpr std::uint32_t kBankMagic = 0x56575651;    // "QVWV"

// A masked wave is "TAZU", then image bytes 0..63 each XORed with the image byte 64 further
// on, then the image from byte 64. The unmask reads and writes bytes 4..131 of its block.
inline constexpr std::int64_t kMaskedHeader = 4;
inline constexpr std::int64_t kMaskSpan = 64;
inline constexpr std::int64_t kUnmaskReach = kMaskedHeader + 2 * kMaskSpan;  // 132

// Where the walk found the sound, as byte offsets from the start of the image.
struct WaveChunks {
  std::int64_t format = 0;        // payload of the first "fmt " chunk (a WAVEFORMATEX)
  std::int64_t formatLength = 0;  // its length, cut to the bytes held (at least 14)
  std::int64_t data = 0;          // payload of the first "data" chunk with samples
  std::int64_t dataLength = 0;    // its length, cut to the bytes held (at least 1)
};

// Walks the chunks of a RIFF WAVE image of which `held` bytes are in memory. The first "fmt "
// chunk is the format (shorter than 14 bytes: the walk fails, later ones are not looked at),
// the first "data" chunk with a non-zero length is the sound, other chunks are skipped, odd
// lengths are followed by a pad byte, and the order is free. The walk stops, successfully,
// as soon as both are known, provided the sound's payload starts before the end the RIFF
// size gives. Declared lengths that run past the held bytes are cut to them; no byte beyond
// `held` is read. Fails without "RIFF" at 0 and "WAVE" at 8. *out is cleared first.
bool wave_walk(const std::uint8_t* image, std::int64_t held, WaveChunks* out);

// True when at least four bytes are held and they are "TAZU".
bool wave_is_masked(const std::uint8_t* bytes, std::int64_t held);

// Undoes the mask in place: bytes 4..67 are XORed with bytes 68..131; the image then starts
// at byte 4. `room` is the block's size, which must reach byte 131; bytes there that were not
// read from the file take part as whatever the block holds (the loaders zero them). False,
// and nothing changed, when the block is smaller.
bool wave_unmask(std::uint8_t* block, std::int64_t room);

// Writes the masked form of an image of `size` bytes (at least 128) to out, which has room
// for size + 4 bytes. False, and nothing written, for a shorter image.
bool wave_mask(const std::uint8_t* image, std::int64_t size, std::uint8_t* out);

}  // namespace vsk
