// The content tool: what it writes loads through the plugin's own decoder and loaders, and
// the tool itself refuses bad input with one message and no output file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "encode.h"
#include "files.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "formats/qv.h"
#include "image_io.h"
#include "inspect.h"
#include "platform/native/controls.h"
#include "platform/native/dsound_controls.h"
#include "sound/exports.h"
#include "sound/sound.h"
#include "sound/wave.h"
#include "stb_image_write.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/sound_fixtures.h"
#include "support/tempdir.h"
#include "support/tool_run.h"
#include "writers.h"

namespace {

using qvtool::Bytes;
using qvtool::Encoded;
using qvtool::IndexImage;
using qvtool::Order;
using qvtool::Runs;
using qvtool::Variant;
using vsk::test::A;
using vsk::test::files_here;
using vsk::test::I;
using vsk::test::qvtool_run;
using vsk::test::read_text;
using vsk::test::TestScreen;
using vsk::test::ToolRun;

// Differs from the key 0, so a pixel left transparent reads back as 0xEE and a pixel drawn in the
// key colour reads back as 0.
constexpr std::uint8_t kScreenBg = 0xEE;
// Tests index this table: entry 0 is rows with fill runs, and the container test picks entry i %
// 4, so reordering it changes what those tests cover.
const Variant kVariants[] = {{Order::kRows, Runs::kFill},
                             {Order::kColumns, Runs::kFill},
                             {Order::kRows, Runs::kSkip},
                             {Order::kColumns, Runs::kSkip}};

// Calls `f` row by row with x moving fastest and keeps the low 8 bits of each result. The call
// order matters to `noise`, whose function ignores the coordinates and draws the next random
// number.
IndexImage image(int w, int h, const std::function<int(int, int)>& f) {
  IndexImage img{w, h, Bytes(static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      img.index[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(f(x, y));
  }
  return img;
}

// `colours` must be above zero, as it is the divisor; the values run from 0 to `colours` - 1. The
// standard fixes the output of mt19937, so the same seed gives the same picture on every run.
IndexImage noise(int w, int h, unsigned seed, int colours) {
  std::mt19937 rng(seed);
  return image(w, h, [&](int, int) { return static_cast<int>(rng() % colours); });
}

// The name shows up in the failure trace and is also passed to the tool's decoder as the name of
// its input.
struct Case {
  const char* name;
  IndexImage img;
};

// Key colour 0 throughout: skip variants leave those pixels transparent.
std::vector<Case> image_table() {
  // Other tests pick entries by position: 2 is the noise, 4 the row stripes, 5 the column stripes
  // and 13 the keyed sprite. Append new pictures at the end, or those tests silently get another
  // image. The last entry holds runs of 7 and 8 pixels because a fill record costs 7 bytes, which
  // puts the break-even point between them.
  return {
      {"solid", image(16, 9, [](int, int) { return 5; })},
      {"solid key", image(6, 5, [](int, int) { return 0; })},
      {"noise", noise(17, 11, 1, 256)},
      {"few-colour noise", noise(23, 7, 2, 3)},
      {"row stripes", image(20, 6, [](int, int y) { return y * 3 + 1; })},
      {"column stripes", image(9, 14, [](int x, int) { return x % 2 ? 200 : 0; })},
      {"one pixel", image(1, 1, [](int, int) { return 42; })},
      {"one key pixel", image(1, 1, [](int, int) { return 0; })},
      {"odd width", image(7, 3, [](int x, int y) { return (x * y) % 4; })},
      {"width 5", image(5, 8, [](int x, int y) { return x < 3 ? 9 : y; })},
      {"width 6", image(6, 2, [](int x, int) { return x / 2; })},
      {"one row", image(41, 1, [](int x, int) { return x < 8    ? 1
                                                       : x < 15 ? 2
                                                       : x < 33 ? 0
                                                                : 3; })},
      {"one column", image(1, 30, [](int, int y) { return y < 20 ? 7 : 0; })},
      {"keyed sprite", image(12, 10,
                             [](int x, int y) {
                               // A disc around (6, 5) in colours 1 to 3: (9, 5) gives 9 and is
                               // inside, (9, 7) gives 9 + 4 = 13 and is key. The key border makes
                               // long transparent runs that continue from one row into the next.
                               return (x - 6) * (x - 6) + (y - 5) * (y - 5) < 12 ? 1 + x % 3 : 0;
                             })},
      {"runs of 7 and 8", image(15, 2, [](int x, int y) { return x < 7 + y ? 4 : 6; })},
  };
}

// What `qv_decode` draws on a screen of the image's size filled with `bg`, top row first.
Bytes draw(const Bytes& block, int w, int h, std::uint8_t bg) {
  // The screen has exactly the image's size, so the pixels read back can be compared with
  // `IndexImage::index` byte for byte. Pixels the decoder does not touch keep `bg`.
  TestScreen s(w, h);
  s.fill(bg);
  vsk::qv_decode(s.record(), block.data(), static_cast<std::int64_t>(block.size()));
  Bytes out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(s.px(x, y));
  }
  return out;
}

// The image as a screen showing through its key pixels would look.
Bytes expected_on(const IndexImage& img, Variant v, std::uint8_t key, std::uint8_t bg) {
  Bytes out = img.index;
  // Fill variants draw key-coloured pixels like any others, so their expected picture is the image
  // itself. With `bg` equal to `key` the replacement changes nothing.
  if (v.runs == Runs::kSkip) std::replace(out.begin(), out.end(), key, bg);
  return out;
}

// Run record positions along the chain; every one must lie in the block and fit 24 bits.
std::vector<std::int64_t> chain(const Bytes& b) {
  std::vector<std::int64_t> at;
  // The third magic character tells the run kind: '0' for fill, '1' for skip.
  const bool fill = b[2] == '0';
  // The header is 19 bytes: magic, total size, width and height at 4 bytes each, then the 3-byte
  // position of the first run record.
  std::int64_t p = qvtool::get_le(&b[16], 3);
  // A position inside the header or past the block ends the chain, so an image without records
  // gives an empty list.
  while (p >= 19 && p < static_cast<std::int64_t>(b.size())) {
    at.push_back(p);
    // A fill record has 4 bytes, count and colour, before the position of the next record, 7 in
    // all. A skip record needs no colour, so its link already follows after 3.
    p = qvtool::get_le(&b[p + (fill ? 4 : 3)], 3);
  }
  return at;
}

TEST(QvtoolEncode, EveryVariantDecodesBackThroughThePluginDecoder) {
  for (const Case& c : image_table()) {
    for (Variant v : kVariants) {
      SCOPED_TRACE(std::string(c.name) + ", " + qvtool::describe(v));
      const Encoded e = qvtool::encode_qv(c.img, v, 0);
      EXPECT_EQ(std::string(e.block.begin(), e.block.begin() + 4), qvtool::magic_of(v));
      // The size field counts the whole block, its 19 header bytes included.
      EXPECT_EQ(qvtool::get_le(&e.block[4], 4), e.block.size());
      // Walking the links must reach as many records as the encoder reports; a broken link would
      // end the walk early and show up here.
      EXPECT_EQ(static_cast<std::int64_t>(chain(e.block).size()), e.records);
      // On a background of the key everything comes back; on another, key pixels of skip
      // variants stay transparent and every other pixel is drawn.
      EXPECT_EQ(draw(e.block, c.img.width, c.img.height, 0), c.img.index);
      EXPECT_EQ(draw(e.block, c.img.width, c.img.height, kScreenBg),
                expected_on(c.img, v, 0, kScreenBg));
      // The tool's own decoder has no background to show through, so it gives skipped pixels the
      // key passed to it and the full image returns for all four variants.
      EXPECT_EQ(qvtool::decode_qv(e.block, 0, c.name).index, c.img.index);
    }
  }
}

TEST(QvtoolEncode, KeyOtherThanZero) {
  // Colour 0 also occurs here, at x = 0 in rows 1 and 2, as an ordinary pixel. An encoder that
  // took 0 for the key whatever it was told would leave those two showing the background.
  const IndexImage img = image(9, 4, [](int x, int y) { return (x + y) % 3 == 0 ? 77 : x; });
  const Encoded e = qvtool::encode_qv(img, {Order::kRows, Runs::kSkip}, 77);
  EXPECT_EQ(draw(e.block, 9, 4, kScreenBg), expected_on(img, e.variant, 77, kScreenBg));
  EXPECT_EQ(qvtool::decode_qv(e.block, 77, "k").index, img.index);
}

// A header claiming more pixels than a canvas may hold (here 2^28 + 2^14) is refused before
// anything is allocated.
TEST(QvtoolEncode, DecodeRefusesAClaimOfTooManyPixels) {
  // Starts from a valid 2 x 2 block whose size field stays right, so the dimensions are the only
  // thing left to refuse.
  Bytes b = qvtool::encode_qv(image(2, 2, [](int x, int) { return x; }), kVariants[0], 0).block;
  for (int i = 0; i < 4; ++i) {  // width and height
    // Little-endian: 16385 is 0x4001, stored as 01 40 00 00.
    b[8 + i] = static_cast<std::uint8_t>(16385 >> 8 * i);
    b[12 + i] = static_cast<std::uint8_t>(16384 >> 8 * i);
  }
  EXPECT_THROW(qvtool::decode_qv(b, 0, "big"), qvtool::Error);
}

TEST(QvtoolEncode, AutoIsNeverLargerThanAFixedVariant) {
  for (const Case& c : image_table()) {
    SCOPED_TRACE(c.name);
    // A `nullopt` leaves that choice to the encoder. `any` may pick among all four variants,
    // `fillAny` only between the two orders.
    const Encoded any = qvtool::encode_best(c.img, std::nullopt, std::nullopt, 0);
    const Encoded fillAny = qvtool::encode_best(c.img, std::nullopt, Runs::kFill, 0);
    for (Variant v : kVariants) {
      const std::size_t fixed = qvtool::encode_qv(c.img, v, 0).block.size();
      EXPECT_LE(any.block.size(), fixed);
      if (v.runs == Runs::kFill) {
        // Compared with fill variants alone, since a skip variant may be smaller and `fillAny` was
        // not allowed to choose it.
        EXPECT_LE(fillAny.block.size(), fixed);
      }
    }
    EXPECT_EQ(fillAny.variant.runs, Runs::kFill);
    // `any` may have come out as a skip variant, so it is drawn on the key colour, where
    // transparent pixels look right too.
    EXPECT_EQ(draw(any.block, c.img.width, c.img.height, 0), c.img.index);
  }
  // Columns win for column stripes, rows for row stripes.
  const auto& t = image_table();
  // By rows the 20 x 6 stripes are six runs of 20, 6 * 7 = 42 stream bytes; by columns no two
  // neighbours match and all 120 pixels stay literal.
  EXPECT_EQ(qvtool::encode_best(t[4].img, std::nullopt, Runs::kFill, 0).variant.order,
            Order::kRows);
  // By columns the 9 x 14 stripes are nine runs of 14, 63 stream bytes. By rows the longest run is
  // 2, where column 8 meets column 0 of the next row, so 126 literals remain.
  EXPECT_EQ(qvtool::encode_best(t[5].img, std::nullopt, Runs::kFill, 0).variant.order,
            Order::kColumns);
}

// Stream bytes of a fill-run coding of `s` that makes every maximal run of at least
// `threshold` pixels a record (split at the 24-bit count) and leaves shorter ones literal.
std::int64_t greedy_fill_bytes(const Bytes& s, std::size_t threshold) {
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t j = i;
    while (j < s.size() && s[j] == s[i]) ++j;
    const std::size_t len = j - i;
    // The division rounds up, so a run one pixel over the maximum count costs two records, 14
    // bytes. With threshold 8, eight equal pixels and one other cost 7 + 1 = 8 bytes.
    bytes +=
        len >= threshold
            ? 7 * static_cast<std::int64_t>((len + qvtool::kMaxRunCount - 1) / qvtool::kMaxRunCount)
            : static_cast<std::int64_t>(len);
    i = j;
  }
  return bytes;
}

// The true minimum by trying every way to cut the sequence into literals and fill runs.
std::int64_t exhaustive_fill_bytes(const Bytes& s, std::size_t from = 0) {
  // Nothing left to code costs nothing; this ends the recursion. The work grows exponentially with
  // the length, so keep the inputs short: the test below passes at most 16 pixels.
  if (from == s.size()) return 0;
  // The first choice is to store this pixel as a literal byte and solve the rest.
  std::int64_t best = 1 + exhaustive_fill_bytes(s, from + 1);
  // The other choices are a record over the first 1, 2, 3 and more pixels of the same colour. The
  // bound on `j` is tested before `s[j - 1]` is read, and the loop stops at the first different
  // pixel, since a record holds one colour.
  for (std::size_t j = from + 1; j <= s.size() && s[j - 1] == s[from]; ++j) {
    best = std::min(best, 7 + exhaustive_fill_bytes(s, j));
  }
  return best;
}

TEST(QvtoolEncode, OptimalChoiceBeatsGreedyAndMatchesExhaustiveSearch) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    // Few colours and a bias to repeat: runs of every length around the break-even point.
    std::mt19937 rng(seed);
    // Widths run from 8 to 16 as the seed changes, long enough for a run to pay and short enough
    // for the exhaustive search.
    IndexImage img{static_cast<std::int32_t>(8 + seed % 9), 1, {}};
    int v = 0;
    for (int x = 0; x < img.width; ++x) {
      // The colour is redrawn about once in five pixels and may come out the same again, which
      // stretches the runs.
      if (rng() % 5 == 0) v = static_cast<int>(rng() % 3);
      img.index.push_back(static_cast<std::uint8_t>(v));
    }
    SCOPED_TRACE(seed);
    // Takes off the 19 header bytes, because both reference functions count stream bytes only.
    const std::int64_t stream =
        static_cast<std::int64_t>(
            qvtool::encode_qv(img, {Order::kRows, Runs::kFill}, 0).block.size()) -
        19;
    EXPECT_EQ(stream, exhaustive_fill_bytes(img.index));
    // The range brackets the break-even point: at 1 every single pixel becomes a 7-byte record, at
    // 10 even runs of 8 and 9 stay literal.
    for (std::size_t threshold = 1; threshold <= 10; ++threshold) {
      EXPECT_LE(stream, greedy_fill_bytes(img.index, threshold)) << "threshold " << threshold;
    }
  }
  // Short runs stay literal: seven pixels cost seven bytes either way, eight save one.
  EXPECT_EQ(qvtool::encode_qv(image(7, 1, [](int, int) { return 3; }), {}, 0).records, 0);
  // 26 is the 19-byte header plus one 7-byte record; eight literals would make it 27.
  EXPECT_EQ(qvtool::encode_qv(image(8, 1, [](int, int) { return 3; }), {}, 0).block.size(), 26u);
}

