// QV images back to indexes, drawn by the plugin's own decoder.
#pragma once

#include <cstdint>
#include <string>

#include "bytes.h"
#include "encode.h"

namespace qvtool {

// The pixels `qv_decode` draws onto a canvas of the image's size filled with `background`
// (what skip runs leave showing). Error for a block the plugin would not draw.
IndexImage decode_qv(const Bytes& block, std::uint8_t background, const std::string& name);

struct QvxTable {
  std::int32_t count = 0;
  std::vector<std::uint32_t> positions;  // the entries the file holds, up to the count
};
bool is_qvx(const Bytes& file);
QvxTable read_qvx_table(const Bytes& file, const std::string& name);
// Entry `index` (0 to count - 1) as a block of its header's size.
Bytes qvx_entry(const Bytes& file, std::int64_t index, const std::string& name);

}  // namespace qvtool
