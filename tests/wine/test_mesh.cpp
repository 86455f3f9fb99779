/*
 * Checks the DLL's checkerboard copies and fills, which touch every other pixel of an area. The
 * copies read the screen given to fset and write the one given to tset, as meshboxs does, while
 * MeshBOX is handed its screen directly. The first test compares pixels, the second only the
 * guards around the buffers.
 */
#include "host.h"

using host::call;
using host::call_decorated;
using host::Screen;

// The copies start the checkerboard at the area's corner; the fills on the screen grid.
WTEST(mesh, pictures_on_host_records) {
  Screen s(16, 8), t(16, 8);
  s.fill_pattern();
  t.fill(0xEE);
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  t.at(3, 1);
  // Width 5 covers four columns: (3, 1) and (5, 1) are drawn in the first row, but (7, 1) keeps
  // 0xEE.
  CHECK_EQ(call("tazu_meshcpy", 2, 1, 5, 3), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int r = y - 1, c = x - 3;
      const bool in = r >= 0 && r < 3 && c >= 0 && c < 4 && (c & 1) == (r & 1);
      CHECK_EQ(t.px(x, y), in ? s.px(2 + c, 1 + r) : 0xEE);
    }

  // Transparent 256 keeps index 0 out.
  s.fill(0);
  s.px(1, 0) = 4;
  s.px(2, 0) = 6;
  s.at(0, 0);
  t.fill(9);
  t.at(0, 0);
  CHECK_EQ(call_decorated("tazu_meshcopy", 4, 2, 256), 0);
  CHECK_EQ(t.px(0, 0), 9);
  CHECK_EQ(t.px(1, 1), 9);
  CHECK_EQ(t.px(1, 0), 9);  // not a mesh pixel of row 0
  CHECK_EQ(t.px(2, 0), 6);

  Screen b(4, 4);
  b.at(-1, -1);
  // The colour is the low byte of 0x107, so 7, and the row and column at -1 are clipped away.
  CHECK_EQ(call("tazu_MeshBOX", b.arg(), 3, 3, 0x107), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) CHECK_EQ(b.px(x, y), (x == y && x < 2) ? 7 : 0);

  t.fill(0);
  t.at(3, 0);
  // The corner (3, 0) has an odd x + y, so on the screen grid the first drawn pixel is (4, 0).
  CHECK_EQ(call("tazu_meshboxs", 2, 1, 5), 0);
  CHECK_EQ(t.px(3, 0), 0);
  CHECK_EQ(t.px(4, 0), 5);
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
  CHECK(b.guards_intact());
}

WTEST(mesh, out_of_buffer_areas_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  const std::uint32_t big = 0x7FFFFFF0u, neg = 0xFFFFFFF4u;
  // In the third case 48 pixels from the bottom row fit the 72-pixel source but pass the end of
  // the 40-pixel target.
  const std::uint32_t cases[][6] = {{0xFFFFFFFB, 0xFFFFFFFB, 30, 30, 0xFFFFFFFD, 0xFFFFFFFD},
                                    {0, 0, big, 3, 0, 0},
                                    {0, 5, 48, 1, 0, 4},
                                    {neg, 6, 36, 3, 0xFFFFFFF8, 5},
                                    {0, 0, 3, big, 2, 2},
                                    {0, 0, big, big, 0, 0}};
  for (auto& c : cases) {
    s.at(static_cast<int>(c[0]), static_cast<int>(c[1]));
    t.at(static_cast<int>(c[4]), static_cast<int>(c[5]));
    call("tazu_meshcpy", c[0], c[1], c[2], c[3]);
    call("tazu_meshcopy", c[2], c[3], 0xFFFFFFFF);
    call("tazu_meshboxs", c[2], c[3], 1);
    call("tazu_MeshBOX", t.arg(), c[2], c[3], 1);
  }
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}
