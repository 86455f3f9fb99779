// The content tool on hostile files and on random images: `info` and `list` and the
// container, wave, picture and palette readers never read outside what they hold; every image
// the encoder takes decodes back to itself; every palette read writes and reads back in each
// form; the quantizer and the mapping keep the key for transparent pixels only.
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
#include "palette_file.h"
#include "palette_map.h"
#include "picture.h"
#include "quantize.h"
#include "stb_image_write.h"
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

// A picture of the input (small ones only: a large claim is just slow) onto a palette made
// for it, both ways of mapping.
void picture_and_palette(const qvtool::Bytes& in) {
  std::int64_t w = 0, h = 0;
  if (qvtool::picture_size(in, w, h) && (w > 4096 || h > 4096 || w * h > 4096)) return;
  // A palette BMP is read with its header mended, which the size test above may refuse.
  if (in.size() >= 26 && in[0] == 'B' && in[1] == 'M') {
    const std::int64_t bw = std::int32_t(qvtool::get_le(&in[18], 4));
    const std::int64_t bh = std::int32_t(qvtool::get_le(&in[22], 4));
    if (bw * bh > 4096 || bw * bh < -4096) return;
  }
  quietly([&] {
    const qvtool::Picture p = qvtool::read_picture(in, "f");
    qvtool::ColourCounts counts;
    counts.add(p, 128);
    qvtool::PaletteRequest req;
    req.colours = 2 + in.back() % 255;
    req.key = in.back() % 4;
    const qvtool::PaletteResult r = qvtool::make_palette(counts, req);
    for (qvtool::Dither d : {qvtool::Dither::kNone, qvtool::Dither::kFloydSteinberg}) {
      const qvtool::IndexImage m =
          qvtool::map_picture(p, r.palette, {static_cast<std::uint8_t>(req.key), 128, d});
      for (std::size_t i = 0; i < p.px.size(); ++i) {
        if ((m.index[i] == req.key) != (p.px[i][3] < 128)) std::abort();
      }
    }
  });
  quietly([&] {
    const std::vector<qvtool::Rgb> pal = qvtool::read_palette_file(in, "f");
    for (const char* name : {"f.bmp", "f.as", "f.pal", "f.gpl"}) {
      std::vector<qvtool::Rgb> want = pal;
      if (name[2] == 'b') want.resize(256, qvtool::Rgb{0, 0, 0});
      if (qvtool::read_palette_file(qvtool::write_palette_file(name, pal), name) != want) {
        std::abort();
      }
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qvtool::Bytes in(data, data + size);
  round_trip(in);
  if (size > 0) picture_and_palette(in);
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
  std::vector<qvtool::Rgb> pal;
  for (int i = 0; i < 20; ++i) pal.push_back({std::uint8_t(i * 13), std::uint8_t(i), 200});
  for (const char* name : {"s.bmp", "s.as", "s.pal", "s.gpl"})
    add(qvtool::write_palette_file(name, pal));
  std::uint8_t rgba[6 * 5 * 4];
  for (int i = 0; i < 6 * 5 * 4; ++i)
    rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? (i % 3) * 127 : i * 37);
  qvtool::Bytes png;
  auto sink = [](void* ctx, void* data, int n) {
    auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<qvtool::Bytes*>(ctx)->insert(static_cast<qvtool::Bytes*>(ctx)->end(), p, p + n);
  };
  stbi_write_png_to_func(sink, &png, 6, 5, 4, rgba, 24);
  add(png);
  png.clear();
  stbi_write_tga_to_func(sink, &png, 6, 5, 4, rgba);
  add(png);
}
