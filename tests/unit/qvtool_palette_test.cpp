// True-colour art in: every picture form read back to its pixels, palettes in every form, the
// quantizer's reserved entries, the mapping and its dithering, and the commands' bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "files.h"
#include "image_io.h"
#include "palette_file.h"
#include "palette_map.h"
#include "picture.h"
#include "quantize.h"
#include "stb_image_write.h"
#include "support/tempdir.h"
#include "support/tool_run.h"

namespace {

using vsk::test::files_here;
using vsk::test::qvtool_run;
using vsk::test::ToolRun;

using qvtool::Bytes;
using qvtool::Picture;
using qvtool::Rgb;
using qvtool::Rgba;

// PNG stores its integers most significant byte first, and the zlib checksum ends in the same
// order, so both go through here: 0x0102 becomes 00 00 01 02.
void be32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// CRC-32 one bit at a time, over the bytes from `from` to the end. The term 0u - (c & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is mixed in only when a one
// is shifted out.
std::uint32_t crc(const Bytes& b, std::size_t from) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Appends length, type, data and CRC. The CRC covers the type and the data but not the length,
// which is why `start` is taken after the length has gone in. `type` must have at least four
// characters.
void chunk(Bytes& png, const char* type, const Bytes& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  be32(png, crc(png, start));
}

// A PNG of the given samples (one per channel, row by row) at any colour type and depth; the
// scanlines unfiltered in stored deflate blocks.
Bytes png_of(int w, int h, int type, int depth, const std::vector<std::uint16_t>& samples,
             const Bytes& plte = {}, const Bytes& trns = {}) {
  // Samples per pixel: grey and palette index take 1, RGB 3, grey with alpha 2, RGBA 4. `samples`
  // must hold w * h * channels values, as the loops below read it straight through without a
  // bounds check.
  const int channels = type == 0 || type == 3 ? 1 : type == 2 ? 3 : type == 4 ? 2 : 4;
  Bytes raw;
  std::size_t s = 0;
  for (int y = 0; y < h; ++y) {
    // Each scanline begins with its filter type; 0 means the bytes that follow are the samples
    // themselves.
    raw.push_back(0);
    std::uint32_t acc = 0;
    int bits = 0;
    for (int i = 0; i < w * channels; ++i) {
      const std::uint16_t v = samples[s++];
      if (depth == 16) {
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
        raw.push_back(static_cast<std::uint8_t>(v));
        continue;
      }
      // Samples under 8 bits are packed from the high end of the byte: at depth 2 the samples 1,
      // 2, 3, 0 give 01 10 11 00, or 0x6C. The depths 1, 2, 4 and 8 divide 8, so `bits` lands
      // exactly on 8. A sample wider than the depth would spill into its neighbour.
      acc = (acc << depth) | v;
      bits += depth;
      if (bits == 8) {
        raw.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        bits = 0;
      }
    }
    // A scanline ends on a whole byte, with the leftover samples at its high end. Five samples at
    // depth 2 fill one byte and leave 2 bits, which are shifted up by 6.
    if (bits > 0) raw.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  }
  // The two zlib header bytes, read as one big-endian number, must be a multiple of 31: 0x7801 is
  // 30721, or 31 * 991.
  Bytes z = {0x78, 0x01};
  // A stored block's length has 16 bits, so longer data is split: 70000 bytes go out as 65535 and
  // 4465. The test for at == 0 makes sure that empty data still gets one block, since a deflate
  // stream needs a final one.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The low bit marks the last block and the type bits are 0 for stored. Stored data ends on a
    // byte boundary, so the next header can again be written as a whole byte. The length and its
    // complement follow, low byte first.
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // Adler-32 over the scanline bytes before they were wrapped in blocks. `a` starts at 1 and `b`
  // sums the successive values of `a`; the stream ends with `b` in the high half and `a` in the
  // low half.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  // After the size come the depth, the colour type, and zeros for compression, filter method and
  // no interlacing.
  for (int v : {depth, type, 0, 0, 0}) ihdr.push_back(static_cast<std::uint8_t>(v));
  chunk(png, "IHDR", ihdr);
  // The order matters: PNG wants the palette before the transparency chunk, and both before the
  // image data.
  if (!plte.empty()) chunk(png, "PLTE", plte);
  if (!trns.empty()) chunk(png, "tRNS", trns);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// A sample at `depth` bits to 8: low depths scale up exactly, 16 bits round to nearest.
std::uint8_t to8(std::uint32_t v, int depth) {
  const std::uint32_t max = (1u << depth) - 1;
  // Adding max / 2 rounds to nearest. For 0x12F0 at 16 bits: 4848 * 255 + 32767 is 1269007, and
  // dividing by 65535 gives 19, where the high byte alone would be 18. The largest product, 65535
  // * 255, fits 32 bits.
  return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

// Collects what an stb writer emits. The writer hands over its output in pieces through a plain
// function pointer, so the lambda captures nothing and gets the byte vector through the context
// argument. A writer that reports failure fails the test, but the bytes gathered so far are still
// returned.
Bytes sink_of(const std::function<int(stbi_write_func*, void*)>& write) {
  Bytes out;
  auto sink = [](void* ctx, void* data, int size) {
    auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), p, p + size);
  };
  EXPECT_TRUE(write(sink, &out));
  return out;
}

Bytes rgba_png(const Picture& p) {
  return sink_of([&](stbi_write_func* f, void* c) {
    return stbi_write_png_to_func(f, c, p.width, p.height, 4, p.px.data(), p.width * 4);
  });
}

// Writes each form with png_of, works out the expected pixels from the raw samples with to8 and
// the palette, and compares them with what read_picture returns. The same file is then altered
// around its data chunk to check padding, truncation and a false length.
TEST(QvtoolPictures, EveryColourTypeAndDepthReadsBackToItsPixels) {
  const int w = 5, h = 3;
  const struct {
    int type;
    std::vector<int> depths;
  } forms[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& form : forms) {
    for (int depth : form.depths) {
      for (bool trns : {false, true}) {
        if (trns && (form.type == 4 || form.type == 6)) continue;  // alpha already
        SCOPED_TRACE("colour type " + std::to_string(form.type) + ", depth " +
                     std::to_string(depth) + (trns ? ", tRNS" : ""));
        const int channels = form.type == 0 || form.type == 3 ? 1
                             : form.type == 2                 ? 3
                             : form.type == 4                 ? 2
                                                              : 4;
        const std::uint32_t max = (1u << depth) - 1;
        std::vector<std::uint16_t> samples;
        // The seed depends only on the type and depth, so a failing case repeats exactly, and the
        // runs with and without tRNS see the same samples.
        std::mt19937 rng(static_cast<unsigned>(form.type * 100 + depth));
        for (int i = 0; i < w * h * channels; ++i) {
          // The ends of the range, values that cutting 16 bits would round the wrong way
          // (0x12F0 is 18.86 of 255), and noise.
          const std::uint16_t fixed[] = {0, static_cast<std::uint16_t>(max), 0x12F0};
          // 0x12F0 is used at 16 bits only, since it does not fit a smaller depth. Masking with
          // `max`, which is all ones, keeps the noise in range, as the packing in png_of and the
          // lookup in `pal` both require.
          samples.push_back(
              i < 3 && (depth == 16 || i < 2) ? fixed[i] : static_cast<std::uint16_t>(rng() & max));
        }
        Bytes plte, tr;
        std::vector<Rgba> pal;
        if (form.type == 3) {
          // One entry for every value the depth can hold, so no sample can point past the palette.
          // Depth 1 gives two entries, just enough for the two alphas set below.
          for (std::uint32_t i = 0; i <= max; ++i) {
            pal.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), 255});
            plte.insert(plte.end(), pal.back().begin(), pal.back().begin() + 3);
          }
        }
        const std::uint16_t t = samples[0];  // the first pixel's value is the tRNS colour
        if (trns) {
          if (form.type == 3) {
            // For palette images tRNS lists one alpha per entry from the start; entries beyond the
            // list stay opaque, so only 0 and 1 change.
            tr = {0, 128};
            pal[0][3] = 0;
            pal[1][3] = 128;
          } else {
            // For grey and RGB, tRNS names one colour, with 16 bits per channel whatever the depth
            // of the image.
            for (int c = 0; c < channels; ++c) {
              tr.push_back(static_cast<std::uint8_t>(samples[c] >> 8));
              tr.push_back(static_cast<std::uint8_t>(samples[c]));
            }
          }
        }
        std::vector<Rgba> want;
        for (int i = 0; i < w * h; ++i) {
          const std::uint16_t* s = &samples[static_cast<std::size_t>(i * channels)];
          Rgba c{};
          switch (form.type) {
            case 0:
              c = {to8(s[0], depth), to8(s[0], depth), to8(s[0], depth), 255};
              // The match is made on the raw sample, before scaling. At 16 bits the samples 0 and
              // 1 both become 0 at 8 bits, yet only the first equals the tRNS value and turns
              // transparent.
              if (trns && s[0] == t) c[3] = 0;
              break;
            case 2:
              c = {to8(s[0], depth), to8(s[1], depth), to8(s[2], depth), 255};
              // All three channels must match; a pixel sharing only one or two of them with the
              // first pixel stays opaque.
              if (trns && s[0] == samples[0] && s[1] == samples[1] && s[2] == samples[2]) c[3] = 0;
              break;
            case 3:
              c = pal[s[0]];
              break;
            case 4:
              c = {to8(s[0], depth), to8(s[0], depth), to8(s[0], depth), to8(s[1], depth)};
              break;
            default:
              c = {to8(s[0], depth), to8(s[1], depth), to8(s[2], depth), to8(s[3], depth)};
          }
          want.push_back(c);
        }
        const Bytes png = png_of(w, h, form.type, depth, samples, plte, tr);
        const Picture p = qvtool::read_picture(png, "t.png");
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, h);
        EXPECT_EQ(p.px, want);
        EXPECT_EQ(p.palette, form.type == 3);
        // Empty IDAT chunks before and after the data change nothing (the image library
        // would copy the first from nowhere).
        Bytes padded = png;
        const std::size_t data = static_cast<std::size_t>(
            std::search(padded.begin(), padded.end(), std::begin("IDAT"), std::end("IDAT") - 1) -
            padded.begin() - 4);
        Bytes empty;
        chunk(empty, "IDAT", {});
        // `data` is the offset of the data chunk's length field, so the empty chunk goes in whole
        // ahead of it and no chunk is split.
        padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(data), empty.begin(),
                      empty.end());
        // The closing IEND chunk has no data and so takes the last 12 bytes: length, type and CRC.
        // Inserting there puts the second empty chunk between the data and the end.
        padded.insert(padded.end() - 12, empty.begin(), empty.end());
        EXPECT_EQ(qvtool::read_picture(padded, "t.png").px, want);
        // And one cut short before its CRC, in place of the data: refused, not copied from.
        Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(data));
        // Of the empty chunk's 12 bytes 11 are kept, so the file ends inside the CRC with no image
        // data at all.
        cut.insert(cut.end(), empty.begin(), empty.end() - 1);
        EXPECT_THROW(qvtool::read_picture(cut, "t.png"), qvtool::Error);
        // A data chunk whose length passes the file's end is refused before the library
        // grows its buffer to that length.
        Bytes longData(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(data) + 8);
        // The length becomes 0x41414141, over a thousand million bytes, while only the 40 bytes
        // added below follow the chunk's type.
        for (int i = 0; i < 4; ++i) longData[data + static_cast<std::size_t>(i)] = 0x41;
        longData.insert(longData.end(), 40, 0x41);
        try {
          qvtool::read_picture(longData, "t.png");
          ADD_FAILURE() << "a data chunk past the end was read";
        } catch (const qvtool::Error& e) {
          // The wording is checked as well as the exception type, because a failure later in
          // decoding could throw the same type without showing that the length was caught first.
          EXPECT_NE(std::string(e.what()).find("data chunk runs past the end"), std::string::npos)
              << e.what();
        }
        if (form.type == 3) {
          EXPECT_EQ(qvtool::read_palette_image(padded, "t.png").pixels.index,
                    qvtool::read_palette_image(png, "t.png").pixels.index);
        }
      }
    }
  }
}

