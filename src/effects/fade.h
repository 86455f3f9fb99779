// Exports of the fade copies: level-spaced and pattern dissolves of the copy region.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/export.h"

namespace vsk {

// The pattern of tazu_GFade2 as its row kernel takes it, worked out once per call.
struct FadePattern {
  std::uint8_t on[16];   // 0xFF where the entry is non-zero
  std::uint8_t rev[32];  // on[(15 - j) mod 16]: the entries backwards, twice over
};
FadePattern fade_pattern(const std::uint8_t* entries);

// n pixels of a row from right to left: pixel i, at t[-i] and s[-i], is copied when entry
// (k + i) mod 16 is on; each is read just before it is written.
void fade_pattern_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::ptrdiff_t k,
                      const FadePattern& p);
void fade_pattern_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n,
                          std::ptrdiff_t k, const FadePattern& p);

// The level walk of tazu_GFade, worked out once per call. Copy k + 256 lies `step` pixels after
// copy k, so the copied pixels repeat with period step: within a period, at place at[j].
struct LevelWalk {
  static constexpr std::int32_t kMaskStep = 4096;  // periods up to this long also get a mask
  std::int32_t step = 256;                         // 256 .. 2^17
  std::int32_t at[257];                            // floor(j * step / 256)
  std::int32_t gap[256];                           // at[j + 1] - at[j]
  bool masked() const { return step <= kMaskStep; }
  // 0xFF at the copied places of a period, its first 16 bytes repeated after it.
  std::uint8_t mask[kMaskStep + 16];
};
void level_walk(LevelWalk& w, std::int32_t step);

// n pixels of a row, pixel x at t[x] and s[x] at place (phase + x) mod step of the period,
// 0 <= phase < step: the copied ones left to right, each read just before it is written,
// unless it equals key (0..255; any other value matches nothing).
void fade_level_row(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::int32_t phase,
                    const LevelWalk& w, std::int32_t key);
void fade_level_row_ref(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n,
                        std::int32_t phase, const LevelWalk& w, std::int32_t key);

}  // namespace vsk

VSK_EXPORT(tazu_GFade);
VSK_EXPORT(tazu_GFade2);
