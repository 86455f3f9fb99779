#include "formats/qv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "formats/dpm.h"
#include "formats/exports.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::fill;
using fixture::px;
using fixture::Qv;
using fixture::skip;
using fixture::write_file;
using Picture = std::vector<std::string>;

namespace {

// Above 15 on purpose: the pictures spell only values 0 to 15 as digits, so the background can't
// be confused with a drawn pixel, not even one of value 0.
constexpr std::uint8_t kBg = 0xEE;

// The screen top row first: '.' for an untouched pixel, a hex digit for values below 16.
Picture picture(TestScreen& s) {
  Picture out;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) {
      const std::uint8_t v = s.px(x, y);
      // A value that is neither background nor below 16 becomes '?', which no expected picture
      // contains, so a stray write fails the comparison instead of passing unseen.
      row += v == kBg ? '.' : v < 16 ? "0123456789abcdef"[v] : '?';
    }
    out.push_back(row);
  }
  return out;
}

// Draws the block at (x, y) on a fresh sw x sh screen. held is the byte count passed to the
// decoder; a negative one means the whole block, so a test of a truly negative count has to call
// qv_decode directly.
Picture decode(const Bytes& block, int sw, int sh, int x, int y, std::int64_t held = -1) {
  TestScreen s(sw, sh);
  s.fill(kBg);
  s.at(x, y);
  qv_decode(s.record(), block.data(), held < 0 ? static_cast<std::int64_t>(block.size()) : held);
  return picture(s);
}

// Changes only the size stated in the header; the bytes built stay the same, so the stated size
// and the real one can disagree. q is a copy, and the caller's block description keeps its own
// size.
Bytes with_size(Qv q, std::int64_t dataSize) {
  q.dataSize = dataSize;
  return fixture::qv(q);
}

TEST(QvDecode, WorkedExamples) {
  const Bytes fillBlock = fixture::qv("QV00", 4, 2, {fill(7, 8)});
  // 19 header bytes plus one fill record of 7: the value in 1 byte, the count in 3 and the next
  // field in 3.
  EXPECT_EQ(fillBlock.size(), 26u);
  const Bytes skipBlock = fixture::qv("QV10", 8, 1, {px({10, 11}), skip(3), px({12, 13, 14})});
  // Byte 16 is the low byte of the first-run field. The record follows the 19 header bytes and two
  // literals, so it sits at 19 + 2 = 21.
  EXPECT_EQ(skipBlock[16], 21);  // the chain starts at the record

  // The "QVx1" cases store pixels down each column, then on to the next column. In "columns", 1
  // and 2 fill the first column of the 4x2 image, 3 and 4 the second, so the rows read 1357 and
  // 2468.
  struct Case {
    const char* what;
    Bytes block;
    int sw, sh, x, y;
    Picture want;
  } cases[] = {
      {"rows",
       fixture::qv("QV00", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})}),
       6,
       3,
       1,
       0,
       {".1234.", ".5678.", "......"}},
      {"columns",
       fixture::qv("QV01", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})}),
       6,
       3,
       1,
       1,
       {"......", ".1357.", ".2468."}},
      {"single fill record", fillBlock, 4, 2, 0, 0, {"7777", "7777"}},
      {"skip run", skipBlock, 8, 1, 0, 0, {"ab...cde"}},
      {"skip run by columns",
       fixture::qv("QV11", 2, 3, {px({1}), skip(3), px({2, 3})}),
       2,
       3,
       0,
       0,
       {"1.", ".2", ".3"}},
      {"fill across columns",
       fixture::qv("QV01", 3, 2, {fill(5, 3), px({1, 2, 3})}),
       3,
       2,
       0,
       0,
       {"552", "513"}},
      {"chain of records",
       fixture::qv("QV00", 3, 2, {px({1}), fill(2, 2), px({3}), fill(4, 1), px({5})}),
       3,
       2,
       0,
       0,
       {"122", "345"}},
      {"fill across rows from mid-row",
       fixture::qv("QV00", 3, 3, {px({1, 2}), fill(6, 5), px({3, 4})}),
       3,
       3,
       0,
       0,
       {"126", "666", "634"}},
      {"zero-count record",
       fixture::qv("QV00", 2, 1, {fill(9, 0), px({1, 2})}),
       2,
       1,
       0,
       0,
       {"12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.block, c.sw, c.sh, c.x, c.y), c.want);
  }
}

