/*
 * Checks the sprite slot exports by calling them on small screens held in memory and comparing
 * whole buffers with simple loops written here. A test fills a slot by capture, by make_slot or
 * from an image file, may compress it, then draws it or reads it back. Slots, clip corners, the
 * allocation failure counter and the archive state are globals, so the fixtures reset them around
 * each test, and a test must set its position and clip before it draws. Slot and screen buffers
 * hold the bottom row first, while positions count rows from the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "platform/native/controls.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::px;
using fixture::skip;
using fixture::write_file;

namespace {

// The models compare a pixel with the key as an int and skip keys outside 0..255, so -1 makes a
// draw opaque.
constexpr std::int32_t kNoKey = -1;

class Chibi : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // The slots are freed before the globals are cleared, so a buffer a test left behind is released
  // through the export itself and a leak checker stays quiet.
  void TearDown() override {
    chibi_AllFree(0, 0, 0, 0);
    reset();
  }
  // Clearing the initialised flag lets chibi_Init act as a first call again. A failure counter of
  // 0 means no allocation is made to fail, and an all-zero clip still admits pixel (0, 0), as its
  // corners are inclusive.
  static void reset() {
    g_chibi_initialised = 0;
    g_chibi_clip = {};
    g_chibi_fail_alloc = 0;
    g_dpm = {};
    platform::native::reset_controls();
  }
};

// No range check: n must be a real slot number, 0 to 2047. Tests of numbers outside that go
// through the exports instead.
ChibiSlot& slot(int n) { return g_chibi[n]; }

// The exports answer with negated values, so a slot 8 wide gives -8 and a flag that is set gives
// -1. An empty slot gives 0.
std::int32_t info(int n, int code) { return chibi_GetInfo(I(n), I(code), 0, 0); }

// A plain 8-bit slot holding `pixels` (rows bottom-up), as a capture or a load leaves it.
void make_slot(int n, int w, int h, const Bytes& pixels) {
  // The old buffer goes first, since the fields below are simply overwritten. With last given as
  // 0, just slot n is released.
  chibi_Free(I(n), 0, 0, 0);
  ChibiSlot& s = g_chibi[n];
  s.width = w;
  s.height = h;
  // Plain 8-bit slots carry four spare bytes after their pixels, as a capture makes them. A failed
  // ASSERT here leaves this helper but not the test that called it.
  ASSERT_TRUE(chibi_fill_buffer(s, static_cast<std::int64_t>(pixels.size()) + 4));
  std::memcpy(s.data, pixels.data(), pixels.size());
}

// Pixels with long runs of equal bytes between stretches of varied ones, zeros among them.
Bytes runny(std::size_t n, std::uint32_t seed) {
  // The pattern repeats every 60 bytes: 20 varied, 20 equal to the seed's low byte, 20 varied.
  // Varied bytes lie in 0..3, so colour 0 is common. The generator steps during the runs too, and
  // the same seed and length give the same bytes.
  Bytes b(n);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = ((i / 20) % 3 == 1) ? static_cast<std::uint8_t>(seed)
                               : static_cast<std::uint8_t>((x >> 16) % 4);
  }
  return b;
}

// What the plain loop gives inside the buffer: slot pixel (c, r), r the buffer row from the
// bottom, lands at byte (sh - y - h + r) * sw + x + c of the screen, `bpp` bytes a pixel,
// and is written only where it lies inside the buffer.
Bytes model_put(Bytes screen, int sw, int sh, int bpp, const Bytes& pixels, int w, int h, int x,
                int y, int key) {
  // Worked example for one byte a pixel: on a 24 x 8 screen, a slot 4 rows high at (2, 3) has its
  // bottom row on screen row 6, which is buffer row 1. Pixel c = 0, r = 0 goes to (8 - 3 - 4 + 0)
  // * 24 + 2 = 26.
  const std::int64_t size = std::int64_t{sw} * sh * bpp;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const std::uint8_t* v = &pixels[(std::size_t(r) * w + c) * bpp];
      // The key applies to 8-bit pixels alone; full-colour draws have no transparent colour here.
      if (bpp == 1 && key >= 0 && key <= 255 && *v == key) continue;
      const std::int64_t off = ((std::int64_t{sh} - y - h + r) * sw + x + c) * bpp;
      // The test is on the buffer offset, not on the column. A pixel past the right edge therefore
      // runs on into the next buffer row, which is the screen row above, and only what falls
      // outside the whole buffer is dropped.
      if (off < 0 || off + bpp > size) continue;
      for (int k = 0; k < bpp; ++k) screen[off + k] = v[k];
    }
  }
  return screen;
}

// The slot that a capture of w x h at (x, y) should give: in-buffer bytes, 0 elsewhere.
Bytes model_capture(const Bytes& screen, int sw, int sh, int bpp, int w, int h, int x, int y) {
  // Starts from zeros, so a pixel whose offset falls outside the screen's buffer stays 0. Columns
  // past an edge still read the neighbouring row, by the same offset rule as in model_put.
  Bytes out(std::size_t(w) * h * bpp, 0);
  const std::int64_t size = std::int64_t{sw} * sh * bpp;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const std::int64_t off = ((std::int64_t{sh} - y - h + r) * sw + x + c) * bpp;
      if (off < 0 || off + bpp > size) continue;
      for (int k = 0; k < bpp; ++k) out[(std::size_t(r) * w + c) * bpp + k] = screen[off + k];
    }
  return out;
}

Bytes slot_bytes(int n, std::int64_t count) { return Bytes(slot(n).data, slot(n).data + count); }

// Each word is appended low byte first, so 0x04030201 gives the pixels 1, 2, 3, 4 from left to
// right.
Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (std::uint32_t w : ws) fixture::put_le(b, w, 4);
  return b;
}

// ---- slot table and capture ----

TEST_F(Chibi, FreeClampsAndReleasesARangeOnlyWhenFirstIsBelowLast) {
  // Both numbers are clamped to 0..2047. A range is released when first is below last, and
  // otherwise just first: (5, 2) frees slot 5, and (-1, -5) frees slot 0.
  struct Case {
    std::int64_t first, last;
    std::vector<int> released;
  } cases[] = {
      {5, 2, {5}},           {7, 0, {7}},       {2, 5, {2, 3, 4, 5}},
      {-3, 3, {0, 1, 2, 3}}, {3000, 0, {2047}}, {2045, 99999, {2045, 2046, 2047}},
      {-1, -5, {0}},         {2048, 0, {2047}},
  };
  TestScreen screen(8, 1);
  // Includes neighbours of the released ranges, so that a release that goes one slot too far is
  // noticed. They are refilled for each case, because the case before has emptied some of them.
  const std::vector<int> filled = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2044, 2045, 2046, 2047};
  for (const Case& c : cases) {
    for (int n : filled) chibi_Get(screen.arg(), I(n), I(4), I(1));
    EXPECT_EQ(chibi_Free(I(c.first), I(c.last), 0, 0), 0);
    for (int n : filled) {
      const bool gone = std::find(c.released.begin(), c.released.end(), n) != c.released.end();
      EXPECT_EQ(slot(n).data == nullptr, gone) << c.first << "," << c.last << " slot " << n;
      if (gone) {
        EXPECT_EQ(slot(n).width, 0);
      }
    }
  }
}

// Codes 1 and 2 give the sides, 3 the compressed flag and 4 the full-colour flag. A filled slot
// answers -1 to code 5, and to code 0 as well.
TEST_F(Chibi, InfoCodes) {
  TestScreen screen(16, 4);
  chibi_Get(screen.arg(), I(3), I(7), I(2));
  EXPECT_EQ(info(3, 1), -4);  // 7 rounds down to whole words
  EXPECT_EQ(info(3, 2), -2);
  EXPECT_EQ(info(3, 3), 0);
  EXPECT_EQ(info(3, 4), 0);
  EXPECT_EQ(info(3, 5), -1);
  EXPECT_EQ(info(3, 0), -1);
  chibi_Compress(I(3), 0, 0, 0);
  EXPECT_EQ(info(3, 3), -1);

  TestScreen full(8, 4, 3);
  chibi_GetF(full.arg(), I(4), I(3), I(1));
  EXPECT_EQ(info(4, 4), -1);
  EXPECT_EQ(info(4, 1), -2);
  for (int code : {1, 2, 3, 4, 5}) {
    EXPECT_EQ(info(9, code), 0);  // empty
    EXPECT_EQ(info(-1, code), 0);
    EXPECT_EQ(info(2048, code), 0);
  }
}

// An 8-bit width is cut towards zero to a multiple of 4, so -7 becomes -4. The full-colour cases
// fit a row cut to whole words of bytes and then to whole pixels: 10 pixels are 30 bytes, cut to
// 28, which hold 9 pixels.
TEST_F(Chibi, CaptureWidthRounding) {
  struct Case {
    bool full;
    int w, expect;
  } cases[] = {{false, 7, 4},  {false, 8, 8}, {false, 3, 0}, {false, -7, -4},
               {true, 8, 8},   {true, 9, 8},  {true, 10, 9}, {true, 11, 10},
               {true, 12, 12}, {true, 1, 0},  {true, 2, 1},  {true, -10, -9}};
  TestScreen screen(16, 2, 3);
  for (const Case& c : cases) {
    (c.full ? chibi_GetF : chibi_Get)(screen.arg(), I(1), I(c.w), I(2));
    EXPECT_EQ(slot(1).width, c.expect) << c.w << (c.full ? " full colour" : "");
    EXPECT_NE(slot(1).data, nullptr);
  }
}

TEST_F(Chibi, CaptureTakesTheRectangleAtTheCurrentPositionBottomRowFirst) {
  TestScreen screen(12, 6);
  screen.fill_pattern();
  screen.at(4, 1);
  EXPECT_EQ(chibi_Get(screen.arg(), I(2), I(8), I(3)), 0);
  Bytes expect;
  // With the position at (4, 1) and three rows, screen rows 1 to 3 are taken, and the slot begins
  // with row 3.
  for (int y = 3; y >= 1; --y)
    for (int x = 4; x < 12; ++x) expect.push_back(screen.px(x, y));
  EXPECT_EQ(slot_bytes(2, 24), expect);
  EXPECT_EQ(slot(2).size, 28);  // four spare bytes

  TestScreen full(5, 3, 3);
  full.fill_pattern();
  full.at(1, 1);
  chibi_GetF(full.arg(), I(2), I(6), I(2));  // 6 -> 5 pixels, 15 bytes a row
  ASSERT_EQ(slot(2).width, 5);
  // 5 * 2 pixels of 3 bytes make exactly 30: a full-colour capture has no spare word, unlike the
  // 8-bit one above.
  EXPECT_EQ(slot(2).size, 30);
  EXPECT_EQ(slot_bytes(2, 30), model_capture(full.mem, 5, 3, 3, 5, 2, 1, 1));
}

TEST_F(Chibi, CaptureOutOfRangeSlotChangesNothing) {
  TestScreen screen(8, 2);
  // The two end slots are filled first. Were a bad number clamped, as chibi_Free clamps it, the
  // captures below would land in one of them and its width would change from 8 to 4.
  chibi_Get(screen.arg(), I(0), I(8), I(2));
  chibi_Get(screen.arg(), I(2047), I(8), I(2));
  for (std::int64_t n : {-1, 2048, 1 << 20}) {
    EXPECT_EQ(chibi_Get(screen.arg(), I(n), I(4), I(1)), 0);
    EXPECT_EQ(chibi_GetF(screen.arg(), I(n), I(4), I(1)), 0);
  }
  EXPECT_EQ(slot(0).width, 8);
  EXPECT_EQ(slot(2047).width, 8);
}

TEST_F(Chibi, CaptureReadsOnlyInsideTheScreen) {
  struct Case {
    int bpp, w, h, x, y;
  } cases[] = {{1, 16, 4, -6, -2}, {1, 16, 4, 20, 6},   {1, 8, 3, 10, 2},
               {1, 32, 2, 0, 0},   {1, 4, 2, 100, 100}, {1, 12, 20, -3, -8},
               {3, 9, 3, -2, 1},   {3, 10, 4, 6, 5},    {3, 5, 2, 0, -1}};
  for (const Case& c : cases) {
    TestScreen screen(12, 6, c.bpp);
    screen.fill_pattern(3);
    screen.at(c.x, c.y);
    (c.bpp == 3 ? chibi_GetF : chibi_Get)(screen.arg(), I(1), I(c.w), I(c.h));
    // The export may have rounded the width, so the model is given the slot's own: a request for
    // 10 full-colour pixels is compared as 9.
    const int w = slot(1).width;
    ASSERT_NE(slot(1).data, nullptr);
    EXPECT_EQ(slot_bytes(1, std::int64_t{w} * c.h * c.bpp),
              model_capture(screen.mem, 12, 6, c.bpp, w, c.h, c.x, c.y))
        << c.bpp << " " << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
}

TEST_F(Chibi, RefillAndFailedAllocation) {
  TestScreen screen(8, 4);
  chibi_Get(screen.arg(), I(6), I(8), I(4));
  chibi_Get(screen.arg(), I(6), I(4), I(2));  // the old buffer is freed (leak check)
  EXPECT_EQ(slot(6).size, 12);
  // A value of 1 fails the next slot allocation. By then the old buffer is gone and the new sides
  // are already written, so code that asks whether a slot is empty must look at data and not at
  // width or height.
  g_chibi_fail_alloc = 1;
  chibi_Get(screen.arg(), I(6), I(8), I(3));
  EXPECT_EQ(slot(6).data, nullptr);  // empty rather than holding the old image
  EXPECT_EQ(slot(6).width, 8);
  EXPECT_EQ(slot(6).height, 3);
  EXPECT_EQ(info(6, 1), 0);
}

TEST_F(Chibi, InitEmptiesOnceAndOnlyOnce) {
  TestScreen screen(8, 1);
  chibi_Get(screen.arg(), I(1), I(8), I(1));
  // The fixture cleared the initialised flag, so this call empties the table. The second call
  // finds the flag set and must leave the newly captured slot alone.
  EXPECT_EQ(chibi_Init(0, 0, 0, 0), 0);
  EXPECT_EQ(slot(1).data, nullptr);  // freed, not dropped (leak check)
  chibi_Get(screen.arg(), I(1), I(8), I(1));
  EXPECT_EQ(chibi_Init(0, 0, 0, 0), 0);
  EXPECT_EQ(info(1, 1), -8);
}

TEST_F(Chibi, ZeroNegativeAndOverflowingSizes) {
  TestScreen screen(8, 4);
  screen.fill_pattern();
  const Bytes before = screen.mem;
  // Two negative sides count as no pixels even though their product is positive. 65536 x 65537 is
  // 2^32 + 65536, which would wrap to a plausible 65536 in 32 bits, so it must be refused rather
  // than filled.
  struct Case {
    int w, h;
    bool filled;
  } cases[] = {{8, 0, true},          {3, 4, true},        {-8, -2, true},        {8, -1, true},
               {65536, 65537, false}, {1 << 30, 8, false}, {-65536, -65536, true}};
  for (const Case& c : cases) {
    chibi_Get(screen.arg(), I(2), I(c.w), I(c.h));
    EXPECT_EQ(slot(2).data != nullptr, c.filled) << c.w << "x" << c.h;
    if (!c.filled) continue;
    EXPECT_EQ(slot(2).size, 4);  // no pixels, the spare word only
    chibi_Put(screen.arg(), I(2), I(0), 0);
    chibi_PutM(screen.arg(), I(2), I(256), 0);
    // With no pixels the stream is just its first link word, four bytes, and drawing it afterwards
    // must leave the screen as it was.
    EXPECT_EQ(chibi_Compress(I(2), 0, 0, 0), -4);
    chibi_Put(screen.arg(), I(2), I(0), 0);
    EXPECT_EQ(screen.mem, before);
  }
  TestScreen full(8, 4, 3);
  chibi_GetF(full.arg(), I(3), I(-4), I(5));
  EXPECT_NE(slot(3).data, nullptr);
  chibi_Put(full.arg(), I(3), 0, 0);
  chibi_GetF(full.arg(), I(3), I(0x7FFFFFFF), I(2));
  EXPECT_EQ(slot(3).data, nullptr);
}

// ---- compression ----

TEST_F(Chibi, CompressedLayouts) {
  // The first word is the byte offset of the first run record, 0 for none. Literal words stand
  // before a record, and a record is the word, its count and the offset of the next record. In
  // "three stay literal" the link, A, A, A take 16 bytes, so the record for B starts at 16. A
  // record costs 12 bytes, as much as three literals, so runs begin at four equal words.
  const std::uint32_t A = 0x04030201, B = 0xA0B0C0D0, C = 0x00000001, W = 0x55555555;
  struct Case {
    const char* what;
    Bytes plain;
    int w, h;
    Bytes packed;
  } cases[] = {
      {"eight equal words", words({W, W, W, W, W, W, W, W}), 32, 1, words({4, W, 8, 0})},
      {"three stay literal", words({A, A, A, B, B, B, B, C}), 32, 1,
       words({16, A, A, A, B, 4, 0, C})},
      {"two runs chained", words({A, A, A, A, B, B, B, B}), 32, 1, words({4, A, 4, 16, B, 4, 0})},
      {"four different", words({A, B, C, W}), 16, 1, words({0, A, B, C, W})},
      {"rows run on", words({A, A, B, B, B, B, B, B}), 8, 4, words({12, A, A, B, 6, 0})},
      // A pixel count that is no multiple of 4: whole words coded, the last bytes raw.
      {"tail bytes", Bytes(18, 7), 6, 3,
       fixture::concat({words({4, 0x07070707, 4, 0}), Bytes{7, 7}})},
      {"fewer than four pixels", Bytes{9, 8, 7}, 3, 1, Bytes{0, 0, 0, 0, 9, 8, 7}},
  };
  for (const Case& c : cases) {
    make_slot(1, c.w, c.h, c.plain);
    // The result is the packed length, negated. A second call answers 0 and leaves the slot as it
    // is.
    EXPECT_EQ(chibi_Compress(I(1), 0, 0, 0), -static_cast<std::int32_t>(c.packed.size())) << c.what;
    EXPECT_EQ(slot(1).compressed, 1);
    EXPECT_EQ(slot(1).size, static_cast<std::int64_t>(c.packed.size())) << c.what;
    EXPECT_EQ(slot_bytes(1, slot(1).size), c.packed) << c.what;
    EXPECT_EQ(chibi_Compress(I(1), 0, 0, 0), 0) << c.what;  // once only
  }
}

TEST_F(Chibi, CompressRefusesWhatItCannotCode) {
  TestScreen full(8, 2, 3);
  // The slot is filled but in full colour, so the refusal comes from its format; the calls after
  // it cover an empty slot and numbers out of range.
  chibi_GetF(full.arg(), I(1), I(8), I(2));
  EXPECT_EQ(chibi_Compress(I(1), 0, 0, 0), 0);
  EXPECT_EQ(slot(1).compressed, 0);
  EXPECT_EQ(chibi_Compress(I(5), 0, 0, 0), 0);  // empty
  EXPECT_EQ(chibi_Compress(I(-1), 0, 0, 0), 0);
  EXPECT_EQ(chibi_Compress(I(2048), 0, 0, 0), 0);
}

TEST_F(Chibi, FailedShrinkKeepsTheCompressedSlot) {
  // The others end in a run and raw pixels, so that their last record lies well before the
  // end of the buffer kept: the pixels after it are drawn all the same, and the largest slot
  // drawn through the stack buffer has its last run end just short of the pixels' end.
  Bytes endsInRun(54, 7);
  // Five varied words, a run of eight words of 7 and two raw bytes: the stream is 4 + 20 + 12 + 2
  // = 38 bytes, well inside the 58-byte buffer that is kept.
  for (int i = 0; i < 20; ++i) endsInRun[i] = static_cast<std::uint8_t>(i * 5 + 1);
  endsInRun[52] = 200;
  endsInRun[53] = 201;
  Bytes largest(8192, 9);
  // 2038 literal words, a run of nine and one more literal word give 4 + 8152 + 12 + 4 = 8172
  // bytes, against 8196 in the buffer kept.
  for (int i = 0; i < 8152; ++i) largest[i] = static_cast<std::uint8_t>(i % 251);
  for (int i = 8188; i < 8192; ++i) largest[i] = static_cast<std::uint8_t>(i);
  struct Case {
    int w, h;
    Bytes plain;
  } cases[] = {{16, 4, runny(64, 5)}, {9, 6, endsInRun}, {128, 64, largest}};
  for (const Case& c : cases) {
    const std::int64_t pixels = std::int64_t{c.w} * c.h;
    make_slot(1, c.w, c.h, c.plain);
    make_slot(2, c.w, c.h, c.plain);
    // Slot 2 holds the same pixels and shrinks normally, which gives the length and the bytes that
    // slot 1 must show when its shrink fails.
    const std::int32_t len = chibi_Compress(I(2), 0, 0, 0);
    g_chibi_fail_alloc = 1;
    EXPECT_EQ(chibi_Compress(I(1), 0, 0, 0), len);
    ASSERT_NE(slot(1).data, nullptr);
    EXPECT_EQ(slot(1).compressed, 1);
    // After a failed shrink, size covers the whole old buffer, so it can be larger than the
    // stream. A reader must not find the last raw pixels by counting back from size.
    EXPECT_EQ(slot(1).size, pixels + 4);  // still the plain buffer
    EXPECT_EQ(slot_bytes(1, -len), slot_bytes(2, -len));
    const int sw = c.w + 4, sh = c.h + 2;
    TestScreen screen(sw, sh);
    screen.at(2, 1);
    chibi_Put(screen.arg(), I(1), 0, 0);
    EXPECT_EQ(screen.mem,
              model_put(Bytes(std::size_t(sw) * sh, 0), sw, sh, 1, c.plain, c.w, c.h, 2, 1, kNoKey))
        << c.w << "x" << c.h;
  }
}

// ---- drawing ----

// Plain, transparent and compressed draws against the plain loop, on and off the screen,
// including widths that are no multiple of 4 and slots wider than the screen.
TEST_F(Chibi, DrawsMatchThePlainLoopWhereverTheSlotLies) {
  struct Size {
    int w, h;
  } sizes[] = {{16, 4}, {24, 3}, {5, 3}, {7, 2}, {1, 1}, {3, 1}, {40, 2}, {8, 12}};
  struct Pos {
    int x, y;
  } positions[] = {{0, 0},  {3, 2},       {0, 5}, {-5, 1}, {10, -3},
                   {20, 6}, {-100, -100}, {0, 7}, {23, 7}, {-30, 2}};
  const int sw = 24, sh = 8;
  int seed = 1;
  for (const Size& z : sizes) {
    // Each size gets its own seed, so the run value and the varied stretches differ from size to
    // size.
    const Bytes plain = runny(std::size_t(z.w) * z.h, static_cast<std::uint32_t>(seed++));
    make_slot(1, z.w, z.h, plain);
    make_slot(2, z.w, z.h, plain);
    ASSERT_LT(chibi_Compress(I(2), 0, 0, 0), 0);
    for (const Pos& p : positions) {
      TestScreen screen(sw, sh);
      screen.fill_pattern();
      screen.at(p.x, p.y);
      const Bytes before = screen.mem;
      const Bytes opaque = model_put(before, sw, sh, 1, plain, z.w, z.h, p.x, p.y, kNoKey);
      const std::string where = std::to_string(z.w) + "x" + std::to_string(z.h) + " at " +
                                std::to_string(p.x) + "," + std::to_string(p.y);
      chibi_Put(screen.arg(), I(1), I(0), 0);
      EXPECT_EQ(screen.mem, opaque) << "opaque " << where;
      screen.mem = before;
      chibi_Put(screen.arg(), I(1), I(1), 0);
      EXPECT_EQ(screen.mem, model_put(before, sw, sh, 1, plain, z.w, z.h, p.x, p.y, 0))
          << "transparent " << where;
      // The transparency flag has no effect on a compressed slot: pixels of colour 0 are written
      // with either value.
      for (int flag : {0, 1}) {
        screen.mem = before;
        chibi_Put(screen.arg(), I(2), I(flag), 0);
        EXPECT_EQ(screen.mem, opaque) << "compressed " << where;
      }
    }
  }
}

TEST_F(Chibi, TransparentDrawKeepsTheScreenUnderColourZero) {
  TestScreen screen(8, 2);
  screen.fill(9);
  // Slot and screen have the same shape and row order here, so the expected memory can be read
  // against the slot byte by byte: with the flag set, each 0 leaves the 9 beneath it.
  make_slot(1, 8, 2, Bytes{0, 1, 0, 2, 3, 0, 0, 4, 5, 0, 6, 0, 0, 0, 7, 8});
  chibi_Put(screen.arg(), I(1), I(1), 0);  // full width at x 0: one contiguous block
  EXPECT_EQ(screen.mem, (Bytes{9, 1, 9, 2, 3, 9, 9, 4, 5, 9, 6, 9, 9, 9, 7, 8}));
  chibi_Put(screen.arg(), I(1), I(0), 0);
  EXPECT_EQ(screen.mem, (Bytes{0, 1, 0, 2, 3, 0, 0, 4, 5, 0, 6, 0, 0, 0, 7, 8}));
  EXPECT_EQ(chibi_Put(screen.arg(), I(3), I(0), 0), 0);  // empty slot
  EXPECT_EQ(chibi_Put(screen.arg(), I(2048), I(0), 0), 0);
  EXPECT_EQ(chibi_Put(0, I(1), I(0), 0), 0);  // no screen
}

TEST_F(Chibi, FullColourDraws) {
  TestScreen source(10, 6, 3);
  source.fill_pattern(11);
  // A slot as large as the screen covers it whatever the current position.
  source.at(0, 0);
  chibi_GetF(source.arg(), I(1), I(11), I(6));  // 11 rounds to 10
  ASSERT_EQ(slot(1).width, 10);
  TestScreen screen(10, 6, 3);
  screen.at(4, 3);
  EXPECT_EQ(chibi_Put(screen.arg(), I(1), I(1), 0), 0);
  EXPECT_EQ(screen.mem, source.mem);

  struct Case {
    // Widths are rounded on capture: 30 becomes 29, still wider than the 10-pixel screen. Each row
    // then runs over the start of the next one, and the later row, drawn after it, wins.
    int w, h, x, y;
  } cases[] = {{8, 3, 1, 2}, {9, 2, 0, 0}, {10, 3, 2, 1}, {6, 4, -3, -1},
               {5, 5, 7, 4}, {9, 6, 2, 0}, {30, 2, 0, 1}, {1, 1, 9, 5}};
  for (const Case& c : cases) {
    source.at(1, 0);
    chibi_GetF(source.arg(), I(2), I(c.w), I(c.h));
    const ChibiSlot& s = slot(2);
    // Rows of their own, so that the order shows where rows land on one another.
    for (std::int64_t i = 0; i < s.size; ++i) s.data[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const Bytes pixels = slot_bytes(2, s.size);
    screen.fill(0x44);
    screen.at(c.x, c.y);
    const Bytes before = screen.mem;
    chibi_Put(screen.arg(), I(2), I(0), 0);
    EXPECT_EQ(screen.mem, model_put(before, 10, 6, 3, pixels, s.width, s.height, c.x, c.y, kNoKey))
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
  // Captured and drawn back in place, the pixels come back unchanged, 4k + 1 wide too.
  source.at(2, 1);
  chibi_GetF(source.arg(), I(3), I(6), I(4));
  ASSERT_EQ(slot(3).width, 5);
  screen.mem = source.mem;
  screen.at(2, 1);
  // The screen already equals the source, so drawing the slot at once could pass without writing
  // anything. Drawing the inverted pixels first spoils the rectangle, and the second draw has to
  // restore it.
  for (int i = 0; i < 5 * 4 * 3; ++i) slot(3).data[i] ^= 0xFF;
  chibi_Put(screen.arg(), I(3), 0, 0);
  for (int i = 0; i < 5 * 4 * 3; ++i) slot(3).data[i] ^= 0xFF;
  chibi_Put(screen.arg(), I(3), 0, 0);
  EXPECT_EQ(screen.mem, source.mem);
}

TEST_F(Chibi, HugeCompressedRunCostsOnlyTheRowsOnTheScreen) {
  // 4 x 2^28 pixels of one word: a single run record. Only its last five rows reach the screen.
  const int h = 1 << 28;
  // Built by hand, as the plain form would need 2^30 bytes. The slot is one word wide, so the
  // count is also the number of rows, and the whole stream is 16 bytes.
  const Bytes packed = words({4, 0x04030201, static_cast<std::uint32_t>(h), 0});
  ChibiSlot& s = slot(1);
  s.width = 4;
  s.height = h;
  s.compressed = 1;
  ASSERT_TRUE(chibi_fill_buffer(s, static_cast<std::int64_t>(packed.size())));
  std::memcpy(s.data, packed.data(), packed.size());
  TestScreen screen(8, 8);
  // The bottom row lands on screen row (5 - h) + h - 1 = 4. Rows 0 to 4 are covered and the rest
  // of the slot lies above the screen.
  screen.at(2, 5 - h);
  const auto start = std::chrono::steady_clock::now();
  chibi_Put(screen.arg(), I(1), 0, 0);
  // Walking every row of the run takes seconds; stepping over them, microseconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(screen.px(x, y), y < 5 && x >= 2 && x < 6 ? x - 1 : 0) << x << "," << y;
}

// Compressed slots either side of the size expanded in a buffer on the stack (8192 pixels)
// draw what their plain form draws, wherever they lie on the screen.
TEST_F(Chibi, CompressedSlotsAroundTheStackBufferDrawAsPlain) {
  // 16 * 512 is exactly 8192 pixels, the largest size that uses the stack buffer; 513 rows is the
  // first height beyond it.
  for (int h : {512, 513, 514, 520}) {  // 16 pixels wide
    Bytes pixels(static_cast<std::size_t>(16 * h));
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i / 48) % 2 != 0 ? 5 : i * 7 + 1);  // runs, literals
    // At y = h - 1 only the slot's top three rows are on the screen, and they come last in the
    // stream, so the expander must get through the rest correctly. At y = 0 the whole slot shows.
    for (int y : {h - 1, 0}) {
      make_slot(1, 16, h, pixels);
      TestScreen plain(24, h + 2), packed(24, h + 2);
      plain.at(3, y);
      packed.at(3, y);
      chibi_Put(plain.arg(), I(1), 0, 0);
      ASSERT_LT(chibi_Compress(I(1), 0, 0, 0), 0);
      chibi_Put(packed.arg(), I(1), 0, 0);
      EXPECT_EQ(packed.mem, plain.mem) << "height " << h << " at " << y;
    }
  }
}

// ---- clip rectangle and key colour ----

Bytes model_putm(Bytes screen, int sw, int sh, const Bytes& pixels, int w, int h, int x, int y,
                 std::int32_t key, ChibiClip clip) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Unlike model_put, this works in screen coordinates and drops a pixel past a side edge
      // instead of letting it run on into the next row.
      const std::int64_t sx = std::int64_t{x} + c, sy = std::int64_t{y} + h - 1 - r;
      const std::uint8_t v = pixels[std::size_t(r) * w + c];
      if (sx < clip.x1 || sx > clip.x2 || sy < clip.y1 || sy > clip.y2) continue;
      // The comparison is between ints, so keys such as 256 and -1 match no byte and draw
      // everything.
      if (sx < 0 || sx >= sw || sy < 0 || sy >= sh || v == key) continue;
      screen[(sh - 1 - sy) * sw + sx] = v;
    }
  return screen;
}

TEST_F(Chibi, SetClipCorners) {
  // The stored corners are inclusive: 10 + 5 - 1 = 14 and 20 + 5 - 1 = 24. A height of 0 puts y2
  // just above y1, so no row passes.
  EXPECT_EQ(chibi_SetCLIP(I(10), I(20), I(5), I(5)), 0);
  EXPECT_EQ(g_chibi_clip.x1, 10);
  EXPECT_EQ(g_chibi_clip.y1, 20);
  EXPECT_EQ(g_chibi_clip.x2, 14);
  EXPECT_EQ(g_chibi_clip.y2, 24);
  chibi_SetCLIP(I(INT32_MAX), I(-3), I(2), I(0));
  EXPECT_EQ(g_chibi_clip.x2, INT32_MIN);  // the host's wrapping arithmetic
  EXPECT_EQ(g_chibi_clip.y2, -4);
}

TEST_F(Chibi, PutMDrawsInsideTheClipAndTheScreenOnly) {
  // The run bytes are 9 and the others lie in 0..3, so the keys 0, 2 and 9 each leave out real
  // pixels, while 256 and -1 leave out none.
  const Bytes pixels = runny(16 * 16, 9);
  make_slot(1, 16, 16, pixels);
  struct Clip {
    int x, y, w, h;
  } clips[] = {
      {10, 20, 5, 5}, {-50, -50, 1000, 1000}, {0, 0, 40, 40}, {30, 5, -3, 8}, {38, 38, 10, 10}};
  struct Pos {
    int x, y;
  } positions[] = {{5, 15}, {-3, 30}, {30, -8}, {0, 0}, {12, 12}};
  for (const Clip& k : clips)
    for (const Pos& p : positions)
      for (std::int32_t key : {256, 0, 9, -1, 2}) {
        TestScreen screen(40, 40);
        screen.fill_pattern();
        screen.at(p.x, p.y);
        // The clip is set before the model runs, because the model takes its corners from the same
        // global. The arithmetic behind those corners is checked in SetClipCorners.
        chibi_SetCLIP(I(k.x), I(k.y), I(k.w), I(k.h));
        const Bytes expect =
            model_putm(screen.mem, 40, 40, pixels, 16, 16, p.x, p.y, key, g_chibi_clip);
        EXPECT_EQ(chibi_PutM(screen.arg(), I(1), I(key), 0), 0);
        EXPECT_EQ(screen.mem, expect) << "clip " << k.x << "," << k.y << " " << k.w << "x" << k.h
                                      << " at " << p.x << "," << p.y << " key " << key;
      }
}

TEST_F(Chibi, PutMDrawsOnlyPlainPaletteSlots) {
  TestScreen screen(8, 8);
  make_slot(1, 8, 8, Bytes(64, 3));
  // Before any clip rectangle is set, only pixel (0, 0) can be drawn.
  chibi_PutM(screen.arg(), I(1), I(256), 0);
  Bytes expect(64, 0);
  // Pixel (0, 0) is the start of the top row, which is the last of the eight rows in the buffer,
  // at byte 56.
  expect[7 * 8] = 3;
  EXPECT_EQ(screen.mem, expect);

  chibi_SetCLIP(I(0), I(0), I(8), I(8));
  screen.fill(0);
  chibi_Compress(I(1), 0, 0, 0);
  TestScreen full(8, 8, 3);
  chibi_GetF(full.arg(), I(2), I(8), I(8));
  // In turn a compressed slot, a full-colour one, an empty one and a number out of range. Each is
  // ignored with result 0.
  for (int n : {1, 2, 3, 2048}) EXPECT_EQ(chibi_PutM(screen.arg(), I(n), I(256), 0), 0);
  EXPECT_EQ(screen.mem, Bytes(64, 0));
}

// ---- loading from images ----

class ChibiLoad : public Chibi {
 protected:
  // The base class resets the globals first. If the temporary directory cannot be made, the fatal
  // failure here keeps the test body from running.
  void SetUp() override {
    Chibi::SetUp();
    ASSERT_TRUE(dir.ok());
  }
  // The archive text passed here stays in force for later loadQVX calls, which have no such
  // argument; ThroughTheArchive depends on this.
  std::int32_t loadQV(std::int64_t n, const char* name, std::int64_t bg, const char* archive = "") {
    std::string text = archive;
    return chibi_LoadQV(I(n), A(name), I(bg), A(text.data()));
  }
  std::int32_t loadQVX(std::int64_t n, const char* name, std::int64_t index, std::int64_t bg) {
    return chibi_LoadQVX(I(n), A(name), I(index), I(bg));
  }
  // The slot's pixels top row first, as the image is stored.
  Bytes top_down(int n) {
    // Fits plain 8-bit slots only: it steps by width bytes a row, so a full-colour or compressed
    // slot would come out wrong.
    const ChibiSlot& s = slot(n);
    Bytes out;
    for (int r = s.height - 1; r >= 0; --r)
      out.insert(out.end(), s.data + std::size_t(r) * s.width,
                 s.data + std::size_t(r + 1) * s.width);
    return out;
  }

  TempDir dir;
};

// Counts from 1 by default, so that a 0 in a loaded slot shows a pixel that the image did not
// write. Values wrap past 255.
Bytes sequence(int n, int first = 1) {
  Bytes b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

TEST_F(ChibiLoad, LoadsAQvFileIntoAPlainSlot) {
  const Bytes image = sequence(16 * 8);
  ASSERT_TRUE(write_file("a.qv", fixture::qv("QV00", 16, 8, {px(image)})));
  EXPECT_EQ(loadQV(5, "a.qv", -1), 0);
  EXPECT_EQ(info(5, 1), -16);
  EXPECT_EQ(info(5, 2), -8);
  EXPECT_EQ(info(5, 3), 0);
  EXPECT_EQ(info(5, 4), 0);
  EXPECT_EQ(slot(5).size, 16 * 8 + 4);
  EXPECT_EQ(top_down(5), image);

  // Loaded, compressed and drawn, the image lands at the current position.
  EXPECT_LT(chibi_Compress(I(5), 0, 0, 0), 0);
  TestScreen screen(20, 10);
  screen.at(3, 1);
  chibi_Put(screen.arg(), I(5), 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(screen.px(3 + x, 1 + y), image[y * 16 + x]);
}

TEST_F(ChibiLoad, ThroughTheArchive) {
  fixture::Dpmx d;
  d.entries = {{"pic.qv", fixture::qv("QV01", 2, 3, {px({1, 2, 3, 4, 5, 6})})},
               {"box.qvx", fixture::qvx({fixture::qv("QV00", 1, 1, {px({7})}),
                                         fixture::qv("QV00", 2, 1, {px({8, 9})})})}};
  ASSERT_TRUE(write_file("pack.bin", fixture::placed_at(300, fixture::dpmx(d))));
  // Before any archive text has been passed, the container loader reads plain files.
  ASSERT_TRUE(write_file("box.qvx", fixture::qvx({fixture::qv("QV00", 1, 1, {px({42})})})));
  EXPECT_EQ(loadQVX(2, "box.qvx", 0, -1), 0);
  EXPECT_EQ(top_down(2), Bytes{42});

  // The number after the comma is where the archive starts in the file, matching placed_at(300),
  // and the entry is found although the case of its name differs.
  EXPECT_EQ(loadQV(1, "PIC.QV", -1, "pack.bin,300"), 0);
  EXPECT_EQ(top_down(1), (Bytes{1, 4, 2, 5, 3, 6}));  // by columns
  // The same name now finds the archive's container, whose image 1 holds 8 and 9, and not the file
  // on disk that holds 42.
  EXPECT_EQ(loadQVX(2, "box.qvx", 1, -1), 0);
  EXPECT_EQ(top_down(2), (Bytes{8, 9}));
}

TEST_F(ChibiLoad, WrongMagicOrdersDiffer) {
  ASSERT_TRUE(write_file("bad.qv", fixture::qv("PV00", 2, 2, {px({1, 2, 3, 4})})));
  ASSERT_TRUE(write_file("bad.qvx", fixture::qvx({fixture::qv("QVxx", 2, 2, {px({1, 2, 3, 4})})})));
  ASSERT_TRUE(write_file("notqvx", fixture::qv("QV00", 2, 2, {px({1, 2, 3, 4})})));
  make_slot(4, 4, 1, Bytes{1, 2, 3, 4});
  // Comparing the pointer shows that the buffer was neither freed nor replaced. The bad.qvx load
  // has to come last, since its container is valid and the slot is emptied before the inner
  // image's magic is refused.
  std::uint8_t* held = slot(4).data;
  EXPECT_EQ(loadQV(4, "bad.qv", -1), 0);
  EXPECT_EQ(loadQV(4, "missing.qv", -1), 0);
  EXPECT_EQ(loadQVX(4, "notqvx", 0, -1), 0);
  EXPECT_EQ(loadQVX(4, "missing.qvx", 0, -1), 0);
  EXPECT_EQ(slot(4).data, held);  // untouched
  EXPECT_EQ(loadQVX(4, "bad.qvx", 0, -1), 0);
  EXPECT_EQ(slot(4).data, nullptr);  // the container loader has already emptied it
}

TEST_F(ChibiLoad, EntryIndexAndSlotRange) {
  const Bytes e0 = fixture::qv("QV00", 2, 1, {px({1, 2})});
  const Bytes e1 = fixture::qv("QV00", 1, 2, {px({3, 4})});
  ASSERT_TRUE(write_file("two.qvx", fixture::qvx({e0, e1})));
  ASSERT_TRUE(write_file("a.qv", e0));
  make_slot(4, 4, 1, Bytes{9, 9, 9, 9});
  // An index outside the table gives -1 and is noticed before the slot is emptied, so the old
  // width of 4 remains.
  for (std::int64_t index : {2, -1, 1000, INT32_MIN}) {
    EXPECT_EQ(loadQVX(4, "two.qvx", index, -1), -1) << index;
    EXPECT_EQ(slot(4).width, 4);
  }
  EXPECT_EQ(loadQVX(4, "two.qvx", 1, -1), 0);
  EXPECT_EQ(top_down(4), (Bytes{3, 4}));
  // The slot number is looked at after the magic (and the index) but before the size: an
  // image too big to allocate is never reached, while a bad index is still reported.
  fixture::Qv huge{"QV00", 2, 1, {px({1, 2})}};
  // A block of 2^31 bytes cannot be loaded, so a result other than -100 proves that the loader
  // stopped before looking at the size.
  huge.dataSize = 0x80000000u;
  ASSERT_TRUE(write_file("huge.qv", fixture::qv(huge)));
  ASSERT_TRUE(write_file("huge.qvx", fixture::qvx({fixture::qv(huge)})));
  for (std::int64_t n : {-1, 2048}) {
    EXPECT_EQ(loadQV(n, "a.qv", -1), 0);
    EXPECT_EQ(loadQVX(n, "two.qvx", 0, -1), 0);
    EXPECT_EQ(loadQV(n, "huge.qv", -1), 0) << n;
    EXPECT_EQ(loadQVX(n, "huge.qvx", 0, -1), 0) << n;
    EXPECT_EQ(loadQVX(n, "two.qvx", 2, -1), -1) << n;
  }
  EXPECT_EQ(slot(4).width, 1);
  EXPECT_EQ(loadQV(4, "huge.qv", -1), -100);  // in range, the size is read and refused
}

TEST_F(ChibiLoad, BackgroundSlots) {
  // 4 x 2, every pixel skipped: what shows is the background, or 0.
  ASSERT_TRUE(write_file("clear.qv", fixture::qv("QV10", 4, 2, {skip(8)})));
  // Skips in the middle of each row.
  ASSERT_TRUE(write_file(
      "holes.qv", fixture::qv("QV10", 4, 2, {px({1}), skip(2), px({2, 3}), skip(2), px({4})})));
  const Bytes bg = Bytes{10, 11, 12, 13, 14, 15, 16, 17};  // bottom row first
  // A plain background lands as one run of bytes from the start of the buffer, so a smaller one
  // shows up in the bottom rows: a 2 x 2 slot fills one row of four. A compressed one is placed at
  // the top left instead. One wider or taller than the image is ignored, even when the pixel count
  // is equal.
  struct Case {
    const char* what;
    const char* file;
    int w, h;
    Bytes pixels;
    bool compress;
    Bytes expect;  // top row first
  } cases[] = {
      {"same size", "holes.qv", 4, 2, bg, false, {1, 15, 16, 2, 3, 11, 12, 4}},
      {"compressed, smaller: top-left", "clear.qv", 2, 1, {5, 6}, true, {5, 6, 0, 0, 0, 0, 0, 0}},
      {"plain, lower: bottom rows",
       "clear.qv",
       4,
       1,
       {5, 6, 7, 8},
       false,
       {0, 0, 0, 0, 5, 6, 7, 8}},
      {"plain, narrower: rows run on",
       "clear.qv",
       2,
       2,
       {5, 6, 7, 8},
       false,
       {0, 0, 0, 0, 5, 6, 7, 8}},
      {"wider", "clear.qv", 5, 1, sequence(5), false, Bytes(8, 0)},
      {"taller", "clear.qv", 1, 3, sequence(3), false, Bytes(8, 0)},
      {"taller, as many pixels", "clear.qv", 2, 4, sequence(8), false, Bytes(8, 0)},
  };
  for (const Case& c : cases) {
    make_slot(7, c.w, c.h, c.pixels);
    if (c.compress) chibi_Compress(I(7), 0, 0, 0);
    EXPECT_EQ(loadQV(1, c.file, 7), 0) << c.what;
    EXPECT_EQ(top_down(1), c.expect) << c.what;
  }
  for (std::int64_t bgSlot : {-1, 2048, 9, 1}) {  // out of range, empty, the slot itself
    make_slot(1, 4, 2, bg);
    EXPECT_EQ(loadQV(1, "clear.qv", bgSlot), 0);
    EXPECT_EQ(top_down(1), Bytes(8, 0)) << bgSlot;
  }
  ASSERT_TRUE(write_file("c.qvx", fixture::qvx({fixture::qv("QV10", 4, 2, {skip(8)})})));
  make_slot(7, 4, 2, bg);
  EXPECT_EQ(loadQVX(1, "c.qvx", 0, 7), 0);
  // The background went in bottom row first and top_down reads the other way, so its two rows
  // appear swapped.
  EXPECT_EQ(top_down(1), (Bytes{14, 15, 16, 17, 10, 11, 12, 13}));
}

TEST_F(ChibiLoad, FailedLoadsLeaveNothingBehind) {
  ASSERT_TRUE(write_file("a.qv", fixture::qv("QV00", 4, 2, {px(sequence(8))})));
  ASSERT_TRUE(write_file("a.qvx", fixture::qvx({fixture::qv("QV00", 4, 2, {px(sequence(8))})})));
  for (std::uint32_t which : {1u, 2u}) {  // the slot's buffer, then the image block
    for (bool container : {false, true}) {
      make_slot(3, 4, 1, Bytes{1, 2, 3, 4});
      // Whichever of the two allocations fails, the result is -100 and the slot ends up empty: the
      // image it held before is not kept.
      g_chibi_fail_alloc = which;
      EXPECT_EQ(container ? loadQVX(3, "a.qvx", 0, -1) : loadQV(3, "a.qv", -1), -100);
      EXPECT_EQ(slot(3).data, nullptr);
      EXPECT_EQ(info(3, 1), 0);
      g_chibi_fail_alloc = 0;
    }
  }
}

TEST_F(ChibiLoad, FileReadErrorsLoadNothing) {
  const Bytes image = fixture::qv("QV00", 4, 2, {px(sequence(8))});
  const Bytes other = fixture::qv("QV00", 2, 1, {px({8, 9})});
  fixture::Dpmx d;
  d.entries = {{"p.qv", image}};
  ASSERT_TRUE(write_file("a.qv", image));
  ASSERT_TRUE(write_file("a.qvx", fixture::qvx({other, image})));
  ASSERT_TRUE(write_file("pack.bin", fixture::dpmx(d)));
  // The container has 8 bytes of header and a 4-byte position for each of its two images, so image
  // 0 starts at 16 and image 1 follows it.
  const auto entry = static_cast<std::int64_t>(16 + other.size());  // of image 1
  const auto packed = static_cast<std::int64_t>(fixture::dpmx_data_offset(d, 0));
  struct Case {
    const char* what;
    const char* file;  // whose reads past the image's header fail
    std::int64_t image;
  } cases[] = {{"file", "a.qv", 0}, {"container", "a.qvx", entry}, {"archive", "pack.bin", packed}};
  for (const Case& c : cases) {
    // The case is told apart by its image offset, so the three offsets must differ: 0 for the
    // plain file, entry for the container, and anything else for the archive.
    auto load = [&] {
      if (c.image == entry) return loadQVX(3, "a.qvx", 1, -1);
      return c.image == 0 ? loadQV(3, "a.qv", -1) : loadQV(3, "p.qv", -1, "pack.bin,0");
    };
    make_slot(3, 4, 1, Bytes{1, 2, 3, 4});
    // The header can still be read, so the load gets as far as emptying the slot before the error.
    // After the controls are reset the same load must succeed, which shows that nothing is left
    // over from the failure.
    platform::native::fail_reads_past(c.file, c.image + 16);
    EXPECT_EQ(load(), -1) << c.what;
    EXPECT_EQ(slot(3).data, nullptr) << c.what;
    EXPECT_EQ(info(3, 1), 0) << c.what;
    platform::native::reset_controls();
    EXPECT_EQ(load(), 0) << c.what;
    EXPECT_EQ(top_down(3), sequence(8)) << c.what;
  }
  // A file that simply ends early is a short read: what came is drawn.
  ASSERT_TRUE(write_file("a.qv", Bytes(image.begin(), image.begin() + 19 + 5)));
  EXPECT_EQ(loadQV(3, "a.qv", -1), 0);
  EXPECT_EQ(top_down(3), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(ChibiLoad, HeadersThatContradictTheBlock) {
  fixture::Qv big;  // says 16 x 8, holds ten pixels
  big.width = 16;
  big.height = 8;
  // A stream that ends early is no error: its ten pixels fill the start of the top row and the
  // remainder is 0.
  big.items = {px(sequence(10))};
  fixture::Qv hugeSize = big;
  hugeSize.dataSize = 0x80000000u;
  fixture::Qv narrow;  // says 2 x 2, holds sixteen pixels
  narrow.width = 2;
  narrow.height = 2;
  // The image's sides decide the buffer, 2 * 2 + 4 = 8 bytes, and the twelve pixels beyond them
  // are dropped.
  narrow.items = {px(sequence(16))};
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t status;
    std::int64_t size;  // of the slot's buffer; -1 for an empty slot
  } cases[] = {
      {"short stream", fixture::qv(big), 0, 16 * 8 + 4},
      {"long stream", fixture::qv(narrow), 0, 8},
      {"huge block", fixture::qv(hugeSize), -100, -1},
      {"product overflows", fixture::qv("QV00", 65536, 65537, {px({1, 2})}), -100, -1},
      {"product wraps negative", fixture::qv("QV00", 65536, 32768, {px({1, 2})}), -100, -1},
      {"negative sides", fixture::qv("QV00", -16, -8, {px(sequence(20))}), 0, 4},
      {"zero width", fixture::qv("QV00", 0, 8, {px({1})}), 0, 4},
      {"header cut short", Bytes{'Q', 'V', '0', '0', 30, 0, 0, 0, 4, 0}, -1, -1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file("h.qv", c.file));
    // The slot is filled again for each case, so an expected -1 proves that the failed load
    // emptied it.
    make_slot(2, 4, 1, Bytes{1, 2, 3, 4});
    EXPECT_EQ(loadQV(2, "h.qv", -1), c.status) << c.what;
    EXPECT_EQ(slot(2).data == nullptr ? -1 : slot(2).size, c.size) << c.what;
  }
  ASSERT_TRUE(write_file("h.qv", fixture::qv(big)));
  loadQV(2, "h.qv", -1);
  Bytes expect = sequence(10);
  expect.resize(16 * 8, 0);
  EXPECT_EQ(top_down(2), expect);
  ASSERT_TRUE(write_file("h.qv", fixture::qv(narrow)));
  loadQV(2, "h.qv", -1);
  EXPECT_EQ(top_down(2), (Bytes{1, 2, 3, 4}));
}

TEST_F(ChibiLoad, ContainerTableBeyondReach) {
  // An entry position far beyond the file, and a count that would put the table past 2^31.
  Bytes box = fixture::qvx({fixture::qv("QV00", 1, 1, {px({1})})});
  // Byte 8 holds the position of the first image and byte 4 the count of images.
  fixture::set_le(box, 8, 0x7FFFFFF8u, 4);
  ASSERT_TRUE(write_file("far.qvx", box));
  fixture::set_le(box, 4, 0x7FFFFFFFu, 4);
  ASSERT_TRUE(write_file("many.qvx", box));
  make_slot(2, 4, 1, Bytes{1, 2, 3, 4});
  EXPECT_EQ(loadQVX(2, "far.qvx", 0, -1), 0);  // no magic there: nothing loaded
  EXPECT_EQ(slot(2).data, nullptr);
  // The index is below the forged count, so it passes that check, but its table entry would lie at
  // 8 + 4 * 0x7FFFFFF0, far past 2^31. The load must report -1 rather than wrap to some position
  // inside the file.
  EXPECT_EQ(loadQVX(2, "many.qvx", 0x7FFFFFF0, -1), -1);
  EXPECT_EQ(slot(2).data, nullptr);
}

}  // namespace
