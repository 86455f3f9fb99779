/*
 * Turns QV blocks back into palette indexes and cuts single blocks out of QVX containers. A block
 * is checked, drawn by the plugin's decoder onto a private canvas and then flipped to top row
 * first. For a container, the position table is read first, and an entry's bytes are copied out
 * once its own header's size is known to fit the file. Problems with the input are thrown as
 * Error, prefixed with the caller's name for it.
 */
#include "decode.h"

#include "formats/qv.h"
#include "formats/reader.h"
#include "frame/host_screen.h"
#include "writers.h"

namespace qvtool {
namespace {

// A canvas for a corrupt header's claim of a huge image is refused, not allocated.
constexpr std::int64_t kMaxDecodePixels = std::int64_t{1} << 28;

}  // namespace

IndexImage decode_qv(const Bytes& block, std::uint8_t background, const std::string& name) {
  // Has to come first: the header reads below index the block directly, with no bounds check of
  // their own.
  check_qv_block(block, name);
  IndexImage img;
  img.width = static_cast<std::int32_t>(get_le(&block[8], 4));
  img.height = static_cast<std::int32_t>(get_le(&block[12], 4));
  // Multiplied in 64 bits, since 65536 x 65536 already overflows 32.
  const std::int64_t n = std::int64_t{img.width} * img.height;
  if (n > kMaxDecodePixels) {
    throw Error(name + ": the QV image claims " + std::to_string(img.width) + " x " +
                std::to_string(img.height) + " pixels, too many to decode");
  }
  Bytes canvas(static_cast<std::size_t>(n), background);
  vsk::HostScreen screen{};
  screen.width = img.width;
  screen.height = img.height;
  screen.pixels = canvas.data();
  vsk::qv_decode(&screen, block.data(), static_cast<std::int64_t>(block.size()));
  // The screen buffer is bottom-up; the image's rows run top first.
  const std::size_t w = static_cast<std::size_t>(img.width);
  img.index.resize(canvas.size());
  for (std::size_t r = 0; r < static_cast<std::size_t>(img.height); ++r) {
    // With 3 rows of 4 pixels, output row 0 is copied from canvas offset 8 and row 2 from offset
    // 0.
    const std::size_t from = (static_cast<std::size_t>(img.height) - 1 - r) * w;
    std::copy(canvas.begin() + from, canvas.begin() + from + w, img.index.begin() + r * w);
  }
  return img;
}

bool is_qvx(const Bytes& file) {
  std::uint32_t magic = 0;
  return vsk::BoundedReader{file.data(), static_cast<std::int64_t>(file.size())}.u32(0, magic) &&
         magic == vsk::kQvxMagic;
}

QvxTable read_qvx_table(const Bytes& file, const std::string& name) {
  const vsk::BoundedReader r{file.data(), static_cast<std::int64_t>(file.size())};
  if (!is_qvx(file)) throw Error(name + ": not a QVX container (no \"TAzu\" magic)");
  QvxTable t;
  if (!r.i32(4, t.count)) throw Error(name + ": QVX container cut short (no count)");
  for (std::int64_t i = 0; i < t.count; ++i) {
    std::uint32_t pos = 0;
    // A table cut short is no error here: positions just ends up shorter than count, and callers
    // must compare the two.
    if (!r.u32(8 + 4 * i, pos)) break;
    t.positions.push_back(pos);
  }
  return t;
}

Bytes qvx_entry(const Bytes& file, std::int64_t index, const std::string& name) {
  const QvxTable t = read_qvx_table(file, name);
  if (index < 0 || index >= t.count) {
    throw Error(name + ": no entry " + std::to_string(index) + "; the container holds " +
                std::to_string(t.count) + (t.count == 1 ? " image" : " images") +
                (t.count > 0 ? " (0 to " + std::to_string(t.count - 1) + ")" : ""));
  }
  // An index below the count can still lie beyond the part of the table that the file holds.
  if (static_cast<std::size_t>(index) >= t.positions.size()) {
    throw Error(name + ": corrupt container: its table ends before entry " + std::to_string(index));
  }
  const std::uint32_t at = t.positions[static_cast<std::size_t>(index)];
  const vsk::BoundedReader r{file.data(), static_cast<std::int64_t>(file.size())};
  std::uint32_t size = 0;
  // The size word sits 4 bytes into the entry and counts from the entry's start, so the copy below
  // stays inside the file.
  if (!r.u32(std::int64_t{at} + 4, size) || !r.has(at, size)) {
    throw Error(name + ": corrupt container: entry " + std::to_string(index) + " at byte " +
                std::to_string(at) + " runs past the end of the file");
  }
  return Bytes(file.begin() + at, file.begin() + at + size);
}

}  // namespace qvtool