TEST(QvDecode, RunChain) {
  // With no chain, the bytes of a would-be record are literal pixels.
  Qv q{"QV00", 4, 2, {fill(7, 8)}};
  // Without a chain the record's 7 bytes are drawn as they are stored: value 7, count 8 0 0, next
  // 0 0 0. That gives 7800 and 000, and the eighth pixel has no byte left, so it stays untouched.
  q.firstRun = 0;
  EXPECT_EQ(decode(fixture::qv(q), 4, 2, 0, 0), Picture({"7800", "000."}));
  q.firstRun = 5;  // inside the header: never reached
  EXPECT_EQ(decode(fixture::qv(q), 4, 2, 0, 0), Picture({"7800", "000."}));
  q.firstRun = 200;  // beyond the block
  EXPECT_EQ(decode(fixture::qv(q), 4, 2, 0, 0), Picture({"7800", "000."}));

  // A record whose next field is 0 ends the chain: later look-alikes are literals.
  EXPECT_EQ(decode(fixture::qv("QV10", 8, 1, {skip(1, 0), skip(1)}), 8, 1, 0, 0),
            Picture({".100000."}));
  // A next field pointing backwards is never reached either.
  EXPECT_EQ(decode(fixture::qv("QV00", 4, 1, {px({1}), fill(2, 1, 19), px({3, 4})}), 4, 1, 0, 0),
            Picture({"1234"}));
}

TEST(QvDecode, NothingDrawn) {
  const std::vector<fixture::QvItem> items = {px({1, 2, 3, 4})};
  const Picture none = {"....", "...."};
  for (const char* magic : {"QV02", "QV20", "QV99", "QW00", "qv00", "AB12"}) {
    SCOPED_TRACE(magic);
    EXPECT_EQ(decode(fixture::qv(magic, 2, 2, items), 4, 2, 0, 0), none);
  }
  // Each side has to be tested by itself: -2 x -2 has the positive product 4, and INT32_MIN x -1
  // does not fit in 32 bits.
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-2, 2}, {-2, -2}, {INT32_MIN, -1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_EQ(decode(fixture::qv("QV00", w, h, items), 4, 2, 0, 0), none);
    EXPECT_EQ(decode(fixture::qv("QV01", w, h, items), 4, 2, 0, 0), none);
  }
  const Bytes good = fixture::qv("QV00", 2, 2, items);
  // Called directly because the helper supplies neither a null screen or block nor a negative byte
  // count. Returning without a crash is the whole check for the null and the 0x0 screen; the other
  // two calls must also leave s as it was.
  qv_decode(nullptr, good.data(), static_cast<std::int64_t>(good.size()));
  TestScreen s(4, 2);
  s.fill(kBg);
  qv_decode(s.record(), nullptr, 100);
  qv_decode(s.record(), good.data(), -1);
  TestScreen empty(0, 0);
  qv_decode(empty.record(), good.data(), static_cast<std::int64_t>(good.size()));
  EXPECT_EQ(picture(s), none);
}