// Each pixel takes one 32-bit draw: three bytes for the colour and the top byte for the hole test.
// A top byte below 64 happens a quarter of the time. A transparent pixel keeps its random colour,
// so comparisons also show whether hidden colours survive.
Picture noise_picture(int w, int h, unsigned seed, bool holes) {
  Picture p;
  p.width = w;
  p.height = h;
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h; ++i) {
    const std::uint32_t v = rng();
    p.px.push_back({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                    std::uint8_t(holes && (v >> 24) < 64 ? 0 : 255)});
  }
  return p;
}

TEST(QvtoolPictures, OtherFormatsReadBackToTheirPixels) {
  const Picture p = noise_picture(7, 4, 3, true);
  Picture opaque = p;
  // The 24-bit BMP stores no alpha, so its pixels must come back with their colours unchanged and
  // alpha 255, including those that were holes.
  for (Rgba& c : opaque.px) c[3] = 255;
  const Bytes tga = sink_of([&](stbi_write_func* f, void* c) {
    return stbi_write_tga_to_func(f, c, p.width, p.height, 4, p.px.data());
  });
  const Bytes bmp32 = sink_of([&](stbi_write_func* f, void* c) {
    return stbi_write_bmp_to_func(f, c, p.width, p.height, 4, p.px.data());
  });
  std::vector<std::uint8_t> rgb;
  for (const Rgba& c : p.px) rgb.insert(rgb.end(), c.begin(), c.begin() + 3);
  const Bytes bmp24 = sink_of([&](stbi_write_func* f, void* c) {
    return stbi_write_bmp_to_func(f, c, p.width, p.height, 3, rgb.data());
  });
  EXPECT_EQ(qvtool::read_picture(tga, "t.tga").px, p.px);
  EXPECT_EQ(qvtool::read_picture(bmp32, "t.bmp").px, p.px);
  EXPECT_EQ(qvtool::read_picture(bmp24, "t.bmp").px, opaque.px);
  EXPECT_EQ(qvtool::read_picture(bmp24, "t.bmp").kind, "BMP, 24 bits per pixel");

  // 2 x 1 GIF, colours red and blue: LZW codes clear, 0, 1, end at 3 bits.
  const Bytes gif = {'G', 'I',  'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255,  0,    0, 0,   0,
                     255, 0x2C, 0,   0,   0,   0,   2, 0, 1, 0, 0,    2, 2, 0x44, 0x0A, 0, 0x3B};
  // The data bytes 0x44 0x0A are read from the low bit up, three bits at a time: 4 (clear), 0, 1
  // (its bits straddle the two bytes), then 5 (end).
  const Picture g = qvtool::read_picture(gif, "t.gif");
  EXPECT_EQ(g.px, (std::vector<Rgba>{{255, 0, 0, 255}, {0, 0, 255, 255}}));

  // JPEG is lossy: a flat colour comes back close.
  Picture flat = noise_picture(16, 16, 1, false);
  for (Rgba& c : flat.px) c = {200, 40, 90, 255};
  const Bytes jpg = sink_of([&](stbi_write_func* f, void* c) {
    return stbi_write_jpg_to_func(f, c, 16, 16, 4, flat.px.data(), 95);
  });
  const Picture j = qvtool::read_picture(jpg, "t.jpg");
  EXPECT_EQ(j.kind, "JPEG");
  // Pixel 100 is row 6, column 4 of the 16-wide picture.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(j.px[100][c], flat.px[100][c], 3);

  // A Huffman table of 510 codes: the image library would write past its tables.
  Bytes dht = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
  // The segment length 0x13 covers its own 2 bytes, the table number and 16 code counts. The first
  // 14 counts are zero and the last two are 255 each, which makes the 510 codes; the remaining FF
  // D9 is the end marker.
  dht.resize(dht.size() + 14, 0);
  dht.insert(dht.end(), {0xFF, 0xFF, 0xFF, 0xD9});
  Bytes filled = dht;  // the decoder skips 0xFF bytes before the start marker
  filled.insert(filled.begin(), 3, 0xFF);
  for (const Bytes& bad : {dht, filled}) {
    try {
      qvtool::read_picture(bad, "bad.jpg");
      ADD_FAILURE() << "accepted";
    } catch (const qvtool::Error& e) {
      EXPECT_NE(std::string(e.what()).find("bad.jpg: corrupt JPEG (a Huffman table"),
                std::string::npos)
          << e.what();
    }
  }

  // The flat JPEG with its AC table 0 defined as table 3: its scans name a table no segment
  // defines, which the image library would decode with whatever its memory held.
  Bytes undefined = jpg;
  std::size_t renamed = 0;
  // Looks for a table segment by its marker FF C4. `renamed` doubles as the stop flag: 0 can stand
  // for not found because a table number never sits before offset 6.
  for (std::size_t pos = 2; pos + 4 < undefined.size() && renamed == 0; ++pos) {
    if (undefined[pos] != 0xFF || undefined[pos + 1] != 0xC4) continue;
    const std::size_t end = pos + 2 + (std::size_t{undefined[pos + 2]} << 8) + undefined[pos + 3];
    for (std::size_t t = pos + 4; t < end;) {
      // One segment can hold several tables, each a number byte, 16 counts and one byte per code.
      // The counts must be summed to find where the next table begins.
      std::size_t codes = 0;
      for (std::size_t i = 1; i <= 16; ++i) codes += undefined[t + i];
      // The high half of the number byte is the class, 1 for AC, and the low half is the table.
      // Changing 0 to 3 keeps every length and offset as it was.
      if (undefined[t] == 0x10) {
        undefined[t] = 0x13;
        renamed = t;
      }
      t += 17 + codes;
    }
  }
  ASSERT_NE(renamed, 0u);
  try {
    qvtool::read_picture(undefined, "cut.jpg");
    ADD_FAILURE() << "accepted";
  } catch (const qvtool::Error& e) {
    EXPECT_NE(std::string(e.what()).find("cut.jpg: corrupt JPEG (a scan decoded with a Huffman"),
              std::string::npos)
        << e.what();
  }
  // A progressive 16 x 8 grey ramp, white to black: its first DC scan names AC table 0, which
  // comes only before the AC scans that use it.
  const Bytes progressive = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02,
      0x02, 0x03, 0x02, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04,
      0x04, 0x08, 0x06, 0x06, 0x05, 0x06, 0x09, 0x08, 0x0A, 0x0A, 0x09, 0x08, 0x09, 0x09, 0x0A,
      0x0C, 0x0F, 0x0C, 0x0A, 0x0B, 0x0E, 0x0B, 0x09, 0x09, 0x0D, 0x11, 0x0D, 0x0E, 0x0F, 0x10,
      0x10, 0x11, 0x10, 0x0A, 0x0C, 0x12, 0x13, 0x12, 0x10, 0x13, 0x0F, 0x10, 0x10, 0x10, 0xFF,
      0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00,
      0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
      0x8F, 0xFF, 0xC4, 0x00, 0x15, 0x10, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01,
      0x00, 0x01, 0x05, 0x02, 0xA9, 0xAA, 0x6F, 0xFF, 0xC4, 0x00, 0x16, 0x10, 0x00, 0x03, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34,
      0xA1, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x06, 0x3F, 0x02, 0x62, 0x8C, 0x53, 0xFF,
      0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F,
      0x21, 0x12, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x10, 0xFF, 0x00, 0xFF,
      0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F,
      0x10, 0x1B, 0xFF, 0xD9};
  const Picture ramp = qvtool::read_picture(progressive, "ramp.jpg");
  // Must hold before front() and back() are used, which need a non-empty vector. The brightness
  // limits are loose because the coding is lossy.
  ASSERT_EQ(ramp.px.size(), 16u * 8u);
  EXPECT_GT(ramp.px.front()[0], 200);
  EXPECT_LT(ramp.px.back()[0], 55);
}

