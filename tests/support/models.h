// Plain models of the pixel exports: each job written out as the simplest loop over screen
// coordinates, on copies of the screens. The effect tests and the differential fuzzers hold
// the exports equal to them, pixel for pixel. Portable C++17, no test framework.
//
// A model touches pixels through View::px, which flags any pixel outside its screen: such a
// case is one a caller may not give, and the comparison is skipped.
#pragma once

#include <cstdint>
#include <vector>

namespace model {

// Screen coordinates over a bottom-up buffer (top row is y = 0) held elsewhere.
struct View {
  std::uint8_t* mem = nullptr;
  int w = 0, h = 0, bpp = 1, curX = 0, curY = 0;
  bool* bad = nullptr;

  std::uint8_t& px(std::int64_t x, std::int64_t y, int k = 0) {
    static std::uint8_t sink;
    if (x < 0 || x >= w || y < 0 || y >= h) {
      *bad = true;
      return sink;
    }
    return mem[static_cast<std::size_t>(((h - 1 - y) * w + x) * bpp + k)];
  }
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// Block copies. tazu_gcopy: whole words of the rectangle to the target's position.
void gcopy(View& s, View& t, Box reg);
// tazu_gcopy2 (clipToTarget false) and tazu_gcopy2e (true) of the copy region.
void gcopy2(View& s, View& t, Box reg, int key, bool clipToTarget);

// Fades of the copy region: tazu_GFade and tazu_GFade2.
void gfade(View& s, View& t, Box reg, int level, int key);
void gfade2(View& s, View& t, Box reg, const std::uint8_t pattern[16]);

// tazu_zoomcopy of the copy region to W x H.
void zoomcopy(View& s, View& t, Box reg, int W, int H, int fill, int key);
// tazu_polycopy; false when some row has no scale (a case left to the implementer).
bool polycopy(View& s, View& t, Box reg, int W, int H, int W0, int fill);

struct Rotate {
  int cx = 0, cy = 0, angle = 0;  // tazu_rotset
  Box src;                        // tazu_rotpos
  Box clip;                       // tazu_rotclip
};
void rotcopy(View& s, View& t, const Rotate& r, int w, int h, int fill, int key);

// Meshes: which 0 tazu_meshcpy(x, y, w, h), 1 tazu_meshcopy(w, h, v), 2 tazu_meshboxs(w, h, v),
// 3 tazu_MeshBOX(target, w, h, v).
void mesh(View& s, View& t, int which, Box a, int v);

// tazu_mozcopy(w, h, S, key); S > 0.
void mozcopy(View& s, View& t, int w, int h, int S, int key);
// tazu_tilecopy(w, h, ox, oy) of the copy region.
void tilecopy(View& s, View& t, Box reg, int w, int h, int ox, int oy);
// tazu_fillcopy(x, y, sx, sy) on a window of 640 x 480 at the target's position.
void fillcopy(View& s, View& t, int x, int y, int sx, int sy);

// Full-colour fades on the window (gx, gy, fw, fh) of screen w: which 0 tazu_gfcopy(picture,
// level), 1 tazu_gfdec(rgb), 2 tazu_gfinc(rgb).
void fullcolour(View& w, View& p, int which, Box window, int level, const int rgb[3]);

// Sprite draws of a slot's pixels (w x h, bottom row first, bpp bytes each) at the screen's
// position: chibi_Put of a plain 8-bit slot (transparent: 0 is left out), of a full-colour
// slot (a slot the size of the screen lands at (0, 0) whatever the position), and chibi_PutM
// with its key and clip corners (inclusive).
struct Corners {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
void put8(View& t, const std::uint8_t* slot, int w, int h, bool transparent);
void put24(View& t, const std::uint8_t* slot, int w, int h);
void putm(View& t, const std::uint8_t* slot, int w, int h, int key, Corners clip);
// chibi_Get / chibi_GetF: the w x h rectangle at the screen's position, bottom row first.
std::vector<std::uint8_t> capture(View& s, int w, int h);

// The 8-bit sprite draws where the screen's buffer and the slot's share memory, by address:
// the screen is the W x H bytes at mem + screen, the slot's bytes start at mem + slot, and
// slot row r (bottom first), column c goes to byte (H - curY - h + r) * W + curX + c of the
// screen's buffer, whichever screen row that is; bytes outside the buffer are left out. Rows
// go bottom first, pixels left to right, and every pixel is read from mem just before it is
// written, so an earlier write feeds a later read.
struct Shared {
  std::uint8_t* mem = nullptr;
  std::int64_t screen = 0;
  int W = 0, H = 0, curX = 0, curY = 0;
  std::int64_t slot = 0;
  int w = 0, h = 0;
};
// chibi_Put of a plain slot (transparent: 0 is left out).
void put8_shared(const Shared& m, bool transparent);
// chibi_PutM: only pixels on the screen and inside the clip corners, the key left out.
void putm_shared(const Shared& m, int key, Corners clip);
// chibi_Put of a compressed slot whose stream is the `size` bytes at mem + slot: the run link,
// then literal words and run records (word, count, next link), then the last w * h mod 4 pixels
// as raw bytes. Each item is read whole, then written. An item that does not fit in the stream
// ends the draw; a run that goes past the last whole word is cut there and no raw bytes follow.
void expand_shared(const Shared& m, std::int64_t size);

// tazu_HGCP320: 240 rows of 320 bytes (source) onto rows of 640, every second one (target),
// as far as each buffer holds them, group of 4 by group; blocks: the row below is written
// too where the target holds it.
void hgcp320(View& s, View& t, bool blocks);

}  // namespace model