TEST(QvDecode, StopsAtTheEndOfTheBlock) {
  // The block is 23 bytes, 19 of header and 4 literals, so a limit of 21 leaves two pixels and one
  // of 22 leaves three.
  const Qv q{"QV00", 4, 1, {px({1, 2, 3, 4})}};
  const Bytes whole = fixture::qv(q);
  EXPECT_EQ(decode(whole, 4, 1, 0, 0), Picture({"1234"}));
  EXPECT_EQ(decode(whole, 4, 1, 0, 0, 21), Picture({"12.."}));         // bytes held
  EXPECT_EQ(decode(with_size(q, 21), 4, 1, 0, 0), Picture({"12.."}));  // dataSize
  // The smaller limit wins: the header claims 1000 bytes, but only 22 are held, so reading stops
  // after the third pixel.
  EXPECT_EQ(decode(with_size(q, 1000), 4, 1, 0, 0, 22), Picture({"123."}));
  // All of these are shorter than the 19-byte header, whether the cut is in the bytes held or in
  // the stated size.
  for (std::int64_t cut : {0, 3, 7, 18}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(decode(whole, 4, 1, 0, 0, cut), Picture({"...."}));
    EXPECT_EQ(decode(with_size(q, cut), 4, 1, 0, 0), Picture({"...."}));
  }
  // A record cut short by the end draws nothing of itself.
  const Bytes rec = fixture::qv("QV00", 4, 1, {px({1}), fill(5, 3)});
  // One byte short of 27 cuts the last byte of the fill record. The literal before it is still
  // drawn, but the record is neither run in part nor read as literals.
  EXPECT_EQ(decode(rec, 4, 1, 0, 0, static_cast<std::int64_t>(rec.size()) - 1), Picture({"1..."}));
  const Bytes srec = fixture::qv("QV10", 4, 1, {skip(1), px({2})});
  // A skip record has no value byte and takes 6 bytes, from 19 to 24. With 24 bytes held its last
  // byte is missing, and the literal behind it is out of reach too.
  EXPECT_EQ(decode(srec, 4, 1, 0, 0, 24), Picture({"...."}));
}

TEST(QvDecode, CutAtThePixelCount) {
  // Runs and literals beyond W x H would spill into the screen's next rows.
  EXPECT_EQ(decode(fixture::qv("QV00", 2, 2, {fill(3, 1000)}), 4, 4, 1, 1),
            Picture({"....", ".33.", ".33.", "...."}));
  EXPECT_EQ(decode(fixture::qv("QV00", 2, 1, {px({1, 2, 3, 4})}), 4, 2, 0, 0),
            Picture({"12..", "...."}));
  EXPECT_EQ(decode(fixture::qv("QV01", 1, 2, {px({1}), fill(4, 9), px({5})}), 2, 3, 0, 0),
            Picture({"1.", "4.", ".."}));
}

TEST(QvDecode, PixelsOutsideTheBufferAreSkipped) {
  const Bytes rows = fixture::qv("QV00", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})});
  const Bytes cols = fixture::qv("QV01", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})});
  const Bytes filled = fixture::qv("QV00", 4, 2, {fill(9, 8)});
  // The screen's memory starts with the bottom row, so a pixel past the right edge lands at the
  // left of the row above, and one left of the left edge at the right end of the row below. In
  // "right edge", 1 and 2 fit at x = 2 and 3 of row 1, and 3 and 4 go on to x = 0 and 1 of row 0.
  struct Case {
    const char* what;
    const Bytes* block;
    int x, y;
    Picture want;
  } cases[] = {
      // A row running past the right edge goes on in the buffer's next row up, as it would
      // unclipped; past the buffer's last byte it is dropped.
      {"right edge", &rows, 2, 1, {"34..", "7812", "..56"}},
      {"right edge, top row", &rows, 2, 0, {"7812", "..56", "...."}},
      {"above the top", &rows, 0, -1, {"5678", "....", "...."}},
      {"below the bottom", &rows, 0, 2, {"....", "....", "1234"}},
      {"left edge", &rows, -1, 0, {"234.", "6781", "...5"}},
      {"columns above the top", &cols, 0, -1, {"2468", "....", "...."}},
      {"columns past the right edge", &cols, 3, 0, {"4681", "...2", "...."}},
      {"fill run, far off", &filled, 100, -50, {"....", "....", "...."}},
      {"fill run, left edge", &filled, -2, 2, {"....", "....", "99.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(*c.block, 4, 3, c.x, c.y), c.want);
  }
  // A single row wider than the screen goes on through the buffer; an image of several rows
  // wider than the screen cannot lie on it (its rows would overlap) and draws nothing.
  EXPECT_EQ(decode(fixture::qv("QV00", 4, 1, {px({1, 2, 3, 4})}), 2, 2, 0, 1),
            Picture({"34", "12"}));
  EXPECT_EQ(decode(fixture::qv("QV00", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})}), 2, 3, 0, 1),
            Picture({"..", "..", ".."}));
  EXPECT_EQ(decode(fixture::qv("QV01", 3, 2, {fill(1, 2), px({2, 3}), fill(4, 2)}), 2, 2, 0, 0),
            Picture({"..", ".."}));
}