TEST(QvtoolPictures, HugePictureIsRefusedFromItsHeader) {
  // 30000 x 30000 would need 3.6 GB as RGBA; the files hold nothing past the header.
  auto huge = [](int type, std::uint32_t side = 30000) {
    // The header chunk is well formed and has a correct CRC, so the size is the only thing in it
    // to object to.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, side);
    be32(ihdr, side);
    for (int v : {8, type, 0, 0, 0}) ihdr.push_back(static_cast<std::uint8_t>(v));
    chunk(png, "IHDR", ihdr);
    if (type == 3) chunk(png, "PLTE", {1, 2, 3});
    chunk(png, "IEND", {});
    return png;
  };
  // Takes a plain function pointer so that one check serves both readers; the unary plus on the
  // lambdas below turns them into such pointers. The size is looked for in the message as well,
  // which shows that it was not cut or wrapped.
  auto refused = [](void (*read)(const Bytes&), const Bytes& png,
                    const char* size = "30000 x 30000") {
    try {
      read(png);
      ADD_FAILURE() << "accepted";
    } catch (const qvtool::Error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(size) + " pixels, more than qvtool handles"),
                std::string::npos)
          << e.what();
    }
  };
  auto picture = +[](const Bytes& b) { qvtool::read_picture(b, "huge.png"); };
  refused(picture, huge(6));
  refused(picture, huge(3));
  // The pixel count is about 1.36e19, above the signed 64-bit limit of 9.2e18 but still within the
  // unsigned one.
  refused(picture, huge(6, 0xDBDBDBDB), "3688618971 x 3688618971");  // the product needs 64 bits
  refused(
      +[](const Bytes& b) { qvtool::read_palette_image(b, "huge.png"); }, huge(3));
}