TEST(QvtoolEncode, RefusesImagesWithoutPixels) {
  // One image has no width and the other no height, since either alone leaves nothing to encode.
  for (IndexImage img : {IndexImage{0, 5, {}}, IndexImage{5, 0, {}}}) {
    for (Variant v : kVariants) EXPECT_THROW(qvtool::encode_qv(img, v, 0), qvtool::Error);
  }
}

// Past 16 MiB of stream no run record can be placed: fill runs fall back to literals there;
// skip runs cannot (a key pixel must be transparent), so the image is refused.
TEST(QvtoolEncode, RunPositionsStayWithin24Bits) {
  // 2^24 + 8192 pixels. The last row begins after 4096 * 4097 = 16,781,312 pixels, already past
  // 16,777,215, the largest number 24 bits can hold.
  const int w = 4096, h = 4098;
  // No two neighbours equal and no 253 but in the last row.
  IndexImage img = image(w, h, [&](int x, int y) {
    // Values mod 251 change from each pixel to the next and stay at or below 250. The last row is
    // thus the only run worth a record, and it lies where no record can be placed.
    return y == h - 1 ? 253 : static_cast<int>((static_cast<std::int64_t>(y) * w + x) % 251);
  });
  const Encoded e = qvtool::encode_qv(img, {Order::kRows, Runs::kFill}, 253);
  // An assertion, because the rest of the test means nothing if the stream does not pass the
  // 24-bit limit.
  ASSERT_GT(e.block.size(), std::size_t{1} << 24);
  const std::vector<std::int64_t> at = chain(e.block);
  EXPECT_EQ(static_cast<std::int64_t>(at.size()), e.records);
  for (std::int64_t p : at) EXPECT_LE(p, qvtool::kMaxRunPosition);
  // Nothing at all could be coded as a run: the stream is the pixels one for one.
  EXPECT_EQ(e.block.size(), 19 + img.index.size());
  EXPECT_EQ(draw(e.block, w, h, 0), img.index);

  try {
    qvtool::encode_qv(img, {Order::kRows, Runs::kSkip}, 253);
    // Reached only when the encoder did not throw, which makes an accepted image a failure.
    ADD_FAILURE() << "a key pixel past the 24-bit positions was accepted";
  } catch (const qvtool::Error& err) {
    // The message must name the limit, so a refusal for some other reason does not pass.
    EXPECT_NE(std::string(err.what()).find("24-bit"), std::string::npos) << err.what();
  }
  // Key pixels early enough are fine.
  std::fill(img.index.end() - w, img.index.end(), std::uint8_t{252});
  std::fill(img.index.begin(), img.index.begin() + 1000, std::uint8_t{253});
  const Encoded early = qvtool::encode_qv(img, {Order::kRows, Runs::kSkip}, 253);
  // The 1000 key pixels at the start form one run: pixel 1000 is 1000 % 251 = 247, which ends it.
  // The last row's 252s are no record, as skip runs stand for key pixels alone.
  EXPECT_EQ(early.records, 1);
}