// 0xFFFFFF is the largest count three bytes can hold: 16777215 pixels, or over a million rows of
// 16. Stepping through such a run pixel by pixel, or line by line without bounding it first, is
// the cost these cases would expose.
TEST(QvDecode, HostileSizesCostOnlyWhatLandsInside) {
  // Huge images and positions: long runs over lines that all miss the buffer finish at once.
  const Bytes runs =
      fixture::qv("QV00", 16, INT32_MAX,
                  {fill(1, 0xFFFFFF), fill(2, 0xFFFFFF), skip(0), fill(3, 0xFFFFFF), px({4, 5})});
  const Bytes colRuns =
      fixture::qv("QV01", 16, 65536, {fill(1, 0xFFFFFF), fill(2, 0xFFFFFF), px({4, 5})});
  const Bytes tooWide =
      fixture::qv("QV00", INT32_MAX, INT32_MAX, {fill(1, 0xFFFFFF), fill(2, 0xFFFFFF)});
  // At (0, 0) the rows image's first run covers the top row, as does the columns image's
  // first run (its first column is 65536 rows long); an image wider than the screen draws
  // nothing.
  for (auto [b, atOrigin] : {std::pair{&runs, 1}, {&colRuns, 1}, {&tooWide, int{kBg}}}) {
    // The extreme positions also strain the address arithmetic: a row's place is derived from
    // height - 1 - y, which for y = INT32_MIN no longer fits in 32 bits.
    for (auto [x, y] : {std::pair{INT32_MIN, INT32_MIN},
                        {INT32_MAX, INT32_MAX},
                        {0, INT32_MIN},
                        {INT32_MIN, 0},
                        {0, 0},
                        {-1000, 1}}) {
      TestScreen s(16, 8);
      s.fill(kBg);
      s.at(x, y);
      qv_decode(s.record(), b->data(), static_cast<std::int64_t>(b->size()));
      // Only the placement at the origin has a pixel to compare; the others just have to return.
      if (x == 0 && y == 0) {
        EXPECT_EQ(s.px(0, 0), atOrigin);
      }
    }
  }
}