// Up to 256 entries the green values 255 - i all differ, so no two entries are equal and a colour
// identifies its index. Red and blue wrap at 256.
std::vector<Rgb> some_palette(std::size_t n) {
  std::vector<Rgb> pal;
  for (std::size_t i = 0; i < n; ++i)
    pal.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * i)});
  return pal;
}

TEST(QvtoolPalettes, EveryFormWritesAndReadsBack) {
  for (std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{256}}) {
    const std::vector<Rgb> pal = some_palette(n);
    for (const char* name : {"game.bmp", "game.as", "game.pal", "game.gpl"}) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(n));
      std::vector<Rgb> want = pal;
      if (std::string(name) == "game.bmp") want.resize(256, Rgb{0, 0, 0});  // always 256
      EXPECT_EQ(qvtool::read_palette_file(qvtool::write_palette_file(name, pal), name), want);
    }
  }
  // The BMP is the 16 x 16 picture of its entries, entry i at pixel i.
  const qvtool::PaletteImage img =
      qvtool::read_palette_image(qvtool::write_palette_file("p.bmp", some_palette(256)), "p");
  EXPECT_EQ(img.pixels.width, 16);
  // Holds only because the entries are distinct: with repeated colours, several indices could
  // stand for the same pixel.
  EXPECT_EQ(img.pixels.index[37], 37);
  // The include sets every entry and updates the screen with the last.
  const Bytes as = qvtool::write_palette_file("1st game.as", some_palette(3));
  const std::string text(as.begin(), as.end());
  EXPECT_NE(text.find("#deffunc pal_1st_game_set\n"), std::string::npos) << text;
  // Entry 2 is the last of three: 2 * 37 is 74, 255 - 2 is 253 and 2 * 2 is 4.
  EXPECT_NE(text.find("\tpalette 2, 74, 253, 4, 1\n"), std::string::npos) << text;
  EXPECT_THROW(qvtool::write_palette_file("game.png", some_palette(3)), qvtool::Error);
}