TEST(QvtoolEncode, RunsLongerThanA24BitCountAreSplit) {
  const int w = 4097, h = 4097;  // 2^24 + 8193 pixels
  const IndexImage img = image(w, h, [](int, int) { return 3; });
  const Encoded e = qvtool::encode_qv(img, {Order::kColumns, Runs::kFill}, 0);
  // A 24-bit count reaches 16,777,215, so a second record covers the other 8,194 of the 16,785,409
  // pixels. Two 7-byte records then make up the whole stream.
  EXPECT_EQ(e.records, 2);
  EXPECT_EQ(e.block.size(), 19u + 14u);
  EXPECT_EQ(draw(e.block, w, h, 0), img.index);
}

TEST(QvtoolImages, PngAndBmpRoundTripIndexesAndPalette) {
  // Indexes may reach 255 while the palette below has 40 colours. The width of 13 also makes BMP
  // pad its rows, to 16 bytes.
  const IndexImage img = noise(13, 5, 7, 256);
  std::vector<qvtool::Rgb> palette;
  for (int i = 0; i < 40; ++i)
    palette.push_back({std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(255 - i)});
  // Indexes past the stored palette and duplicate colours keep their numbers.
  palette[3] = palette[4];
  // Both writers have the same signature, so one loop holds the two formats to the same promises.
  for (auto* writer : {&qvtool::write_png, &qvtool::write_bmp}) {
    const qvtool::PaletteImage back = qvtool::read_palette_image(writer(img, palette), "x");
    EXPECT_EQ(back.pixels.width, 13);
    EXPECT_EQ(back.pixels.height, 5);
    EXPECT_EQ(back.pixels.index, img.index);
    ASSERT_EQ(back.palette.size(), 256u);
    // Entry 3 was overwritten with the colour of entry 4. A reader that looked indexes up by
    // colour would merge the two and fail the index comparison above.
    EXPECT_EQ(back.palette[3], palette[4]);
    EXPECT_EQ(back.palette[39], palette[39]);
    // Entries beyond the 40 given come back as greys, entry i being (i, i, i).
    EXPECT_EQ(back.palette[200], (qvtool::Rgb{200, 200, 200}));
  }
}

// A 4-bit BMP whose table holds 2 colours, both the same, but whose pixels use index 9.
TEST(QvtoolImages, BmpWithAShortPaletteKeepsEveryIndex) {
  Bytes b = {'B', 'M'};
  // Three 4-bit pixels take 2 bytes, and BMP pads each row to a multiple of 4.
  const int w = 3, h = 2, stride = 4;
  // The file header: a total of 14 + 40 + 8 + 8 = 70 bytes, a reserved zero, then the pixel data
  // offset, 62.
  qvtool::put_le(b, 14 + 40 + 8 + stride * h, 4);
  qvtool::put_le(b, 0, 4);
  qvtool::put_le(b, 14 + 40 + 8, 4);
  // The info header starts with its own size, 40, then width and height. The positive height means
  // the rows are stored bottom up.
  for (std::uint64_t v : {40, w, h}) qvtool::put_le(b, v, 4);
  // One plane, then 4 bits per pixel.
  qvtool::put_le(b, 1, 2);
  qvtool::put_le(b, 4, 2);
  // Compression, data size, two resolutions, colours used and important colours. The fifth is 2,
  // which makes the table shorter than the 16 entries 4 bits could address.
  for (int i = 0; i < 6; ++i) qvtool::put_le(b, i == 4 ? 2 : 0, 4);
  // Stored little-endian as 30 20 10 00, the blue, green, red order of BMP, so it must read back
  // as red 0x10, green 0x20, blue 0x30.
  for (int i = 0; i < 2; ++i) qvtool::put_le(b, 0x00102030, 4);
  // Bottom row first: indexes 9 1 0, then the top row 1 9 9.
  for (std::uint8_t v : {0x91, 0x00, 0, 0, 0x19, 0x90, 0, 0}) b.push_back(v);
  const qvtool::PaletteImage img = qvtool::read_palette_image(b, "four.bmp");
  // Top row first, though the file stores it last. Index 9 must survive although the palette has
  // no such entry.
  EXPECT_EQ(img.pixels.index, (Bytes{1, 9, 9, 9, 1, 0}));
  ASSERT_EQ(img.palette.size(), 2u);
  EXPECT_EQ(img.palette[1], (qvtool::Rgb{0x10, 0x20, 0x30}));
}

