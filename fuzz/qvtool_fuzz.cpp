// The content tool on hostile files and on random images: `info` and `list` and the
// container, wave, picture and palette readers never read outside what they hold; every image
// the encoder takes decodes back to itself; every palette read writes and reads back in each
// form; the quantizer and the mapping keep the key for transparent pixels only.
//
// The first byte picks which of these an input is for (its low three bits), the rest is the
// file: running every reader on every input cost more than the readers themselves.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/scratch_file.h"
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
bool small_picture(const qvtool::Bytes& in) {
  std::int64_t w = 0, h = 0;
  if (qvtool::picture_size(in, w, h) && (w > 4096 || h > 4096 || w * h > 4096)) return false;
  // A palette BMP is read with its header mended, which the size test above may refuse.
  if (in.size() >= 26 && in[0] == 'B' && in[1] == 'M') {
    const std::int64_t bw = std::int32_t(qvtool::get_le(&in[18], 4));
    const std::int64_t bh = std::int32_t(qvtool::get_le(&in[22], 4));
    if (bw * bh > 4096 || bw * bh < -4096) return false;
  }
  return true;
}

void picture(const qvtool::Bytes& in) {
  if (in.empty() || !small_picture(in)) return;
  quietly([&] {
    const qvtool::Picture whole = qvtool::read_picture(in, "f");
    // The quantizer's merging costs the square of the colours: it and the mapping get a
    // 8 x 8 corner at most (the readers have read the whole picture).
    qvtool::Picture p = whole;
    p.width = std::min(whole.width, 8);
    p.height = std::min(whole.height, 8);
    p.px.clear();
    for (std::int32_t y = 0; y < p.height; ++y) {
      const auto row = whole.px.begin() + std::ptrdiff_t{y} * whole.width;
      p.px.insert(p.px.end(), row, row + p.width);
    }
    qvtool::ColourCounts counts;
    counts.add(p, 128);
    qvtool::PaletteRequest req;
    req.colours = 2 + in.back() % 255;
    req.key = in.back() % 4;
    const qvtool::PaletteResult r = qvtool::make_palette(counts, req);
    // One way of mapping per input (the plain one fills a cache of half a megabyte).
    const qvtool::Dither d =
        (in[in.size() / 2] & 1) != 0 ? qvtool::Dither::kFloydSteinberg : qvtool::Dither::kNone;
    const qvtool::IndexImage m =
        qvtool::map_picture(p, r.palette, {static_cast<std::uint8_t>(req.key), 128, d});
    for (std::size_t i = 0; i < p.px.size(); ++i) {
      if ((m.index[i] == req.key) != (p.px[i][3] < 128)) std::abort();
    }
  });
}

// A palette file of any form, written in each form and read back.
void palette(const qvtool::Bytes& in) {
  if (!small_picture(in)) return;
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

// The tool's own parsers: `info` and `list` of any container, with an archive start given (the
// one found in the file, and one that is not there).
void inspect(const qvtool::Bytes& in) {
  // On disk too: archive entries are read back through the plugin's own reader, so inputs that
  // hold an archive's magic are written out (the others are never opened by name).
  static fuzz::ScratchFile file("qvtool_fuzz");
  const std::uint8_t* data = in.data();
  const std::size_t size = in.size();
  // Image files go to the image library, tested on its own; these are the tool's parsers.
  if (size >= 2 && ((data[0] == 'B' && data[1] == 'M') || data[0] == 0x89)) return;
  // `info` reads a GIF or JPEG whole: large ones only cost time.
  if (!qvtool::picture_kind(in).empty() && !small_picture(in)) return;
  if (memmem(data, size, "DPM", 3) != nullptr && !file.write(data, size)) return;
  const std::string& path = file.path();
  quietly([&] { qvtool::info_text(path, in, std::nullopt); });
  quietly([&] { qvtool::list_text(path, in, std::nullopt); });
  for (std::size_t at = 1; at + 4 <= size && at < 64; ++at) {
    if (std::memcmp(data + at, "DPMX", 4) != 0 && std::memcmp(data + at, "DPM2", 4) != 0) continue;
    quietly([&] { qvtool::info_text(path, in, static_cast<std::uint32_t>(at)); });
    quietly([&] { qvtool::list_text(path, in, static_cast<std::uint32_t>(at)); });
    break;
  }
  quietly([&] { qvtool::info_text(path, in, 1); });
}

void sound(const qvtool::Bytes& in) {
  quietly([&] { qvtool::check_sound(in, "f"); });
  quietly([&] { qvtool::unmask_wave(in, "f"); });
}

void qvx(const qvtool::Bytes& in) {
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
}

using Part = void (*)(const qvtool::Bytes&);
// Indexed by the input's first byte; the containers get two of the eight.
constexpr Part kParts[8] = {inspect, round_trip, picture, palette, sound, qvx, inspect, picture};
constexpr std::uint8_t kModes[] = {0, 1, 2, 3, 4, 5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const qvtool::Bytes in(data + 1, data + size);
  kParts[data[0] & 7](in);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  // Each seed once for every part: a file of one kind is a useful start for the others too.
  auto add = [out](const fixture::Bytes& b) {
    for (const std::uint8_t mode : kModes) {
      std::string s(1, static_cast<char>(mode));
      s.append(b.begin(), b.end());
      out->push_back(std::move(s));
    }
  };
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