TEST(QvtoolPalettes, MalformedPalettesAreRefused) {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  std::string jasc257 = "JASC-PAL\n0100\n257\n", gimp257 = "GIMP Palette\n";
  for (int i = 0; i < 257; ++i) {
    jasc257 += "1 2 3\n";
    gimp257 += "1 2 3\n";
  }
  const struct {
    Bytes file;
    const char* words;
  } cases[] = {
      {text(jasc257), "more than 256"},
      {text(gimp257), "more than 256"},
      {text("JASC-PAL\n0100\n2\n1 2 3\n"), "line 5"},
      {text("JASC-PAL\n0100\n1\n1 2 300\n"), "line 4"},
      {text("JASC-PAL\nxx\n"), "no version"},
      {text("GIMP Palette\n1 2 x\n"), "line 2"},
      {text("GIMP Palette\n#\n"), "no entries"},
      {text("#deffunc x\n\tpalette 256, 1, 2, 3\n"), "more than 256"},
      {text("#deffunc x\n\tpalette 1, 2\n"), "line 2"},
      {text("hello"), "not a palette"},
  };
  for (const auto& c : cases) {
    try {
      qvtool::read_palette_file(c.file, "p");
      ADD_FAILURE() << "accepted: " << c.words;
    } catch (const qvtool::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

// The alpha limit of 128 equals the one given to map_picture below, so the pixels counted are the
// same ones that later need a colour.
qvtool::ColourCounts counts_of(const Picture& p) {
  qvtool::ColourCounts c;
  c.add(p, 128);
  return c;
}

TEST(QvtoolPalettes, KeyAndKeptEntriesNeverGoToTheArtsColours) {
  const std::vector<Rgb> base = some_palette(16);
  Picture art = noise_picture(40, 30, 5, true);
  art.px[0] = {base[3][0], base[3][1], base[3][2], 255};  // a kept colour in the art
  for (const int key : {0, 9, 200}) {
    SCOPED_TRACE("key " + std::to_string(key));
    qvtool::PaletteRequest req;
    req.colours = 40;
    req.key = key;
    req.base = base;
    req.keep.assign(256, false);
    // Keeps eight entries for each key. When the key falls among the first eight, as 0 does, entry
    // 15 is kept in its place, so the key itself is never marked as kept.
    for (int i = 0; i < 8; ++i) req.keep[static_cast<std::size_t>(i == key ? 15 : i)] = true;
    const qvtool::PaletteResult r = qvtool::make_palette(counts_of(art), req);
    EXPECT_FALSE(r.exact);
    // Of the 40 colours, eight are kept and one is set aside for the key, which leaves 31 to
    // choose. Key 200 lies beyond the 40 entries and still costs one.
    EXPECT_EQ(r.chosen, 40 - 9);
    for (std::size_t i = 0; i < 16; ++i) {
      if (req.keep[i]) {
        EXPECT_EQ(r.palette[i], base[i]) << i;
      }
    }
    const qvtool::IndexImage m = qvtool::map_picture(art, r.palette, {std::uint8_t(key), 128, {}});
    for (std::size_t i = 0; i < art.px.size(); ++i) {
      // Comparing the two conditions checks both directions: a transparent pixel must get the key,
      // and an opaque one must not.
      EXPECT_EQ(m.index[i] == key, art.px[i][3] < 128) << i;
    }
    EXPECT_EQ(r.palette[m.index[0]], base[3]);  // the kept colour maps exactly
  }
  // Colours that fit the free entries keep their values; the key stays out of their way.
  Picture few = noise_picture(10, 10, 2, true);
  // Leaves at most 12 colours, differing only in red; the others are fixed at 7 below. With one
  // entry for the key, 13 is just enough for all of them.
  for (std::size_t i = 0; i < few.px.size(); ++i) few.px[i][0] = static_cast<std::uint8_t>(i % 12);
  for (Rgba& c : few.px) c[1] = c[2] = 7;
  qvtool::PaletteRequest req;
  req.colours = 13;
  const qvtool::PaletteResult r = qvtool::make_palette(counts_of(few), req);
  EXPECT_TRUE(r.exact);
  const qvtool::IndexImage m = qvtool::map_picture(few, r.palette, {});
  for (std::size_t i = 0; i < few.px.size(); ++i) {
    if (few.px[i][3] < 128) continue;
    EXPECT_NE(m.index[i], 0);
    EXPECT_EQ(r.palette[m.index[i]], (Rgb{few.px[i][0], 7, 7}));
  }
  req.colours = 12;  // one short: reduced, no longer exact
  EXPECT_FALSE(qvtool::make_palette(counts_of(few), req).exact);
}

TEST(QvtoolMapping, DitheringNeverWritesIntoOrCarriesAcrossTransparentPixels) {
  // Entry 0 is the key, so grey can become only black (1) or white (2).
  const std::vector<Rgb> bw = {{255, 0, 255}, {0, 0, 0}, {255, 255, 255}};
  Picture p;
  p.width = 21;
  p.height = 12;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // The clear column at x = 10 runs the full height. Floyd-Steinberg passes error at most one
      // column sideways, so a gap one pixel wide is enough to part the two sides.
      const std::uint8_t a = x == 10 || (x + y) % 7 == 0 ? 0 : 255;  // a clear column and dots
      p.px.push_back({128, 128, 128, a});
    }
  }
  const qvtool::MapOptions fs{0, 128, qvtool::Dither::kFloydSteinberg};
  const qvtool::IndexImage m = qvtool::map_picture(p, bw, fs);
  int white = 0, opaque = 0;
  for (std::size_t i = 0; i < p.px.size(); ++i) {
    EXPECT_EQ(m.index[i] == 0, p.px[i][3] == 0) << i;
    if (p.px[i][3] != 0) {
      ++opaque;
      white += m.index[i] == 2;
    }
  }
  EXPECT_GT(white, opaque / 4);  // mid grey dithers to a mix, not to one colour
  EXPECT_LT(white, opaque * 3 / 4);
  // Other colours left of the clear column change nothing to its right.
  Picture q = p;
  for (int y = 0; y < q.height; ++y) {
    // Only red changes and alpha stays, so the holes are the same in both pictures. A difference
    // to the right of the column could then come only from error carried across it.
    for (int x = 0; x < 10; ++x) q.px[static_cast<std::size_t>(y * 21 + x)][0] = 250;
  }
  const qvtool::IndexImage n = qvtool::map_picture(q, bw, fs);
  for (int y = 0; y < q.height; ++y) {
    for (int x = 11; x < 21; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 21 + x);
      EXPECT_EQ(n.index[i], m.index[i]) << x << "," << y;
    }
  }
}

