#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "support/fixtures.h"

using fixture::Bytes;
using host::addr;
using host::call;
using host::call_decorated;
using host::Screen;

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // -1

// A 16 x 8 image, top row first: literals, a fill run over three rows, literals.
constexpr int kW = 16, kH = 8;
Bytes image_pixels() {
  Bytes px(kW * kH);
  for (int i = 0; i < kW * kH; ++i)
    px[i] = static_cast<std::uint8_t>(i < 24 || i >= 72 ? i + 1 : 7);
  return px;
}
Bytes image_block() {
  const Bytes px = image_pixels();
  return fixture::qv("QV00", kW, kH,
                     {fixture::px(Bytes(px.begin(), px.begin() + 24)), fixture::fill(7, 48),
                      fixture::px(Bytes(px.begin() + 72, px.end()))});
}

// Every pixel of the screen: the image where it lies on the screen, the old pattern elsewhere.
bool shows_image_at(Screen& s, const Bytes& before, int x0, int y0) {
  const Bytes px = image_pixels();
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const bool in = x >= x0 && x < x0 + kW && y >= y0 && y < y0 + kH;
      const std::size_t off = std::size_t(s.height() - 1 - y) * s.width() + x;
      const std::uint8_t want = in ? px[(y - y0) * kW + (x - x0)] : before[off];
      if (s.px(x, y) != want) return false;
    }
  return true;
}

}  // namespace

// The typical request: an archive at a non-zero start, a QV entry loaded into slot 5,
// compressed, drawn at screen positions, then every slot freed.
WTEST(chibi, archive_load_compress_put) {
  fixture::Dpmx d;
  d.entries = {{"sprite.qv", image_block()}};
  CHECK(fixture::write_file("chibi_pack.bin", fixture::placed_at(4096, fixture::dpmx(d))));
  char text[] = "chibi_pack.bin,4096";
  CHECK_EQ(call("tazu_dpminit", 0, 0, 0, addr(text)), 0);

  char again[] = "chibi_pack.bin,4096";
  CHECK_EQ(call("chibi_LoadQV", 5, addr("SPRITE.QV"), kNone, addr(again)), 0);
  CHECK_EQ(call("chibi_GetInfo", 5, 1), -kW);
  CHECK_EQ(call("chibi_GetInfo", 5, 2), -kH);
  CHECK_EQ(call("chibi_GetInfo", 5, 3), 0);
  CHECK_EQ(call("chibi_GetInfo", 5, 4), 0);

  const std::int32_t packed = call("chibi_Compress", 5);
  CHECK(packed < 0 && -packed < kW * kH + 4);  // the fill run became run records
  CHECK_EQ(call("chibi_GetInfo", 5, 3), -1);
  CHECK_EQ(call("chibi_Compress", 5), 0);

  // On the screen, and hanging over its bottom and its top edge.
  const int spots[][2] = {{7, 5}, {20, 16}, {3, -5}};
  for (const auto& at : spots) {
    Screen s(40, 20);
    s.fill_pattern(3);
    const Bytes before(s.pixels(), s.pixels() + s.size());
    s.at(at[0], at[1]);
    CHECK_EQ(call("chibi_Put", s.arg(), 5, 1), 0);
    CHECK(shows_image_at(s, before, at[0], at[1]));
    CHECK(s.guards_intact());
  }

  CHECK_EQ(call("chibi_AllFree"), 0);
  CHECK_EQ(call("chibi_GetInfo", 5, 1), 0);
  fixture::remove_file("chibi_pack.bin");
}