// The CRC-32 that PNG chunks carry. `from` lets the caller leave out earlier bytes, as the
// checksum covers a chunk's type and data but not its length.
std::uint32_t crc(const Bytes& b, std::size_t from) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= b[i];
    // Subtracting the low bit from zero gives all ones when it is set and zero when not, so the
    // polynomial is applied only for a set bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// PNG and zlib store numbers high byte first, unlike `qvtool::put_le`.
void be32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void png_chunk(Bytes& png, const char* type, const Bytes& data) {
  // The length counts the data alone, without the type or the checksum.
  be32(png, static_cast<std::uint32_t>(data.size()));
  // Marks the type field, where the checksum begins. `crc` has finished before `be32` appends
  // anything, so the checksum never covers itself.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  be32(png, crc(png, start));
}

// A 2-bit palette PNG, 5 pixels wide, with a 3-entry palette, a tRNS chunk and an index (3)
// past the palette; the image data in one stored deflate block.
TEST(QvtoolImages, LowBitDepthPngKeepsEveryIndex) {
  // Each row starts with filter byte 0 (none), then four pixels to a byte, highest bits first:
  // 0x1B is 00 01 10 11, so 0 1 2 3. The fifth pixel takes the top two bits of the next byte.
  const Bytes rows[2] = {{0, 0x1B, 0x00}, {0, 0xE4, 0x40}};  // 0 1 2 3 0 / 3 2 1 0 1
  Bytes raw;
  for (const Bytes& r : rows) raw.insert(raw.end(), r.begin(), r.end());
  // A zlib header, then a final stored block: length 6 in two little-endian bytes, and its
  // complement F9 FF. The high bytes are fixed, so this works for fewer than 256 bytes of row
  // data.
  Bytes z = {0x78, 0x01,
             0x01, static_cast<std::uint8_t>(raw.size()),
             0,    static_cast<std::uint8_t>(~raw.size()),
             0xFF};
  z.insert(z.end(), raw.begin(), raw.end());
  // Adler-32 over the unpacked rows, which zlib expects at the end. The six bytes sum to 319, so
  // `a` ends at 320 and `b`, the running sum of `a`, at 661.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  be32(ihdr, 5);
  be32(ihdr, 2);
  // Bit depth 2, colour type 3 (palette), then the standard compression and filter methods and no
  // interlacing.
  for (std::uint8_t v : {2, 3, 0, 0, 0}) ihdr.push_back(v);
  png_chunk(png, "IHDR", ihdr);
  png_chunk(png, "PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Makes colour 0 fully transparent and colour 1 opaque. The reader must still return the raw
  // indexes, not expanded colours.
  png_chunk(png, "tRNS", {0, 255});
  png_chunk(png, "IDAT", z);
  png_chunk(png, "IEND", {});
  const qvtool::PaletteImage img = qvtool::read_palette_image(png, "two-bit.png");
  EXPECT_EQ(img.pixels.index, (Bytes{0, 1, 2, 3, 0, 3, 2, 1, 0, 1}));
  ASSERT_EQ(img.palette.size(), 3u);
  EXPECT_EQ(img.palette[2], (qvtool::Rgb{7, 8, 9}));
}

TEST(QvtoolImages, RefusesImagesWithoutAPalette) {
  Bytes rgb;
  // stb_image_write hands over its output in pieces, each to be appended to the vector passed as
  // `ctx`.
  auto sink = [](void* ctx, void* data, int size) {
    auto* p = static_cast<std::uint8_t*>(data);
    static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), p, p + size);
  };
  // 2 x 2 pixels of 3 bytes; the 6 passed below is the length of one row.
  const std::uint8_t pixels[12] = {};
  ASSERT_TRUE(stbi_write_png_to_func(sink, &rgb, 2, 2, 3, pixels, 6));
  Bytes png = qvtool::write_png(noise(4, 4, 3, 9), {});
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  Bytes bmp24 = qvtool::write_bmp(noise(4, 4, 3, 9), {});
  // Bytes 28 and 29 of a BMP hold the bits per pixel, so the 8-bit file now claims true colour.
  // Nothing else in it changes.
  bmp24[28] = 24;
  const struct {
    Bytes file;
    const char* words;
  } cases[] = {{rgb, "not a palette image"},
               {bmp24, "not a palette image"},
               {cut, "cut short"},
               {Bytes{'G', 'I', 'F', '8'}, "not a PNG or BMP"},
               {Bytes{}, "not a PNG or BMP"}};
  for (const auto& c : cases) {
    try {
      qvtool::read_palette_image(c.file, "in");
      ADD_FAILURE() << "accepted: " << c.words;
    } catch (const qvtool::Error& e) {
      // Checks the reason as well as the refusal, so a cut PNG must be reported as cut and not as
      // an unknown format.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

class QvtoolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    // `g_dpm` is global and outlives a test; clearing it keeps an archive opened by one test from
    // answering reads in the next.
    vsk::g_dpm = {};
  }
  void put(const std::string& path, const Bytes& b) { qvtool::write_file_atomic(path, b, {}); }
  // Draws through tazu_PCP2Load or tazu_PCP2BLoad, as a script would.
  Bytes load(const char* name, std::int64_t entry, const std::string& archive, int w, int h,
             std::int32_t* status = nullptr) {
    TestScreen s(w, h);
    s.fill(kScreenBg);
    // Copied because the loaders take a writable pointer, which a const string does not give.
    std::string text = archive;
    // A negative `entry` stands for a plain file or archive member loaded by name; zero and up
    // picks that entry of a container.
    const std::int32_t r = entry < 0 ? tazu_PCP2Load(s.arg(), A(name), I(0), A(text.data()))
                                     : tazu_PCP2BLoad(s.arg(), A(name), I(entry), A(text.data()));
    if (status != nullptr) *status = r;
    Bytes out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out.push_back(s.px(x, y));
    }
    return out;
  }
  vsk::test::TempDir dir;
};

