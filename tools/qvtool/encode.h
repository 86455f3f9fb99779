// The QV encoder: the smallest block the format allows for an image's indexes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

namespace qvtool {

inline constexpr std::int64_t kHeaderBytes = 19;
// Run positions and counts are 24-bit fields.
inline constexpr std::int64_t kMaxRunPosition = 0xFFFFFF;
inline constexpr std::int64_t kMaxRunCount = 0xFFFFFF;
inline constexpr std::int64_t kFillRecordBytes = 7;
inline constexpr std::int64_t kSkipRecordBytes = 6;

enum class Order { kRows, kColumns };
enum class Runs { kFill, kSkip };

// Palette indexes, top row first, `width` per row.
struct IndexImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bytes index;
};

struct Variant {
  Order order = Order::kRows;
  Runs runs = Runs::kFill;
};
std::string magic_of(Variant v);
std::string describe(Variant v);  // "by rows, fill runs"

struct Encoded {
  Variant variant;
  Bytes block;
  std::int64_t records = 0;  // run records in the stream
};

// The smallest block of one variant. With skip runs every pixel of the key colour becomes
// part of a skip run (it stays transparent) and every other pixel a literal. Error when the
// image cannot be coded: no pixels, too large, or (skip runs) a key pixel past the reach of
// the 24-bit run positions.
Encoded encode_qv(const IndexImage& image, Variant variant, std::uint8_t key);

// The smallest of the variants allowed (none given: both); ties go to rows and fill runs.
Encoded encode_best(const IndexImage& image, std::optional<Order> order, std::optional<Runs> runs,
                    std::uint8_t key);

}  // namespace qvtool