// Where the whole image lies in the buffer, the decoder walks it without clipping: it must
// draw what the walk that clips every stretch draws, for random streams of every variant
// (literals, runs that cross lines or pass the pixel count, chains that stop early, blocks cut
// short) at placements inside, on the edges of and beyond the buffer.
TEST(QvDecode, UnclippedWalkEqualsTheClippedOne) {
  // The fixed seed makes a failing case come back on the next run with the same standard library.
  std::mt19937 rng(15);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* magics[] = {"QV00", "QV01", "QV10", "QV11"};
  int inside = 0;
  for (int iter = 0; iter < 4000; ++iter) {
    Qv q;
    q.magic = magics[iter % 4];
    const bool skips = q.magic[2] == '1';
    q.width = pick(1, 12);
    q.height = pick(1, 9);
    const int total = q.width * q.height;
    // Runs on to at least 4 pixels more than the image holds, so every stream, unless cut or led
    // astray, also exercises the stop at the pixel count.
    for (int placed = 0; placed < total + 4;) {
      const int n = pick(1, std::max(2, total / 2));
      if (pick(0, 2) == 0) {
        Bytes lit(static_cast<std::size_t>(n));
        for (auto& b : lit) b = static_cast<std::uint8_t>(pick(0, 15));
        q.items.push_back(px(lit));
      } else {
        // The variant decides the record type: a third magic character of '1' means skip records,
        // otherwise fills. A record of the other kind would have the wrong length for the decoder.
        q.items.push_back(skips ? skip(static_cast<std::uint32_t>(n))
                                : fill(pick(0, 15), static_cast<std::uint32_t>(n)));
        // The random next field can be 0, point into the header, point backwards or point ahead to
        // the middle of other data, so the chain may end early or pick up a record where none was
        // written.
        if (pick(0, 15) == 0) q.items.back().next = pick(0, 40);  // a chain that goes astray
      }
      placed += n;
    }
    Bytes block = fixture::qv(q);
    // About one block in eight loses its tail. At least 19 bytes remain, so the header is whole
    // and the cut falls in the stream.
    if (pick(0, 7) == 0) block.resize(static_cast<std::size_t>(pick(19, int(block.size()))));
    // An image of several rows is never made wider than the screen, since that draws nothing and
    // would compare two untouched screens. A single row may be wider, because it simply runs on
    // through memory.
    const int sw = q.height == 1 ? pick(1, 14) : pick(q.width, q.width + 4);
    const int sh = pick(1, 12);
    const int x = pick(-3, sw + 1), y = pick(-3, sh + 1);
    // Address of the image's bottom-left pixel, the lowest it uses because memory begins with the
    // bottom row; the next line gives the top-right one, the highest. On a 6x4 screen a 2x2 image
    // at (1, 1) spans 7 to 14, inside 0 to 23.
    const std::int64_t lowest = std::int64_t{sh - 1 - y - (q.height - 1)} * sw + x;
    const std::int64_t highest = std::int64_t{sh - 1 - y} * sw + x + q.width - 1;
    inside += lowest >= 0 && highest < std::int64_t{sw} * sh;

    TestScreen fast(sw, sh), ref(sw, sh);
    // Both screens start from the same pattern, so a skipped or clipped pixel compares equal and a
    // stray write by either walk stands out.
    fast.fill_pattern(static_cast<std::uint8_t>(iter));
    ref.fill_pattern(static_cast<std::uint8_t>(iter));
    fast.at(x, y);
    ref.at(x, y);
    const auto held = static_cast<std::int64_t>(block.size());
    qv_decode(fast.record(), block.data(), held);
    qv_decode_ref(ref.record(), block.data(), held);
    ASSERT_EQ(fast.mem, ref.mem) << q.magic << " " << q.width << "x" << q.height << " on " << sw
                                 << "x" << sh << " at (" << x << ", " << y << "), case " << iter;
  }
  EXPECT_GT(inside, 500);  // the unclipped walk was taken often enough to count
}

class QvLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start with no archive open, or a name would first be looked up in whatever an earlier test
    // left behind.
    g_dpm = {};
    ASSERT_TRUE(dir.ok());
    screen.fill(kBg);
    screen.at(1, 1);
  }
  void TearDown() override { g_dpm = {}; }

  std::int32_t load(const char* name, const char* archive = "") {
    // The archive text is copied into a writable buffer because the call may change it: it cuts
    // "pack.bin,4096" down to "pack.bin". A literal must not be passed in its place.
    std::string text = archive;
    return tazu_PCP2Load(screen.arg(), A(name), I(0), A(text.data()));
  }
  std::int32_t loadB(const char* name, std::int64_t index, const char* archive = "") {
    std::string text = archive;
    return tazu_PCP2BLoad(screen.arg(), A(name), I(index), A(text.data()));
  }
  std::int32_t format(const char* name, std::int64_t index, const char* archive = "") {
    std::string text = archive;
    return tazu_GetQVXFormat(I(0), A(name), I(index), A(text.data()));
  }
  bool untouched() { return picture(screen) == Picture({"......", "......", "......", "......"}); }

  TempDir dir;
  TestScreen screen{6, 4};
  const Bytes image = fixture::qv("QV00", 2, 2, {px({1, 2, 3, 4})});
  // Column order: 5 goes to the top left, the skip passes the bottom left and the top right, and 6
  // goes to the bottom right.
  const Bytes skipImage = fixture::qv("QV11", 2, 2, {px({5}), skip(2), px({6})});
};

TEST_F(QvLoad, DrawsAFileAtTheCurrentPosition) {
  ASSERT_TRUE(write_file("a.qv", image));
  EXPECT_EQ(load("a.qv"), 0);
  EXPECT_EQ(picture(screen), Picture({"......", ".12...", ".34...", "......"}));
  EXPECT_EQ(screen.rec.curX, 1);
  EXPECT_EQ(screen.rec.curY, 1);
}