TEST_F(QvtoolFiles, ContainerEntriesLoadThroughThePlugin) {
  const std::vector<Case> t = image_table();
  std::vector<Bytes> blocks;
  std::vector<Variant> used;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Cycles through the four variants, so neighbouring entries differ in order or run kind. The
    // choice is kept because the expected picture depends on it.
    used.push_back(kVariants[i % 4]);
    blocks.push_back(qvtool::encode_qv(t[i].img, used.back(), 0).block);
  }
  put("all.qvx", qvtool::make_qvx(blocks));
  for (std::size_t i = 0; i < t.size(); ++i) {
    SCOPED_TRACE(t[i].name);
    // Neither of the results checked below, 0 and -1, so a status left unset would be noticed.
    std::int32_t status = -9;
    EXPECT_EQ(
        load("all.qvx", static_cast<std::int64_t>(i), "", t[i].img.width, t[i].img.height, &status),
        expected_on(t[i].img, used[i], 0, kScreenBg));
    EXPECT_EQ(status, 0);
    std::string text;
    // The function returns the run digit's character code negated: -48 for fill, -49 for skip.
    EXPECT_EQ(tazu_GetQVXFormat(I(0), A("all.qvx"), I(i), A(text.data())),
              used[i].runs == Runs::kFill ? -'0' : -'1');
    // The tool's own reader must also cut out the same bytes that went in.
    EXPECT_EQ(qvtool::qvx_entry(qvtool::read_file("all.qvx"), static_cast<std::int64_t>(i), "c"),
              blocks[i]);
  }
  // The index equal to the count reads the word after the table and draws nothing.
  std::int32_t status = -9;
  EXPECT_EQ(load("all.qvx", static_cast<std::int64_t>(t.size()), "", 4, 4, &status),
            Bytes(16, kScreenBg));
  EXPECT_EQ(status, 0);
  // One index further, 16 for these 15 entries, is refused instead of quietly drawing nothing.
  load("all.qvx", static_cast<std::int64_t>(t.size()) + 1, "", 4, 4, &status);
  EXPECT_EQ(status, -1);
}

TEST_F(QvtoolFiles, ArchiveEntriesReadThroughThePluginReader) {
  const Case sprite = image_table()[13];
  const Bytes qv = qvtool::encode_qv(sprite.img, {Order::kRows, Runs::kSkip}, 0).block;
  const Bytes other = {1, 2, 3, 4, 5, 6, 7};
  const Bytes front(100, 0x5A);
  // 23 characters plus a terminating zero fill the 24-byte name field, so this is the longest name
  // that can be stored.
  const std::string longest(23, 'n');
  // Only 60 of the 100 bytes are given although the archive is to start at 100; the 40 between
  // must be zeros, as checked below.
  put("pack.bin", qvtool::make_dpmx({{"title.qv", qv}, {"data/other.bin", other}, {longest, {9}}},
                                    Bytes(front.begin(), front.begin() + 60), 100));
  const Bytes file = qvtool::read_file("pack.bin");
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 60), Bytes(front.begin(), front.begin() + 60));
  EXPECT_EQ(Bytes(file.begin() + 60, file.begin() + 100), Bytes(40, 0));

  // Requests in any case find the lower-case names, behind the 100 bytes in front.
  EXPECT_EQ(load("Title.QV", -1, "pack.bin,100", sprite.img.width, sprite.img.height),
            expected_on(sprite.img, {Order::kRows, Runs::kSkip}, 0, kScreenBg));
  // Reads are not bounded by the entry's size: they run on into the next entry.
  Bytes got(other.size() + 2, 0);
  // Asks for 9 bytes and gets 8: the entry's own 7 and the single 9 of the next entry, where the
  // archive ends. The reads rely on the archive that `load` above has opened in `g_dpm`.
  EXPECT_EQ(vsk::dpm_read("DATA/Other.bin", got.data(), static_cast<std::int32_t>(got.size()), 0),
            8);
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5, 6, 7, 9, 0}));
  std::uint8_t last = 0;
  EXPECT_EQ(vsk::dpm_read(longest.c_str(), &last, 1, 0), 1);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(vsk::g_dpm.entryCount, 3);

  // info and list tell the same from the file.
  const std::string info = qvtool::info_text("pack.bin", file, std::nullopt);
  EXPECT_NE(info.find("DPMX archive at byte 100"), std::string::npos) << info;
  // 212 is the start at 100, a 16-byte header and three 32-byte records.
  EXPECT_NE(info.find("\"title.qv\": byte 212, " + std::to_string(qv.size()) + " bytes, QV image"),
            std::string::npos)
      << info;
}

TEST_F(QvtoolFiles, Dpm2EntriesReadThroughThePluginReader) {
  const Case sprite = image_table()[13];
  const Bytes qv = qvtool::encode_qv(sprite.img, {Order::kRows, Runs::kSkip}, 0).block;
  const Bytes other = {1, 2, 3, 4, 5, 6, 7};
  const std::string longFolder = std::string(258, 'd') + "/";
  put("pack.dpm", qvtool::make_dpm2({{"gfx/title.qv", qv},
                                     {"gfx/other.bin", other},
                                     {"top.bin", {9}},
                                     {longFolder + "x", {8}}},
                                    Bytes(60, 0x5A), 100));
  const Bytes file = qvtool::read_file("pack.dpm");
  EXPECT_EQ(Bytes(file.begin() + 60, file.begin() + 100), Bytes(40, 0));

  // A script may separate folders with a backslash and use capitals, while the archive stores a
  // slash and lower case.
  EXPECT_EQ(load("GFX\\Title.QV", -1, "pack.dpm,100", sprite.img.width, sprite.img.height),
            expected_on(sprite.img, {Order::kRows, Runs::kSkip}, 0, kScreenBg));
  EXPECT_EQ(vsk::g_dpm.format, vsk::kDpm2);
  // Each entry reads as a file of its own size.
  Bytes got(other.size() + 2, 0);
  // The buffer has room for 9, but this format stops at the entry's 7 bytes, so the last two stay
  // zero. The DPMX test gets 8 from the same request.
  EXPECT_EQ(vsk::dpm_read("gfx/other.bin", got.data(), static_cast<std::int32_t>(got.size()), 0),
            7);
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 0}));
  std::uint8_t b = 0;
  EXPECT_EQ(vsk::dpm_read("top.bin", &b, 1, 0), 1);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(vsk::dpm_read((longFolder + "X").c_str(), &b, 1, 0), 1);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(vsk::dpm_find("title.qv"), -1);  // only in its folder

  const std::string info = qvtool::info_text("pack.dpm", file, std::nullopt);
  EXPECT_NE(info.find("DPM2 archive at byte 100"), std::string::npos) << info;
  EXPECT_NE(info.find("\"gfx/title.qv\": byte "), std::string::npos) << info;
  EXPECT_NE(info.find(std::to_string(qv.size()) + " bytes, QV image"), std::string::npos) << info;
  // Here the start is given; `info_text` above had to find the archive by itself.
  const std::string list = qvtool::list_text("pack.dpm", file, 100);
  EXPECT_NE(list.find("\"top.bin\": byte"), std::string::npos) << list;

  EXPECT_THROW(qvtool::make_dpm2({{"a.qv", {1}}, {"a.qv", {2}}}, {}, 0), qvtool::Error);
  // 260 characters are too many for a file name and 259 too many for a folder. The accepted case
  // below sits on both limits, with 258 and 259.
  EXPECT_THROW(qvtool::check_dpm2_name(std::string(260, 'a')), qvtool::Error);
  EXPECT_THROW(qvtool::check_dpm2_name(std::string(259, 'a') + "/b"), qvtool::Error);
  EXPECT_NO_THROW(qvtool::check_dpm2_name(std::string(258, 'a') + "/" + std::string(259, 'b')));
}