// Capture and draw back through the decorated names, full colour too, with slots that do
// not fit the screen: nothing lands outside the buffers.
WTEST(chibi, capture_and_draw_stay_inside) {
  Screen src(12, 6);
  src.fill_pattern(1);
  src.at(2, 1);
  CHECK_EQ(call_decorated("chibi_Get", src.arg(), 9, 9, 3), 0);  // 9 -> 8 wide
  CHECK_EQ(call("chibi_GetInfo", 9, 1), -8);

  Screen dst(12, 6);
  dst.at(2, 1);
  CHECK_EQ(call_decorated("chibi_Put", dst.arg(), 9, 0), 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 2; x < 10; ++x) CHECK_EQ(dst.px(x, y), src.px(x, y));

  // Far over the edges: the capture reads and the draws write only inside.
  src.at(-20, -4);
  CHECK_EQ(call("chibi_Get", src.arg(), 10, 64, 12), 0);
  for (int x : {-70, 11}) {
    dst.at(x, -3);
    CHECK_EQ(call("chibi_Put", dst.arg(), 10, 0), 0);
    CHECK_EQ(call("chibi_Compress", 10) < 0, true);
    CHECK_EQ(call("chibi_Put", dst.arg(), 10, 1), 0);
    CHECK(dst.guards_intact());
    call("chibi_Get", src.arg(), 10, 64, 12);
  }

  // The key-colour draw stays inside the clip rectangle cut to the screen.
  CHECK_EQ(call("chibi_SetCLIP", 3, 2, 4, 2), 0);
  dst.fill(0);
  dst.at(0, 0);
  CHECK_EQ(call("chibi_PutM", dst.arg(), 10, 256), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 3 || x > 6 || y < 2 || y > 3) CHECK_EQ(dst.px(x, y), 0);
  call("chibi_SetCLIP", 0xFFFFFF00u, 0xFFFFFF00u, 0x1000, 0x1000);
  dst.at(-5, 2);
  CHECK_EQ(call("chibi_PutM", dst.arg(), 10, 0), 0);
  CHECK(dst.guards_intact());

  // Full colour, 4k + 1 pixels wide: drawn back where it came from, it changes nothing.
  Screen full(10, 5, 3);
  full.fill_pattern(9);
  const Bytes before(full.pixels(), full.pixels() + full.size());
  full.at(3, 1);
  CHECK_EQ(call_decorated("chibi_GetF", full.arg(), 11, 6, 3), 0);  // 6 -> 5 wide
  CHECK_EQ(call("chibi_GetInfo", 11, 1), -5);
  CHECK_EQ(call("chibi_GetInfo", 11, 4), -1);
  CHECK_EQ(call("chibi_Put", full.arg(), 11, 0), 0);
  CHECK(std::memcmp(full.pixels(), before.data(), before.size()) == 0);
  full.at(8, 3);
  CHECK_EQ(call("chibi_Put", full.arg(), 11, 0), 0);
  CHECK(full.guards_intact());

  CHECK_EQ(call_decorated("chibi_AllFree"), 0);
  for (int n : {9, 10, 11}) CHECK_EQ(call("chibi_GetInfo", n, 1), 0);
}

// The container loader through the DLL: entry and background arguments in their places, the
// index test, then releasing one slot or a range, and a second chibi_Init that keeps slots.
WTEST(chibi, container_entries_over_a_background) {
  fixture::TempFiles files;
  const Bytes small = fixture::qv("QV00", 2, 1, {fixture::px({1, 2})});
  const Bytes holes = fixture::qv("QV10", 4, 2,
                                  {fixture::px({3}), fixture::skip(2), fixture::px({4, 5}),
                                   fixture::skip(2), fixture::px({6})});
  CHECK(files.write("wt_chibi_box.qvx", fixture::qvx({small, holes})));

  Screen bg(4, 2);
  bg.fill(9);
  bg.at(0, 0);
  CHECK_EQ(call("chibi_Get", bg.arg(), 20, 4, 2), 0);
  CHECK_EQ(call_decorated("chibi_LoadQVX", 21, addr("wt_chibi_box.qvx"), 1, 20), 0);
  CHECK_EQ(call("chibi_GetInfo", 21, 1), -4);
  CHECK_EQ(call("chibi_GetInfo", 21, 2), -2);
  for (std::uint32_t index : {2u, kNone}) {
    CHECK_EQ(call("chibi_LoadQVX", 21, addr("wt_chibi_box.qvx"), index, 20), -1);
    CHECK_EQ(call("chibi_GetInfo", 21, 1), -4);
  }

  Screen s(6, 3);
  s.at(1, 1);
  CHECK_EQ(call("chibi_Put", s.arg(), 21, 0), 0);
  const int want[2][4] = {{3, 9, 9, 4}, {5, 9, 9, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) CHECK_EQ(s.px(1 + x, 1 + y), want[y][x]);
  CHECK(s.guards_intact());

  CHECK_EQ(call("chibi_Free", 21, 20), 0);  // first above last: the first alone
  CHECK_EQ(call("chibi_GetInfo", 21, 1), 0);
  CHECK_EQ(call("chibi_GetInfo", 20, 1), -4);
  CHECK_EQ(call("chibi_Init"), 0);
  CHECK_EQ(call("chibi_LoadQVX", 22, addr("wt_chibi_box.qvx"), 0, kNone), 0);
  CHECK_EQ(call_decorated("chibi_Init"), 0);  // already initialised: slots stay
  CHECK_EQ(call("chibi_GetInfo", 22, 1), -2);
  CHECK_EQ(call_decorated("chibi_Free", 0xFFFFFFFDu, 22), 0);  // -3 clamps to 0
  for (int n : {20, 22}) CHECK_EQ(call("chibi_GetInfo", n, 1), 0);
}