TEST_F(QvLoad, MagicRangeTest) {
  // A block that passes the loose test but is no variant is read in full and draws nothing;
  // a huge size shows whether the loader went on to allocate.
  struct Case {
    const char* magic;
    std::int32_t withHugeSize;
  } cases[] = {{"AB12", -100}, {"QV09", -100}, {"QV99", -100}, {"QV1\x39", -100},
               {"PV00", 0},    {"QV0/", 0},    {"QV9:", 0},    {"TAzu", 0}};
  // The accepted magics fit a single comparison of the four bytes as a little-endian number, from
  // "QV00" (0x30305651) to "QV99" (0x39395651). "AB12" is 0x32314241 and lies between them; "PV00"
  // is one too low, and "QV9:" is too high in its last byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magic);
    Qv q{c.magic, 2, 2, {px({1, 2, 3, 4})}};
    ASSERT_TRUE(write_file("m.qv", fixture::qv(q)));
    EXPECT_EQ(load("m.qv"), 0);
    ASSERT_TRUE(write_file("m.qv", with_size(q, 0x80000000)));
    EXPECT_EQ(load("m.qv"), c.withHugeSize);
    EXPECT_TRUE(untouched());
  }
  EXPECT_TRUE(qv_magic_in_range(0x32314241));  // "AB12"
}

TEST_F(QvLoad, BadFiles) {
  const Qv q{"QV00", 2, 2, {px({1, 2, 3, 4})}};
  // A block one byte larger than the loader keeps in the module, all of it in the file.
  Bytes large = with_size(q, (1 << 20) + 1);
  large.resize((1 << 20) + 1, 0);
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t result;
    Picture want;
  } cases[] = {
      {"empty file", {}, 0, {}},
      {"magic cut short", Bytes(image.begin(), image.begin() + 3), 0, {}},
      {"size word cut short", Bytes(image.begin(), image.begin() + 7), -1, {}},
      {"header cut short", Bytes(image.begin(), image.begin() + 12), 0, {}},
      {"stream cut short",
       Bytes(image.begin(), image.begin() + 21),
       0,
       {"......", ".12...", "......", "......"}},
      {"size below the header", with_size(q, 8), 0, {}},
      {"size 0", with_size(q, 0), 0, {}},
      {"size beyond the file", with_size(q, 64 << 20), 0, {"......", ".12...", ".34...", "......"}},
      {"size just above the module's buffer", large, 0, {"......", ".12...", ".34...", "......"}},
      {"size of 2 GiB", with_size(q, 0x80000000), -100, {}},
      {"size of 4 GiB - 1", with_size(q, 0xFFFFFFFF), -100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen.fill(kBg);
    ASSERT_TRUE(write_file("bad.qv", c.file));
    EXPECT_EQ(load("bad.qv"), c.result);
    if (c.want.empty()) {
      EXPECT_TRUE(untouched());
    } else {
      EXPECT_EQ(picture(screen), c.want);
    }
  }
  EXPECT_EQ(load("missing.qv"), 0);
  EXPECT_TRUE(untouched());
}

TEST_F(QvLoad, FromAnArchive) {
  fixture::Dpmx d;
  // The archive starts at byte 4096 of pack.bin, which is the number after the comma in the
  // archive text.
  d.entries = {{"a.qv", image}, {"set.qvx", fixture::qvx({image, skipImage})}};
  ASSERT_TRUE(write_file("pack.bin", fixture::placed_at(4096, fixture::dpmx(d))));
  ASSERT_TRUE(write_file("plain.qv", skipImage));
  std::string text = "pack.bin,4096";
  // "A.QV" finds the entry stored as "a.qv", so names in the archive are matched without regard to
  // case.
  EXPECT_EQ(tazu_PCP2Load(screen.arg(), A("A.QV"), I(0), A(text.data())), 0);
  EXPECT_EQ(text.c_str(), std::string("pack.bin"));
  EXPECT_EQ(g_dpm.isOpen, 1);
  EXPECT_EQ(picture(screen), Picture({"......", ".12...", ".34...", "......"}));
  screen.at(3, 2);
  // The archive opened by the first call is still in use, so the new archive text has no effect
  // and set.qvx is found inside pack.bin.
  EXPECT_EQ(loadB("set.qvx", 1, "ignored,0"), 0);
  EXPECT_EQ(picture(screen), Picture({"......", ".12...", ".345..", "....6."}));
  EXPECT_EQ(format("set.qvx", 1), -49);
  // Names the archive does not hold come from plain files.
  screen.at(4, 0);
  EXPECT_EQ(load("plain.qv"), 0);
  EXPECT_EQ(picture(screen), Picture({"....5.", ".12..6", ".345..", "....6."}));
}