// ---- the built tool

class QvtoolPaletteCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    // `art` holds exactly two pictures; with grey.png beside it, the palette command below must
    // report 3.
    std::filesystem::create_directory("art");
    put("art/a.png", rgba_png(noise_picture(30, 20, 1, true)));
    put("art/b.png", rgba_png(noise_picture(12, 9, 2, false)));
    put("grey.png", png_of(2, 1, 0, 16, {0x12F0, 0xFFFF}));
    put("base.pal", qvtool::write_palette_file("base.pal", some_palette(16)));
    // A valid PNG signature followed by three stray bytes: the file looks like a PNG but has no
    // complete chunk.
    put("junk.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
  }
  void TearDown() override {
    // remove_all accepts a path that does not exist, so tests that never create `out` need no
    // special case.
    std::filesystem::remove_all("art");
    std::filesystem::remove_all("out");
  }
  void put(const std::string& path, const Bytes& b) { qvtool::write_file_atomic(path, b, {}); }
  vsk::test::TempDir dir;
};

TEST_F(QvtoolPaletteCli, PaletteThenEncodeManyThenDecode) {
  ToolRun r = qvtool_run("palette game.bmp art grey.png --base base.pal --keep 0-3 --key 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("of 3 pictures"), std::string::npos) << r.out;
  const std::vector<Rgb> pal = qvtool::read_palette_file(qvtool::read_file("game.bmp"), "g");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pal[i], some_palette(16)[i]);
  r = qvtool_run("encode --palette game.bmp --key 4 --runs skip -o out art/a.png art/b.png");
  ASSERT_EQ(r.status, 0) << r.err;
  // Decoded over key 4 with that palette, the sprite is the mapping of its picture.
  const Picture a = qvtool::read_picture(qvtool::read_file("art/a.png"), "a");
  // The expected indices come from calling the mapping directly with the palette the tool wrote.
  // Decoding over 4 leaves 4 in the skipped pixels, which is also what the mapping gives
  // transparent ones, so the two can be compared whole.
  const qvtool::IndexImage want = qvtool::map_picture(a, pal, {4, 128, {}});
  EXPECT_EQ(qvtool::decode_qv(qvtool::read_file("out/a.qv"), 4, "a").index, want.index);
  EXPECT_TRUE(std::filesystem::exists("out/b.qv"));
  // The other palette forms serve --palette alike.
  for (const char* form : {"game.as", "game.pal", "game.gpl"}) {
    // Each form is built from the same pictures and options as game.bmp, so encoding with it must
    // give the very bytes of out/a.qv.
    ASSERT_EQ(qvtool_run(std::string("palette ") + form + " art grey.png --base base.pal " +
                         "--keep 0-3 --key 4")
                  .status,
              0);
    ASSERT_EQ(qvtool_run(std::string("encode art/a.png a.qv --runs skip --key 4 --palette ") + form)
                  .status,
              0);
    EXPECT_EQ(qvtool::read_file("a.qv"), qvtool::read_file("out/a.qv")) << form;
  }
  EXPECT_EQ(qvtool_run("palette --help").status, 0);
  r = qvtool_run("info art/a.png grey.png");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("art/a.png: RGBA PNG, 8 bits per channel, 30 x 20 pixels"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("grey.png: greyscale PNG, 16 bits per channel, 2 x 1 pixels, 2 colours, "
                       "no transparency"),
            std::string::npos)
      << r.out;
}