TEST_F(QvtoolFiles, ArchiveRefusesNamesTheReaderCouldNeverFind) {
  // Empty, with a capital, and 24 characters long, which would leave no room for the terminating
  // zero in the name field.
  for (const char* bad : {"", "Title.qv", "abcdefghijklmnopqrstuvwx"}) {
    EXPECT_THROW(qvtool::check_entry_name(bad), qvtool::Error) << bad;
  }
  EXPECT_NO_THROW(qvtool::check_entry_name("abcdefghijklmnopqrstuvw"));
  EXPECT_THROW(qvtool::make_dpmx({{"a.qv", {1}}, {"a.qv", {2}}}, {}, 0), qvtool::Error);
  // Ten bytes cannot go in front of an archive that is to start at byte 9.
  EXPECT_THROW(qvtool::make_dpmx({{"a.qv", {1}}}, Bytes(10, 0), 9), qvtool::Error);
}

TEST_F(QvtoolFiles, InfoTellsWhatThePluginWouldDo) {
  // Records the reader never finds: a capital letter, a duplicate, a name filling 24 bytes.
  Bytes a;
  qvtool::put_text(a, "DPMX");
  // The rest of the header: the data begins at 16 + 3 * 32 = 112, with 3 records. It is built by
  // hand because `make_dpmx` would refuse these names.
  for (std::uint64_t v : {16 + 3 * 32, 3, 0}) qvtool::put_le(a, v, 4);
  for (const char* n : {"Big.qv", "Big.qv", "abcdefghijklmnopqrstuvwxyz"}) {
    Bytes rec(32, 0);
    // The 26-letter name is cut at 24 bytes and so fills its field with no terminator.
    std::copy(n, n + std::min<std::size_t>(24, std::strlen(n)), rec.begin());
    a.insert(a.end(), rec.begin(), rec.end());
  }
  const std::string dpmx = qvtool::list_text("a.dpm", a, std::nullopt);
  EXPECT_NE(dpmx.find("capital letter"), std::string::npos) << dpmx;
  EXPECT_NE(dpmx.find("does not end within 24 bytes"), std::string::npos) << dpmx;

  Bytes bank = qvtool::make_bank({fixture::simple_wave(fixture::pattern(40))});
  qvtool::set_le(bank, 12, 0, 4);  // record size 0
  const std::string b = qvtool::info_text("b.bnk", bank, std::nullopt);
  EXPECT_NE(b.find("the size is 0, so the loader fails"), std::string::npos) << b;

  Bytes qv = qvtool::encode_qv(image(4, 4, [](int, int) { return 1; }), {}, 0).block;
  // Spoils only the last magic character, so the block still looks like QV but names no variant
  // the decoder draws.
  qv[3] = '7';
  EXPECT_NE(qvtool::info_text("q.qv", qv, std::nullopt).find("draws nothing"), std::string::npos);
  // A run one pixel longer than the image is cut, and said to be.
  const std::string cut =
      qvtool::info_text("r.qv", fixture::qv("QV00", 2, 2, {fixture::fill(3, 5)}), std::nullopt);
  EXPECT_NE(cut.find("a run reaches past the last pixel"), std::string::npos) << cut;
  // Behind other data, a "DPM2" whose data area ends a byte past the file is no archive: the
  // search goes on to the one after it.
  Bytes front(3, 0);
  qvtool::put_text(front, "DPM2");
  // Completes a 16-byte DPM2 header, which starts at byte 3 and ends before the DPMX archive at
  // 40.
  for (std::uint64_t v : {0, 32, 0}) qvtool::put_le(front, v, 4);
  Bytes both = qvtool::make_dpmx({{"a.bin", {1, 2}}}, front, 40);
  // Set after packing because it depends on the final length. The value counts from the header at
  // byte 3, so 3 + (size - 3 + 1) lands one byte past the end.
  qvtool::set_le(both, 3 + 12, both.size() - 3 + 1, 4);
  const std::string found = qvtool::info_text("p.dpm", both, std::nullopt);
  EXPECT_NE(found.find("DPMX archive at byte 40"), std::string::npos) << found;
  EXPECT_THROW(qvtool::info_text("x", Bytes{'x', 'y', 'z', 'w', 0}, std::nullopt), qvtool::Error);
}

class QvtoolSounds : public QvtoolFiles {
 protected:
  void SetUp() override {
    QvtoolFiles::SetUp();
    // The sound state is global, so it is cleared before `tazu_dsinit` fills it.
    vsk::g_sound = {};
    vsk::dsound::reset();
    screen.rec.hwnd = reinterpret_cast<void*>(0x1234);
    ASSERT_EQ(tazu_dsinit(screen.arg(), I(22050), I(2), I(16)), 0);
  }
  void TearDown() override {
    // The plugin shuts down first so that faults raised while it releases its buffers are counted,
    // and they are read before the final reset.
    tazu_dsexit(I(0), I(0), I(0), I(0));
    EXPECT_EQ(vsk::dsound::faults(), 0);
    vsk::dsound::reset();
  }
  Bytes slot_bytes(int slot) {
    vsk::dsound::BufferState* s = vsk::dsound::state(vsk::g_sound.soundTable[slot].buffer);
    // Copies the sample bytes of the buffer in that slot. A slot without them gives an empty
    // vector, so the comparison fails instead of reading through null.
    return s != nullptr && s->bytes != nullptr ? *s->bytes : Bytes{};
  }
  TestScreen screen{4, 4};
};

TEST_F(QvtoolSounds, MaskedWavesAndBanksLoadThroughThePluginLoaders) {
  const Bytes s1 = fixture::pattern(300, 1), s2 = fixture::pattern(57, 2);
  const Bytes w1 = fixture::simple_wave(s1), w2 = fixture::simple_wave(s2, 2, 44100, 16);
  const Bytes m1 = qvtool::mask_wave(w1, "w1");
  // Compared with the masking of the test fixtures, so an error that masking and unmasking shared
  // would not cancel out unseen.
  EXPECT_EQ(m1, fixture::masked(w1));
  EXPECT_EQ(qvtool::unmask_wave(m1, "m1"), w1);
  put("m1.wav", m1);
  std::string text;
  EXPECT_EQ(tazu_dsload(A("m1.wav"), I(m1.size()), I(3), A(text.data())), 0);
  EXPECT_EQ(slot_bytes(3), s1);

  // A bank of a plain and a masked wave; both come out as their samples.
  put("b.bnk", qvtool::make_bank({w2, m1}));
  EXPECT_EQ(tazu_dsloadB(A("b.bnk"), I(0), I(4), A(text.data())), 0);
  EXPECT_EQ(slot_bytes(4), s2);
  EXPECT_EQ(tazu_dsloadB(A("b.bnk"), I(1), I(5), A(text.data())), 0);
  EXPECT_EQ(slot_bytes(5), s1);
  // The bank holds sounds 0 and 1. Unlike the image container, an index equal to the count is an
  // error here.
  EXPECT_EQ(tazu_dsloadB(A("b.bnk"), I(2), I(6), A(text.data())), -1);
}

