#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "formats/exports.h"
#include "support/screens.h"

using namespace vsk;
using namespace vsk::test;

namespace {

using Rows = std::vector<std::vector<int>>;

// Rows (top first) at (x, y) of the screen.
void put(TestScreen& s, int x, int y, const Rows& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      s.px(x + static_cast<int>(c), y + static_cast<int>(r)) =
          static_cast<std::uint8_t>(rows[r][c]);
}
Rows get(TestScreen& s, int x, int y, int w, int h) {
  Rows out(h, std::vector<int>(w));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out[r][c] = s.px(x + c, y + r);
  return out;
}

TEST(RowXor, WorkedExamples) {
  struct Case {
    const char* what;
    Rows coded;
    Rows plain;
  } cases[] = {
      {"one column of three rows", {{1}, {2}, {4}}, {{6}, {7}, {5}}},
      {"two rows",
       {{0x11, 0x22, 0x33}, {0x0F, 0xF0, 0x55}},
       {{0x0F, 0xF0, 0x55}, {0x11 ^ 0x0F, 0x22 ^ 0xF0, 0x33 ^ 0x55}}},
      {"one row", {{9, 8, 7, 6}}, {{0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestScreen s(8, 6);
    s.fill_pattern();
    const int w = static_cast<int>(c.coded[0].size()), h = static_cast<int>(c.coded.size());
    put(s, 2, 1, c.coded);
    const std::vector<std::uint8_t> before = s.mem;
    s.at(2, 1);
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(w), I(h), I(12345)), 0);
    EXPECT_EQ(get(s, 2, 1, w, h), c.plain);
    put(s, 2, 1, c.coded);
    EXPECT_EQ(s.mem, before);  // nothing around the area changed
  }
}

// Codes rows as the decoder expects them: each row XOR the plain row below, the bottom row
// XOR the top row as stored.
Rows encode(const Rows& plain) {
  Rows e = plain;
  const size_t h = plain.size();
  for (size_t r = 0; r + 1 < h; ++r)
    for (size_t c = 0; c < plain[r].size(); ++c) e[r][c] = plain[r][c] ^ plain[r + 1][c];
  for (size_t c = 0; c < plain[0].size(); ++c) e[h - 1][c] = plain[h - 1][c] ^ e[0][c];
  return e;
}

TEST(RowXor, RestoresWhatWasCoded) {
  for (auto [w, h] : {std::pair{5, 2}, {3, 7}, {16, 12}, {1, 12}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Rows plain(h, std::vector<int>(w));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) plain[r][c] = (r * 37 + c * 11 + r * c) & 0xFF;
    TestScreen s(16, 12);
    s.fill_pattern(3);
    put(s, 16 - w, 12 - h, encode(plain));
    s.at(16 - w, 12 - h);
    tazu_PCPDecode(s.arg(), I(w), I(h), 0);
    EXPECT_EQ(get(s, 16 - w, 12 - h, w, h), plain);
  }
}

TEST(RowXor, EmptyAreasChangeNothing) {
  TestScreen s(4, 4);
  s.fill_pattern();
  const std::vector<std::uint8_t> before = s.mem;
  s.at(1, 1);
  for (auto [w, h] : {std::pair{0, 2}, {2, 0}, {-1, 2}, {2, -1}, {INT32_MIN, INT32_MIN}}) {
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(w), I(h), 0), 0);
  }
  EXPECT_EQ(tazu_PCPDecode(0, I(2), I(2), 0), 0);
  EXPECT_EQ(s.mem, before);
}

// The unclipped loop over a buffer, changing only pixels whose byte and reference byte both
// lie inside it.
void model(std::vector<std::uint8_t>& buf, int sw, int sh, int x, int y, int w, int h) {
  auto at = [&](std::int64_t c, std::int64_t r) {
    return (std::int64_t{sh} - 1 - (y + r)) * sw + x + c;
  };
  const auto size = static_cast<std::int64_t>(buf.size());
  for (std::int64_t r = h - 1; r >= 0; --r) {
    const std::int64_t ref = r == h - 1 ? 0 : r + 1;
    for (std::int64_t c = 0; c < w; ++c) {
      const std::int64_t t = at(c, r), q = at(c, ref);
      if (t >= 0 && t < size && q >= 0 && q < size) buf[t] ^= buf[q];
    }
  }
}

TEST(RowXor, AreasOffTheBufferAreClipped) {
  struct Case {
    int x, y, w, h;
  } cases[] = {
      {3, 1, 3, 3},          // past the right edge: rows run on into the next row up in memory
      {-2, 1, 4, 3},         // past the left edge
      {1, -2, 2, 4},         // above the top: the top rows are past the buffer's end
      {1, 3, 2, 4},          // below the bottom
      {0, -4, 2, 9},         // the reference row of the bottom row lies outside
      {-10, -10, 5, 30},     // all round
      {2, 0, 5, 5},          // as wide as the screen
      {0, INT32_MAX, 2, 2},  // the row below the last one has no 32-bit number
      {INT32_MIN, INT32_MAX, 3, 1}  // likewise, one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    TestScreen s(5, 5);
    s.fill_pattern(9);
    std::vector<std::uint8_t> want = s.mem;
    model(want, 5, 5, c.x, c.y, c.w, c.h);
    s.at(c.x, c.y);
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(c.w), I(c.h), 0), 0);
    EXPECT_EQ(s.mem, want);
  }
  // Areas wider than the screen are refused; tall ones cost only the rows that touch the
  // buffer.
  for (auto [x, y] : {std::pair{0, 0}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MIN}}) {
    TestScreen s(5, 5);
    s.fill_pattern();
    const std::vector<std::uint8_t> before = s.mem;
    s.at(x, y);
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(6), I(2), 0), 0);
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(INT32_MAX), I(INT32_MAX), 0), 0);
    EXPECT_EQ(s.mem, before);
    EXPECT_EQ(tazu_PCPDecode(s.arg(), I(5), I(INT32_MAX), 0), 0);
  }
}

TEST(RowXor, OtherExportsDoNothing) {
  TestScreen s(4, 4);
  s.fill_pattern();
  const std::vector<std::uint8_t> before = s.mem;
  s.at(0, 0);
  for (auto fn : {tazu_PCPDiffPos, tazu_PCPSaveA, tazu_PCPSaveD, tazu_PCPEncode}) {
    EXPECT_EQ(fn(s.arg(), I(4), I(4), I(-1)), 0);
    EXPECT_EQ(fn(0, 0, 0, 0), 0);
  }
  EXPECT_EQ(s.mem, before);
}

}  // namespace