TEST_F(QvtoolPaletteCli, BadInputGivesOneMessageAndNoOutput) {
  std::string big = "GIMP Palette\n";
  for (int i = 0; i < 300; ++i) big += "1 2 3\n";
  put("big.gpl", Bytes(big.begin(), big.end()));
  // Listed after big.gpl is written, so the list includes every input and a refused command can be
  // held to leaving it unchanged.
  const std::vector<std::string> before = files_here();
  // Several cases sit right at a limit. Entries 0-16 are 17, one more than base.pal has. With 4
  // colours, keeping 1-3 and reserving key 0 leaves none to choose. Naming the same picture twice
  // with -o gives two outputs the same path.
  const struct {
    const char* args;
    const char* words;
  } cases[] = {
      {"palette p.bmp junk.png", "junk.png: cannot read the picture"},
      {"palette p.bmp missing.png", "cannot open missing.png"},
      {"palette p.bmp art --base big.gpl --keep 0-3", "big.gpl: more than 256"},
      {"palette p.bmp art --base base.pal --keep 0-16", "goes past the 16 entries of base.pal"},
      {"palette p.bmp art --base base.pal --keep 0-x", "--keep 0-x"},
      {"palette p.bmp art --base base.pal --keep 0-15", "--key 0 is inside the kept entries"},
      {"palette p.bmp art --keep 0-3", "--base"},
      {"palette p.bmp art --colours 1", "--colours"},
      {"palette p.bmp art --colours 257", "--colours"},
      {"palette p.bmp art --colours 4 --base base.pal --keep 1-3", "no entry to choose"},
      {"palette p.png art", "p.png: a palette is written as"},
      {"encode art/a.png o.qv", "not a palette image"},
      {"encode art/a.png o.qv --palette big.gpl", "big.gpl: more than 256"},
      {"encode art/a.png o.qv --palette junk.png", "junk.png"},
      {"encode junk.png o.qv --palette base.pal", "junk.png: cannot read the picture"},
      {"encode art/a.png o.qv --dither fs", "--palette"},
      {"encode art/a.png o.qv --palette base.pal --dither blue", "blue"},
      {"encode art/a.png --palette base.pal", "IN and OUT"},
      {"encode -o out art/a.png art/a.png --palette base.pal", "would both be written"},
  };
  for (const auto& c : cases) vsk::test::expect_refused(c.args, c.words, before);
}

}  // namespace