TEST_F(QvLoad, ContainerEntries) {
  // Count 1 with two positions listed: index 1 equals the count and is accepted.
  ASSERT_TRUE(write_file("set.qvx", fixture::qvx({image, skipImage}, 1)));
  EXPECT_EQ(loadB("set.qvx", 1), 0);
  EXPECT_EQ(picture(screen), Picture({"......", ".5....", "..6...", "......"}));
  // Image 0 has no skipped pixels and covers the same four places, so the screen needs no refill
  // after the draw before it.
  EXPECT_EQ(loadB("set.qvx", 0), 0);
  EXPECT_EQ(picture(screen), Picture({"......", ".12...", ".34...", "......"}));
  screen.fill(kBg);
  for (std::int64_t index : {2, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(loadB("set.qvx", index), -1);
    EXPECT_EQ(format("set.qvx", index), -1);
  }
  EXPECT_TRUE(untouched());

  // The status is the third magic character, negated: '0' gives -48 and '1' gives -49. "XY7Z"
  // gives -'7', so this call reports the character without checking that the magic is a known one.
  struct Kind {
    const char* magic;
    std::int32_t status;
  } kinds[] = {{"QV00", 48}, {"QV01", 48}, {"QV10", 49}, {"QV11", 49}, {"XY7Z", '7'}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.magic);
    ASSERT_TRUE(write_file("kinds.qvx", fixture::qvx({image, fixture::qv(k.magic, 1, 1, {})})));
    EXPECT_EQ(format("kinds.qvx", 1), -k.status);
  }
}

TEST_F(QvLoad, BadContainers) {
  const Bytes good = fixture::qvx({image});
  Bytes farEntry = good;
  // The container holds a 4-byte magic and a 4-byte count, then 4-byte positions, so offset 8 is
  // the position of entry 0.
  fixture::set_le(farEntry, 8, 0x7FFFFFF0u, 4);
  Bytes hugeEntry = fixture::qvx({with_size(Qv{"QV00", 2, 2, {px({1, 2, 3, 4})}}, 0x80000000)});
  Bytes badEntry = fixture::qvx({fixture::qv("QVZA", 2, 2, {px({1, 2, 3, 4})})});
  Bytes wrongMagic = good;
  wrongMagic[1] = 'a';
  // The two functions differ once the table has been read. An entry that can't be read is 0 for
  // the loader but -1 for the format query, and an entry claiming 2 GiB fails with -100 only in
  // the loader, as the query still returns -48 from the magic.
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t drawn;   // tazu_PCP2BLoad, index 0
    std::int32_t format;  // tazu_GetQVXFormat, index 0
  } cases[] = {
      {"wrong magic", wrongMagic, 0, 0},
      {"magic cut short", Bytes(good.begin(), good.begin() + 3), 0, 0},
      {"count cut short", Bytes(good.begin(), good.begin() + 6), -1, -1},
      {"table cut short", Bytes(good.begin(), good.begin() + 10), -1, -1},
      {"entry beyond the file", farEntry, 0, -1},
      {"entry cut short", Bytes(good.begin(), good.begin() + 14), 0, -1},
      {"entry magic out of range", badEntry, 0, -'Z'},
      {"entry of 2 GiB", hugeEntry, -100, -48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file("bad.qvx", c.file));
    EXPECT_EQ(loadB("bad.qvx", 0), c.drawn);
    EXPECT_EQ(format("bad.qvx", 0), c.format);
    EXPECT_TRUE(untouched());
  }
  // A missing file counts as nothing to do: both calls return 0, not the -1 of a damaged
  // container.
  EXPECT_EQ(loadB("missing.qvx", 0), 0);
  EXPECT_EQ(format("missing.qvx", 0), 0);
}

}  // namespace
