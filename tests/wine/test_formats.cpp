// The archive reader, the QV loaders and the row-XOR decoder through the real DLL. Files are
// written into the working directory; the archive, once open, stays open for the process.
#include <cstring>
#include <string>

#include "host.h"
#include "support/fixtures.h"

using host::addr;
using host::call;
using host::call_decorated;
using host::Screen;
using namespace fixture;

namespace {

constexpr std::uint8_t kBg = 0xEE;

const Bytes kImage = qv("QV00", 4, 2, {px({1, 2, 3, 4}), fill(7, 4)});
const Bytes kColumns = qv("QV01", 2, 3, {px({1, 2, 3, 4, 5, 6})});
const Bytes kSkips = qv("QV11", 2, 2, {px({5}), skip(2), px({6})});

// Every pixel of the screen is the background except those listed (x, y, value).
struct Px {
  int x, y, v;
};
bool only(Screen& s, std::initializer_list<Px> drawn) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      int want = kBg;
      for (const Px& p : drawn)
        if (p.x == x && p.y == y) want = p.v;
      if (s.px(x, y) != want) {
        host::check(false, "pixel", __FILE__, __LINE__,
                    std::to_string(x) + "," + std::to_string(y) + " is " +
                        std::to_string(s.px(x, y)) + ", want " + std::to_string(want));
        return false;
      }
    }
  return true;
}

}  // namespace

WTEST(formats, qv_image_from_a_plain_file) {
  TempFiles files;
  CHECK(files.write("wt_image.qv", kImage));
  CHECK(files.write("wt_columns.qv", kColumns));
  Screen s(8, 4);
  s.fill(kBg);
  s.at(2, 1);
  char none[] = "";
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_image.qv"), 0, addr(none)), 0);
  CHECK(only(
      s, {{2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {5, 1, 4}, {2, 2, 7}, {3, 2, 7}, {4, 2, 7}, {5, 2, 7}}));
  CHECK_EQ(s.cur_x(), 2);
  CHECK_EQ(s.cur_y(), 1);

  // By columns, past the right edge: the second column runs on in the buffer's next row up,
  // and what would fall past the buffer's end is dropped.
  s.fill(kBg);
  s.at(7, 0);
  CHECK_EQ(call_decorated("tazu_PCP2Load", s.arg(), addr("wt_columns.qv"), 0, addr(none)), 0);
  CHECK(only(s, {{7, 0, 1}, {7, 1, 2}, {7, 2, 3}, {0, 0, 5}, {0, 1, 6}}));
  CHECK(s.guards_intact());

  // Missing files and unallocatable blocks.
  Qv huge{"QV00", 4, 2, {px({1, 2, 3, 4})}};
  huge.dataSize = 0xFFFFFFF0;
  CHECK(files.write("wt_huge.qv", qv(huge)));
  s.fill(kBg);
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_missing.qv"), 0, addr(none)), 0);
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_huge.qv"), 0, addr(none)), -100);
  CHECK(only(s, {}));
  CHECK(s.guards_intact());
}

WTEST(formats, qvx_entry_from_an_archive_at_4096) {
  TempFiles files;
  Dpmx d;
  d.entries = {{"title.qv", kImage}, {"sprites.qvx", qvx({kImage, kSkips})}};
  CHECK(files.write("wt_pack.bin", placed_at(4096, dpmx(d), bytes_of("tail"))));

  char text[] = "wt_pack.bin,4096";
  CHECK_EQ(call("tazu_dpminit", 0, 0, 0, addr(text)), 0);
  CHECK(std::strcmp(text, "wt_pack.bin") == 0);

  Screen s(6, 4);
  s.fill(kBg);
  s.at(3, 2);
  char other[] = "elsewhere.bin,0";
  CHECK_EQ(call("tazu_PCP2BLoad", s.arg(), addr("Sprites.QVX"), 1, addr(other)), 0);
  CHECK(std::strcmp(other, "elsewhere.bin,0") == 0);  // the open archive stays in use
  CHECK(only(s, {{3, 2, 5}, {4, 3, 6}}));
  CHECK_EQ(call_decorated("tazu_PCP2BLoad", s.arg(), addr("sprites.qvx"), 0, addr(other)), 0);
  CHECK(only(
      s, {{3, 2, 1}, {4, 2, 2}, {5, 2, 3}, {0, 1, 4}, {3, 3, 7}, {4, 3, 7}, {5, 3, 7}, {0, 2, 7}}));
  CHECK(s.guards_intact());

  CHECK_EQ(call("tazu_GetQVXFormat", 0, addr("sprites.qvx"), 1, addr(other)), -49);
  CHECK_EQ(call("tazu_GetQVXFormat", 0, addr("sprites.qvx"), 0, addr(other)), -48);
  CHECK_EQ(call("tazu_GetQVXFormat", 0, addr("sprites.qvx"), 3, addr(other)), -1);
  CHECK_EQ(call("tazu_PCP2BLoad", s.arg(), addr("sprites.qvx"), 0xFFFFFFFF, addr(other)), -1);
  // An entry the archive does not hold is read from the plain file.
  CHECK(files.write("wt_loose.qvx", qvx({kSkips})));
  s.fill(kBg);
  s.at(0, 0);
  CHECK_EQ(call("tazu_PCP2BLoad", s.arg(), addr("wt_loose.qvx"), 0, addr(other)), 0);
  CHECK(only(s, {{0, 0, 5}, {1, 1, 6}}));
  CHECK(s.guards_intact());
}

WTEST(formats, row_xor_decode) {
  Screen s(4, 4);
  s.fill(kBg);
  s.px(1, 1) = 1;
  s.px(1, 2) = 2;
  s.px(1, 3) = 4;
  s.at(1, 1);
  CHECK_EQ(call("tazu_PCPDecode", s.arg(), 1, 3, 0), 0);
  CHECK(only(s, {{1, 1, 6}, {1, 2, 7}, {1, 3, 5}}));
  // Off the buffer and oversized: nothing outside is touched.
  s.at(-3, -3);
  CHECK_EQ(call("tazu_PCPDecode", s.arg(), 4, 0x7FFFFFFF, 0), 0);
  s.at(3, 3);
  CHECK_EQ(call_decorated("tazu_PCPDecode", s.arg(), 4, 4, 0), 0);
  CHECK(s.guards_intact());
  const std::uint8_t before = s.px(0, 0);
  for (const char* name : {"tazu_PCPDiffPos", "tazu_PCPSaveA", "tazu_PCPSaveD", "tazu_PCPEncode"})
    CHECK_EQ(call(name, s.arg(), 4, 4, 0), 0);
  CHECK_EQ(s.px(0, 0), before);
}