TEST(QvtoolSoundChecks, RefusesWhatTheLoaderWouldNot) {
  const Bytes small = fixture::simple_wave(fixture::pattern(10));  // under 128 bytes
  const Bytes wave = fixture::simple_wave(fixture::pattern(200));
  const Bytes noData = fixture::riff_wave({{"fmt ", fixture::pcm_format(1, 22050, 8)}});
  EXPECT_THROW(qvtool::mask_wave(small, "s"), qvtool::Error);
  EXPECT_THROW(qvtool::mask_wave(noData, "n"), qvtool::Error);
  // Masking twice is refused, as is unmasking a plain wave below, so a file cannot end up in a
  // state that one opposite command does not undo.
  EXPECT_THROW(qvtool::mask_wave(qvtool::mask_wave(wave, "w"), "m"), qvtool::Error);
  EXPECT_THROW(qvtool::unmask_wave(wave, "w"), qvtool::Error);
  Bytes cut = qvtool::mask_wave(wave, "w");
  cut.resize(131);
  EXPECT_THROW(qvtool::unmask_wave(cut, "c"), qvtool::Error);
  EXPECT_THROW(qvtool::check_sound(Bytes{'R', 'I', 'F', 'F'}, "r"), qvtool::Error);
  // The 128-byte minimum belongs to masking alone; the same short wave is fine unmasked.
  EXPECT_NO_THROW(qvtool::check_sound(small, "s"));
}

// ---- the built tool

class QvtoolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    // A palette of one colour, recognisable enough to prove later that `--palette` took its
    // colours from this file.
    put("art.png", qvtool::write_png(image_table()[13].img, {{10, 20, 30}}));
    put("wide.bmp", qvtool::write_bmp(image_table()[4].img, {}));
    put("a.qv", qvtool::encode_qv(image_table()[2].img, {}, 0).block);
    put("tone.wav", fixture::simple_wave(fixture::pattern(500)));
    put("junk.bin", Bytes{'n', 'o', 'p', 'e', 0, 1, 2});
  }
  void put(const std::string& path, const Bytes& b) { qvtool::write_file_atomic(path, b, {}); }
  vsk::test::TempDir dir;
};

TEST_F(QvtoolCli, CommandsWriteWhatTheyAreAskedFor) {
  ToolRun r = qvtool_run("encode art.png art.qv --runs skip --order rows");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Bytes qv = qvtool::read_file("art.qv");
  // '1' for skip runs and '0' for rows, as asked on the command line.
  EXPECT_EQ(std::string(qv.begin(), qv.begin() + 4), "QV10");
  ASSERT_EQ(qvtool_run("decode art.qv back.png").status, 0);
  EXPECT_EQ(qvtool::read_palette_image(qvtool::read_file("back.png"), "b").pixels.index,
            image_table()[13].img.index);
  ASSERT_EQ(qvtool_run("decode art.qv back.bmp --palette art.png").status, 0);
  const qvtool::PaletteImage bmp = qvtool::read_palette_image(qvtool::read_file("back.bmp"), "b");
  EXPECT_EQ(bmp.pixels.index, image_table()[13].img.index);
  EXPECT_EQ(bmp.palette[0], (qvtool::Rgb{10, 20, 30}));

  // Colour 7 is the whole third row of the stripes (2 * 3 + 1). If skip runs win, that row is
  // transparent, which is why the decode below must be given the same key.
  ASSERT_EQ(qvtool_run("encode wide.bmp wide.qv --key 7 --runs auto").status, 0);
  ASSERT_EQ(qvtool_run("qvx both.qvx art.qv wide.qv").status, 0);
  ASSERT_EQ(qvtool_run("decode both.qvx e1.png --entry 1 --key 7").status, 0);
  EXPECT_EQ(qvtool::read_palette_image(qvtool::read_file("e1.png"), "e").pixels.index,
            image_table()[4].img.index);

  r = qvtool_run("dpmx pack.bin --before junk.bin --start 64 art.qv Sprites/WIDE.QV=wide.qv");
  EXPECT_NE(r.status, 0);  // an explicit name with capitals is refused
  r = qvtool_run("dpmx pack.bin --before junk.bin --start 64 ART.QV sprites/wide.qv=wide.qv");
  EXPECT_NE(r.status, 0);  // no file ART.QV here
  // A name taken from the file itself is lower-cased, unlike one written before the equals sign,
  // so `ART.QV` is listed as `art.qv`.
  std::filesystem::copy_file("art.qv", "ART.QV");
  r = qvtool_run("dpmx pack.bin --before junk.bin --start 64 ART.QV sprites/wide.qv=wide.qv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("archive text \"pack.bin,64\""), std::string::npos) << r.out;
  r = qvtool_run("list pack.bin");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"art.qv\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"sprites/wide.qv\""), std::string::npos) << r.out;

  ASSERT_EQ(qvtool_run("mask tone.wav tone.mwv").status, 0);
  ASSERT_EQ(qvtool_run("unmask tone.mwv tone2.wav").status, 0);
  EXPECT_EQ(qvtool::read_file("tone2.wav"), qvtool::read_file("tone.wav"));
  // One input is plain and the other already masked; with `--mask` the command must accept both.
  ASSERT_EQ(qvtool_run("bank sounds.bnk tone.wav tone.mwv --mask").status, 0);
  r = qvtool_run("info sounds.bnk art.qv both.qvx tone.mwv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sound bank (\"QVWV\"), 2 sounds"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("masked wave (\"TAZU\"), unmasked: PCM"), std::string::npos) << r.out;

  // A run that succeeds replaces an existing output whole.
  put("old.qv", Bytes(5000, 1));
  ASSERT_EQ(qvtool_run("encode art.png old.qv").status, 0);
  // Also fixes the defaults of `encode`: the better of both orders, fill runs only, key 0.
  EXPECT_EQ(qvtool::read_file("old.qv"),
            qvtool::encode_best(image_table()[13].img, std::nullopt, Runs::kFill, 0).block);
}

