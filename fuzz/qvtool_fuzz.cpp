// The content tool on hostile files and on random images: `info` and `list` and the
// container, wave and image readers never read outside what they hold; every image the
// encoder takes decodes back to itself.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/temp.h"
#include "decode.h"
#include "encode.h"
#include "inspect.h"
#include "support/fixtures.h"
#include "support/sound_fixtures.h"
#include "writers.h"

namespace {

template <typename F>
void quietly(F&& f) {
  try {
    f();
  } catch (const qvtool::Error&) {
  }
}

// Image from the input: width from the first byte, key and the encoder's variant from the
// second, then the pixels.
void round_trip(const qvtool::Bytes& in) {
  if (in.size() < 3) return;
  qvtool::IndexImage img;
  img.width = 1 + in[0] % 16;
  const std::uint8_t key = in[1] % 4;
  const qvtool::Order o = (in[1] & 4) != 0 ? qvtool::Order::kColumns : qvtool::Order::kRows;
  const qvtool::Runs r = (in[1] & 8) != 0 ? qvtool::Runs::kSkip : qvtool::Runs::kFill;
  for (std::size_t i = 2; i < in.size(); ++i) img.index.push_back(in[i] % 5);
  img.height = static_cast<std::int32_t>(img.index.size() / img.width);
  img.index.resize(static_cast<std::size_t>(img.width) * img.height);
  if (img.height == 0) return;
  const qvtool::Encoded e = qvtool::encode_qv(img, {o, r}, key);
  if (qvtool::decode_qv(e.block, key, "f").index != img.index) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qvtool::Bytes in(data, data + size);
  round_trip(in);
  // Image files go to the image library, tested on its own; these are the tool's parsers.
  if (size >= 2 && ((data[0] == 'B' && data[1] == 'M') || data[0] == 0x89)) return 0;
  // On disk too: archive entries are read back through the plugin's own reader, so inputs that
  // hold an archive's magic are written out (the others are never opened by name).
  static const std::string path = fuzz::temp_path("qvtool_fuzz");
  const bool archive = memmem(data, size, "DPM", 3) != nullptr;
  if (archive) fixture::write_file(path, in);
  quietly([&] { qvtool::info_text(path, in, std::nullopt); });
  quietly([&] { qvtool::list_text(path, in, std::nullopt); });
  // An archive start given: the one found in the file, and one that is not there.
  for (std::size_t at = 1; at + 4 <= size && at < 64; ++at) {
    if (std::memcmp(data + at, "DPMX", 4) != 0 && std::memcmp(data + at, "DPM2", 4) != 0) continue;
    quietly([&] { qvtool::info_text(path, in, static_cast<std::uint32_t>(at)); });
    quietly([&] { qvtool::list_text(path, in, static_cast<std::uint32_t>(at)); });
    break;
  }
  quietly([&] { qvtool::info_text(path, in, 1); });
  if (archive) fixture::remove_file(path);
  quietly([&] { qvtool::check_sound(in, "f"); });
  quietly([&] { qvtool::unmask_wave(in, "f"); });
  for (std::int64_t entry = 0; entry < 3; ++entry) {
    quietly([&] {
      const qvtool::Bytes block = qvtool::qvx_entry(in, entry, "f");
      if (block.size() < 16) return;
      // Small images are decoded, huge claims refused; those between would only be slow.
      const std::uint32_t w = qvtool::get_le(&block[8], 4), h = qvtool::get_le(&block[12], 4);
      const std::int64_t claim = std::int64_t{std::int32_t(w)} * std::int32_t(h);
      if (w * std::uint64_t{h} <= 4096 || claim > (std::int64_t{1} << 28)) {
        qvtool::decode_qv(block, 0, "f");
      }
    });
  }
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  auto add = [out](const fixture::Bytes& b) { out->emplace_back(b.begin(), b.end()); };
  const qvtool::IndexImage img{5, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 0, 0, 0, 3}};
  const qvtool::Bytes fill =
      qvtool::encode_qv(img, {qvtool::Order::kRows, qvtool::Runs::kFill}, 0).block;
  const qvtool::Bytes skip =
      qvtool::encode_qv(img, {qvtool::Order::kColumns, qvtool::Runs::kSkip}, 0).block;
  add(fill);
  add(qvtool::make_qvx({fill, skip}));
  add(qvtool::make_dpmx({{"a.qv", fill}, {"b.qv", skip}}, {}, 0));
  add(qvtool::make_dpmx({{"a.qv", fill}}, {7, 7, 7}, 5));
  add(qvtool::make_dpm2({{"a.qv", fill}, {"pics/b.qv", skip}, {"pics/sub/c.bin", {1, 2}}}, {}, 0));
  add(qvtool::make_dpm2({{"a.qv", fill}}, {7, 7, 7}, 5));
  const fixture::Bytes wave = fixture::simple_wave(fixture::pattern(150));
  add(wave);
  add(qvtool::mask_wave(wave, "w"));
  add(qvtool::make_bank({wave, qvtool::mask_wave(wave, "w")}));
}