// Japanese names, given in UTF-8: DPMX stores them in Shift-JIS, DPM2 in UTF-8, and the
// plugin finds each by the Shift-JIS request a script passes (trail bytes 5C and A-Z among
// them); the listing shows them readably and finds them all.
TEST_F(QvtoolCli, JapaneseNamesAreStoredAsTheHostsPackerStoresThem) {
  const std::string e = "\xe7\xb5\xb5.qv", hyouji = "\xe8\xa1\xa8\xe7\xa4\xba.qv";
  const std::string folder = "\xe7\x94\xbb\xe5\x83\x8f/\xe8\xa1\xa8.qv", juu = "\xe5\x8d\x81.qv";
  ASSERT_EQ(qvtool_run("dpmx o.bin " + e + "=a.qv " + hyouji + "=a.qv").status, 0);
  ASSERT_EQ(qvtool_run("dpm2 o.dpm " + folder + "=a.qv " + juu + "=a.qv").status, 0);
  for (const char* pack : {"o.bin", "o.dpm"}) {
    const ToolRun r = qvtool_run(std::string("list ") + pack);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("never found"), std::string::npos) << r.out;
    // The third character tells the packs apart: 'b' in o.bin, 'd' in o.dpm.
    for (const std::string& n : pack[2] == 'b' ? std::vector{e, hyouji} : std::vector{folder, juu})
      EXPECT_NE(r.out.find("\"" + n + "\""), std::string::npos) << r.out;
  }
  const Bytes want = qvtool::read_file("a.qv");
  // Makes the plugin read request bytes as Shift-JIS. The setting is global, so it is reset after
  // the loop.
  vsk::platform::native::set_ansi_code_page(932);
  // The trail byte 47 is also the letter G and 5C is also a backslash. Lower-casing or splitting
  // folders byte by byte would damage these names; the third has a real separator as well.
  for (auto [pack, name] :
       {std::pair{"o.bin,0", "\x8a\x47.QV"}, std::pair{"o.bin,0", "\x95\x5c\x8e\xa6.qv"},
        std::pair{"o.dpm,0", "\x89\xe6\x91\x9c\\\x95\x5c.QV"},
        std::pair{"o.dpm,0", "\x8f\x5c.qv"}}) {
    SCOPED_TRACE(name);
    // Forgets the previous pack, so each name is looked up in the archive opened just below.
    vsk::g_dpm = {};
    std::string text = pack;
    ASSERT_EQ(vsk::dpm_open(text.data()), 0);
    Bytes got(want.size());
    EXPECT_EQ(vsk::dpm_read(name, got.data(), static_cast<std::int32_t>(got.size()), 0),
              static_cast<std::int32_t>(want.size()));
    EXPECT_EQ(got, want);
  }
  vsk::platform::native::reset_controls();
  vsk::g_dpm = {};
  // What no request could find, or DPMX could not hold.
  EXPECT_NE(qvtool_run("dpmx o2.bin \xe7\xb5\xb5.QV=a.qv").err.find("capital letter"),
            std::string::npos);
  EXPECT_NE(qvtool_run("dpmx o2.bin \xed\x95\x9c.qv=a.qv").err.find("no Shift-JIS form"),
            std::string::npos);
  EXPECT_NE(qvtool_run("dpm2 o2.dpm \xe7\xb5\xb5.QV=a.qv").err.find("capital letter"),
            std::string::npos);
  // These are Shift-JIS bytes. 8A cannot begin a UTF-8 character, so the argument is refused and
  // not stored wrongly.
  EXPECT_NE(qvtool_run("dpm2 o2.dpm \x8a\x47.qv=a.qv").err.find("not UTF-8"), std::string::npos);
}

TEST_F(QvtoolCli, HelpAndVersion) {
  ToolRun r = qvtool_run("--version");
  EXPECT_EQ(r.status, 0);
  // `rfind` with position 0 tests for a prefix.
  EXPECT_EQ(r.out.rfind("qvtool ", 0), 0u) << r.out;
  for (const char* cmd :
       {"encode", "decode", "qvx", "dpmx", "mask", "unmask", "bank", "info", "list"}) {
    r = qvtool_run(std::string(cmd) + " --help");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_NE(r.out.find(cmd), std::string::npos) << r.out;
  }
}

TEST_F(QvtoolCli, BadInputGivesOneMessageAndNoOutput) {
  // An existing output: the command aimed at it below has a bad option and must leave these three
  // bytes alone.
  put("keep.qv", Bytes{1, 2, 3});
  put("short.wav", fixture::simple_wave(fixture::pattern(10)));
  Bytes qv = qvtool::read_file("a.qv");
  // Flipping the lowest bit of the size field changes the claimed size by one, while magic and
  // pixels stay good.
  qv[4] ^= 1;  // header size off by one
  put("bad.qv", qv);
  ASSERT_EQ(qvtool_run("qvx one.qvx a.qv").status, 0);
  // Taken once all the inputs exist, so any further file found after a refused command was left
  // behind by it.
  const std::vector<std::string> before = files_here();

  const struct {
    const char* args;
    const char* words;
  } cases[] = {
      {"encode missing.png o.qv", "cannot open missing.png"},
      {"encode junk.bin o.qv", "not a PNG or BMP"},
      {"encode . o.qv", "is a directory"},
      {"encode tone.wav o.qv", "not a PNG or BMP"},
      {"encode art.png o.qv --order diagonal", "diagonal"},
      {"encode art.png o.qv --key 300", "300"},
      {"encode art.png art.png", "also an input"},
      {"encode art.png keep.qv --runs sideways", "sideways"},
      {"decode junk.bin o.png", "not a QV image"},
      {"decode bad.qv o.png", "corrupt"},
      {"decode one.qvx o.png --entry 1", "no entry 1"},
      {"decode a.qv o.png --entry 0", "--entry"},
      {"decode a.qv o.png --palette junk.bin", "not a PNG or BMP"},
      {"qvx o.qvx a.qv art.png", "art.png: not a QV image"},
      {"qvx o.qvx a.qv bad.qv", "corrupt"},
      {"qvx a.qv a.qv", "also an input"},
      {"dpmx o.bin Art.qv=a.qv", "capital letter"},
      {"dpmx o.bin abcdefghijklmnopqrstuvwx=a.qv", "at most 23"},
      {"dpmx o.bin =a.qv", "empty"},
      {"dpmx o.bin a.qv a.qv=junk.bin", "twice"},
      {"dpmx o.bin --before junk.bin --start 3 a.qv", "more than the start"},
      {"dpmx o.bin --start -1 a.qv", "-1"},
      {"dpm2 o.dpm Gfx/a.qv=a.qv", "capital letter"},
      {"dpm2 o.dpm gfx/=a.qv", "no file name"},
      {"dpm2 o.dpm gfx//a.qv=a.qv", "empty folder"},
      {"dpm2 o.dpm gfx\\\\a.qv=a.qv", "backslash"},
      {"dpm2 o.dpm a.qv a.qv=junk.bin", "twice"},
      {"mask short.wav o.wav", "at least 128"},
      {"mask junk.bin o.wav", "not a RIFF WAVE"},
      {"unmask tone.wav o.wav", "not a masked wave"},
      {"bank o.bnk tone.wav junk.bin", "junk.bin: not a RIFF WAVE"},
      {"info missing.qv", "cannot open missing.qv"},
      {"info junk.bin", "no format qvtool knows"},
      {"list a.qv", "not a container"},
      {"frobnicate", "frobnicate"},
      {"", "subcommand"},
  };
  for (const auto& c : cases) vsk::test::expect_refused(c.args, c.words, before);
  EXPECT_EQ(qvtool::read_file("keep.qv"), (Bytes{1, 2, 3}));
  // One case names art.png as both input and output; it must still be the file that `SetUp` wrote.
  EXPECT_EQ(qvtool::read_file("art.png"), qvtool::write_png(image_table()[13].img, {{10, 20, 30}}));
}

}  // namespace
