/*
 * Builds benchmark cases that set exported drawing functions against plain loops giving the
 * reference picture, then times and compares them. A case's constructor looks up its exports,
 * draws its inputs from integer formulas and keeps the target's first picture in `start`. select()
 * puts sources, rectangles or slots into the library's own state, so it has to come before run(),
 * whose arguments often name neither screen. reset() brings the output and reference screens back
 * to `start`, run() makes the exported calls, and plain() computes the same picture in a screen it
 * is given. measure() knows only contenders with their reset and run functions; compare() and
 * digest() then judge the bytes.
 */
#include "cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "encode.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace vbench {

// ---------------------------------------------------------------- memory and screens

Block::Block(std::size_t size, std::size_t offset)
    : mem_(size + 2 * 4096 + offset), size_(size), offset_(offset) {
  // The start is rounded up to the next page and `offset` added after that, so two blocks with
  // different offsets have a known distance modulo 4096. With base 0x1010 the page is 0x2000,
  // 0xFF0 bytes further on. At most 4095 bytes are skipped, which the two spare pages in the
  // allocation cover.
  const auto base = reinterpret_cast<std::uintptr_t>(mem_.data());
  const std::uintptr_t page = (base + 4095) & ~std::uintptr_t{4095};
  p_ = mem_.data() + (page - base) + offset;
}

// The width is widened to size_t before the product is formed, so a large screen does not overflow
// int. The record is filled only in the body because pixels() needs the finished buffer.
Screen::Screen(int w, int h, int bpp, std::size_t offset)
    : w_(w), h_(h), bpp_(bpp), buf_(static_cast<std::size_t>(w) * h * bpp, offset) {
#if defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFu
  // On 32-bit Windows the record is handled as an array of 32-bit words: words 1 and 2 take the
  // size and word 5 the pixel address, which fits because pointers have 32 bits here. The other
  // words start at zero.
  std::fill(std::begin(rec_), std::end(rec_), 0u);
  rec_[1] = static_cast<std::uint32_t>(w);
  rec_[2] = static_cast<std::uint32_t>(h);
  rec_[5] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pixels()));
#else
  rec_.width = w;
  rec_.height = h;
  rec_.pixels = pixels();
#endif
}

// Moves the screen's current position in its record. The sprite cases do this before every draw,
// inside the timed run.
void Screen::at(int x, int y) {
#if defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFu
  rec_[27] = static_cast<std::uint32_t>(x);
  rec_[28] = static_cast<std::uint32_t>(y);
#else
  rec_.curX = x;
  rec_.curY = y;
#endif
}

// ---------------------------------------------------------------- pictures
// Integer arithmetic only, so that both sides draw the same bytes.

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Unsigned arithmetic wraps, so the result is the same with every compiler, and a negative
  // coordinate simply converts modulo 2^32. The constant added to y keeps hash(0, 0, 0) from being
  // 0, which the mixing steps below would leave at 0.
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Gives the pixel from its coordinates alone, with no state, so the drawing order does not matter.
// For coordinates inside the picture the result is 16 to 39, 64 to 95, 200, 230 or 255, hence
// never the key 0.
std::uint8_t scene_at(int x, int y, int w, int h) {
  // The horizon is a zigzag. For 640 x 480 the period is 213: at x = 0 tri is 106 and the horizon
  // lies at row 240 + 59 - 30 = 269, at x = 106 tri is 0 and it lies at row 210. The lower bound
  // of 8 keeps the divisor from becoming 0 for a narrow picture.
  const int period = std::max(w / 3, 8);
  const int tri = std::abs(x % period - period / 2);
  const int horizon = h / 2 + tri * h / (4 * period) - h / 16;
  if (y < horizon) {
    if (hash(x, y, 1) % 211 == 0) return 255;                              // stars
    return static_cast<std::uint8_t>(16 + y * 24 / std::max(horizon, 1));  // sky bands
  }
  // A house now and then: wall with windows.
  const int hx = x % 160, hy = y - horizon;
  // A wall is 64 x 64 pixels in every 160 columns, with windows 8 x 8. As hy counts from the
  // horizon of its own column, houses lean with the slope of the ground.
  if (hx >= 40 && hx < 104 && hy >= 8 && hy < 72) {
    if ((hx - 40) % 16 >= 4 && (hx - 40) % 16 < 12 && (hy - 8) % 20 >= 6 && (hy - 8) % 20 < 14)
      return 230;
    return 200;
  }
  // Ground: stripes with a texture.
  return static_cast<std::uint8_t>(64 + ((x / 4 + y / 6) & 7) * 4 + (hash(x, y, 2) & 3));
}

// The picture for keyed copies: one ball in each cell of 96 x 80, its radius of 20 to 35 taken
// from a hash of the cell, and 0 everywhere outside ball and panel. The zeros therefore form long
// runs, unlike those of speckled_at().
std::uint8_t objects_at(int x, int y) {
  const int cx = x / 96, cy = y / 80;
  const std::uint32_t seed = hash(cx, cy, 3);
  const int dx = x - (cx * 96 + 48), dy = y - (cy * 80 + 40);
  const int r = 20 + static_cast<int>(seed % 16);
  const int d2 = dx * dx + dy * dy;
  // The squared distance makes rings: d2 / 64 % 8 * 8 steps through 0, 8, ... 56, so ball pixels
  // lie between 100 and 159 and cannot be mistaken for the key.
  if (d2 < r * r) return static_cast<std::uint8_t>(100 + d2 / 64 % 8 * 8 + (hash(x, y, 4) & 3));
  // A panel under each ball.
  if (dy > r && dy < r + 10 && dx > -30 && dx < 30)
    return static_cast<std::uint8_t>(180 + ((x + y) & 7));
  return 0;
}

// About a quarter of the pixels are 0, placed by the hash so that runs stay short. The others are
// 1 to 128, so the share of zeros depends on the hash alone.
std::uint8_t speckled_at(int x, int y) {
  if (hash(x, y, 5) % 4 == 0) return 0;
  return static_cast<std::uint8_t>(1 + ((x * 3 + y * 5) & 127));
}

// Expects coordinates 0 to 63. They are doubled so that the centre can lie between pixels 31 and
// 32, which become -1 and 1; the limit of 60 is thus a radius of 30 pixels. Only the outside and
// the hole give 0, the body gives 140 to 148.
std::uint8_t sprite_at(int x, int y) {
  const int dx = 2 * x - 63, dy = 2 * y - 63;
  const int d2 = dx * dx + dy * dy;
  if (d2 >= 60 * 60) return 0;
  const int hx = dx - 18, hy = dy - 10;
  if (std::abs(hx) + std::abs(hy) < 9) return 0;  // a hole
  const int lx = dx + 20, ly = dy + 20;
  if (lx * lx + ly * ly < 144) return 255;  // highlight
  return static_cast<std::uint8_t>(140 + d2 / 400);
}

// Writes a single byte for each pixel, so it suits screens with one byte per pixel; the colour
// pictures go through put_rgb() instead.
void draw(Screen& s, std::uint8_t (*at)(int, int)) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) *s.px(x, y) = at(x, y);
}

void draw_scene(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) *s.px(x, y) = scene_at(x, y, s.width(), s.height());
}

// Each channel wraps modulo 256: index 3 gives 131, 57 (from 313) and 249. No index gives black,
// since red is 0 only for index 124 and green is 60 there. draw_colour_objects() relies on this to
// keep black for transparent pixels.
void palette(std::uint8_t i, std::uint8_t rgb[3]) {
  rgb[0] = static_cast<std::uint8_t>(i * 37 + 20);
  rgb[1] = static_cast<std::uint8_t>(i * 91 + 40);
  rgb[2] = static_cast<std::uint8_t>(i * 53 + 90);
}

namespace {

// Pixels are stored blue first, then green, then red. Colour::plain() lists its amounts in the
// same order, so the two have to change together.
void put_rgb(std::uint8_t* p, std::uint8_t index) {
  std::uint8_t rgb[3];
  palette(index, rgb);
  p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
}

}  // namespace

void draw_colour_scene(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) put_rgb(s.px(x, y), scene_at(x, y, s.width(), s.height()));
}

void draw_colour_objects(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      // Index 0 is written as black and not through the palette, which would make it a visible
      // colour. The blend in Colour::plain() skips black pixels, so these are the places where the
      // window shows through.
      const std::uint8_t v = objects_at(x, y);
      std::uint8_t* p = s.px(x, y);
      if (v == 0)
        p[0] = p[1] = p[2] = 0;
      else
        put_rgb(p, v);
    }
}

// ---------------------------------------------------------------- the cases

namespace {

// Turns a missing export into an exception that names it. As the cases look up their functions
// while they are built, this happens before any timing and run() can call the pointers unchecked.
struct Exports {
  Finder find;
  Fn operator()(const char* name) const {
    Fn f = find(name);
    if (f == nullptr) throw std::runtime_error(std::string("export missing: ") + name);
    return f;
  }
};

std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// ---- block copies

struct BlockCopy final : CopyCase {
  Fn fset, tset, copyset, gcopy, gcopy2;
  std::vector<std::uint8_t> start;

  // With a null `at` the source is the scene, which holds no 0; otherwise `at` draws it. dst gets
  // no picture here: it receives one at the first reset(), so running before that would copy onto
  // undefined contents for the purpose of a comparison.
  BlockCopy(const Exports& ex, int w, int h, int key_, bool words_, std::uint8_t (*at)(int, int),
            std::size_t dst_offset) {
    kind = Kind::kCopy;
    key = key_;
    words = words_;
    fset = ex("tazu_fset"), tset = ex("tazu_tset"), copyset = ex("tazu_copyset");
    gcopy = ex("tazu_gcopy"), gcopy2 = ex("tazu_gcopy2");
    src = std::make_unique<Screen>(w, h, 1, 0);
    dst = std::make_unique<Screen>(w, h, 1, dst_offset);
    refdst = std::make_unique<Screen>(w, h, 1, dst_offset);
    if (at != nullptr)
      draw(*src, at);
    else
      draw_scene(*src);
    draw_scene(*refdst);  // what the copy lands on
    // Flipping bits changes every byte. When the source is the scene too, no target pixel starts
    // out equal to its source, so a copy that leaves pixels out cannot pass the comparison by
    // luck.
    for (std::size_t i = 0; i < refdst->size(); ++i)
      refdst->pixels()[i] = static_cast<std::uint8_t>(refdst->pixels()[i] ^ 0x55);
    start.assign(refdst->pixels(), refdst->pixels() + refdst->size());
    bytes = static_cast<double>(w) * h;
    call = words ? "tazu_gcopy 0, 0, " + std::to_string(w) + ", " + std::to_string(h)
                 : "tazu_gcopy2 " + std::to_string(key);
    if (key >= 0) {
      // How the key lies in the picture: its share and its mean run.
      std::size_t keys = 0, runs = 0;
      for (std::size_t i = 0; i < src->size(); ++i)
        if (src->pixels()[i] == key) {
          ++keys;
          // Adds 1 where a key pixel has no key pixel before it. The bytes 0 0 5 0 give 3 keys in
          // 2 runs, shown as 75% and a mean of 1, since both divisions drop the fraction. A run
          // that reaches the end of a row goes on into the next one.
          runs += i == 0 || src->pixels()[i - 1] != key;
        }
      call += " (" + std::to_string(keys * 100 / src->size()) + "% key, in runs of " +
              std::to_string(runs == 0 ? 0 : keys / runs) + " on average)";
    }
  }
  // run() passes no screen, so source, target and rectangle have to be set here first, and again
  // after another case has used the library.
  void select() override {
    fset(src->arg(), 0, 0, 0);
    tset(dst->arg(), 0, 0, 0);
    copyset(0, 0, word(src->width()), word(src->height()));
    dst->at(0, 0);
  }
  // Both screens get the same bytes. Pixels that a keyed copy leaves alone then agree, and a
  // difference can only come from what was written.
  void reset() override {
    std::memcpy(dst->pixels(), start.data(), start.size());
    std::memcpy(refdst->pixels(), start.data(), start.size());
  }
  void run() override {
    if (words)
      gcopy(0, 0, word(src->width()), word(src->height()));
    else
      gcopy2(word(key), 0, 0, 0);
  }
  void plain(Screen& into) override {
    const int w = src->width(), h = src->height();
    // The word copy is modelled in whole groups of four columns: a width of 642 would give n = 640
    // and leave the last two columns of the target as they were. The widths in make_cases() are
    // multiples of four, so there it covers the full row.
    const int n = words ? w / 4 * 4 : w;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* s = src->px(0, y);
      std::uint8_t* t = into.px(0, y);
      for (int x = 0; x < n; ++x)
        if (key < 0 || s[x] != key) t[x] = s[x];
    }
  }
  Screen& out() override { return *dst; }
  Screen& ref() override { return *refdst; }
};

// ---- scaled copy

struct Zoom final : ZoomCase {
  Fn fset, tset, copyset, zoomcopy;
  std::vector<std::uint8_t> start;

  // The size w x h names the larger side in both directions. Enlarging 640 x 480 reads a 320 x 240
  // rectangle and fills 640 x 480; reducing it reads the full picture and fills 320 x 240. The
  // source screen is w x h either way, so the rectangle may be only a part of it.
  Zoom(const Exports& ex, int w, int h, bool up) {
    kind = Kind::kZoom;
    fset = ex("tazu_fset"), tset = ex("tazu_tset"), copyset = ex("tazu_copyset");
    zoomcopy = ex("tazu_zoomcopy");
    sw = up ? w / 2 : w, sh = up ? h / 2 : h;
    tw = up ? w : w / 2, th = up ? h : h / 2;
    src = std::make_unique<Screen>(w, h);
    dst = std::make_unique<Screen>(tw, th);
    refdst = std::make_unique<Screen>(tw, th);
    draw_scene(*src);
    draw(*refdst, objects_at);
    start.assign(refdst->pixels(), refdst->pixels() + refdst->size());
    bytes = static_cast<double>(tw) * th;
    call = "tazu_zoomcopy " + std::to_string(tw) + ", " + std::to_string(th) + ", -1, -1";
  }
  void select() override {
    fset(src->arg(), 0, 0, 0);
    tset(dst->arg(), 0, 0, 0);
    copyset(0, 0, word(sw), word(sh));
    dst->at(0, 0);
  }
  void reset() override {
    std::memcpy(dst->pixels(), start.data(), start.size());
    std::memcpy(refdst->pixels(), start.data(), start.size());
  }
  void run() override { zoomcopy(word(tw), word(th), word(-1), word(-1)); }
  void plain(Screen& into) override {
    // Steps in 1/256 of a source pixel. Enlarging twice gives 320 * 256 / 640 = 128, so the
    // columns read are 0, 0, 1, 1; halving gives 512 and reads 0, 2, 4. The fraction is dropped by
    // the shift, with no blending between pixels.
    const int dx = sw * 256 / tw, dy = sh * 256 / th;
    int syf = 0;
    for (int ty = 0; ty < th; ++ty, syf += dy) {
      const int sy = syf >> 8;
      int sxf = 0;
      for (int tx = 0; tx < tw; ++tx, sxf += dx) {
        const int sx = sxf >> 8;
        if (sx >= 0 && sx < src->width() && sy >= 0 && sy < src->height())
          *into.px(tx, ty) = *src->px(sx, sy);
      }
    }
  }
  Screen& out() override { return *dst; }
  Screen& ref() override { return *refdst; }
};

// ---- rotated copy

// The rotated copy of the source rectangle r about its middle, with the whole source screen
// less its last column and row as the clip, into the ow x oh area at (x0, y0) of `into`.
struct Rect {
  int x, y, w, h;
};
// Works backwards from the target: three corners of the rectangle are turned, the steps along a
// row and down a column follow from them, and each target pixel reads the source where those steps
// lead. No target pixel is missed that way. ow and oh must not be 0, as both are divisors.
void plain_rotate(const Screen& src, Rect r, int angle, Screen& into, int x0, int y0, int ow,
                  int oh, int fill, int key) {
  const double pi = 3.14159265358979323846;
  // A full turn is 256 steps and the result is scaled by 256, cut towards zero. The mask lets
  // angle + 64 run past 255.
  auto sine = [&](int i) {
    return static_cast<int>(256.0 * std::sin(2.0 * pi * (i & 255) / 256.0));
  };
  const int ccx = r.w / 2, ccy = r.h / 2;
  // c is minus the cosine, which makes 128 the upright angle: s is 0 and c is 256 there. For angle
  // 107 they are 126 and 222, a turn of about 29.5 degrees.
  const int s = sine(angle), c = -sine(angle + 64);
  // Turns about the middle of the rectangle, so du and dv are often negative. The shift rounds
  // those products down, where a division by 256 would round towards zero and move some corners by
  // a pixel.
  auto turn = [&](int u, int v, int& ox, int& oy) {
    const int du = u - ccx, dv = v - ccy;
    ox = ((c * du - s * dv) >> 8) + ccx;
    oy = ((c * dv + s * du) >> 8) + ccy;
  };
  int p0x, p0y, p1x, p1y, p2x, p2y;
  turn(0, 0, p0x, p0y);
  turn(r.w, 0, p1x, p1y);
  turn(0, r.h, p2x, p2y);
  // The 256 added to each difference stretches a row or column by about one source pixel. An
  // upright sprite 64 wide steps by (16384 + 256) / 64 = 260 and not 256. Leaving it out would
  // change which source pixels are read.
  const int csx = ((p1x - p0x) * 256 + 256) / ow, csy = ((p1y - p0y) * 256 + 256) / ow;
  const int rsx = ((p2x - p0x) * 256 + 256) / oh, rsy = ((p2y - p0y) * 256 + 256) / oh;
  const int right = src.width() - 1, bottom = src.height() - 1;
  int rowx = (p0x + r.x) * 256, rowy = (p0y + r.y) * 256;
  for (int ty = 0; ty < oh; ++ty, rowx += rsx, rowy += rsy) {
    int px = rowx, py = rowy;
    for (int tx = 0; tx < ow; ++tx) {
      // The step comes before the read, so the first pixel of a row is already one step in: at 260
      // per step it reads column 1. Stepping afterwards would shift the whole picture by one step.
      px += csx, py += csy;
      const int ix = px >> 8, iy = py >> 8;
      std::uint8_t* t = into.px(x0 + tx, y0 + ty);
      // Here a pixel outside the clip takes the fill, or keeps the target when fill is -1. A key
      // pixel inside the clip keeps the target and does not take the fill. A key of -1 matches no
      // byte, so everything inside is copied.
      if (ix >= 0 && ix < right && iy >= 0 && iy < bottom) {
        const std::uint8_t v = *src.px(ix, iy);
        if (v != key) *t = v;
      } else if (fill >= 0) {
        *t = static_cast<std::uint8_t>(fill);
      }
    }
  }
}

struct Rotate final : RotateCase {
  Fn fset, tset, rotset, rotpos, rotclip, rotcopy;
  std::vector<std::uint8_t> start;
  int rx = 0, ry = 0, rw = 0, rh = 0;  // the source rectangle: the picture's bounding box
  int sine[256] = {}, negcos[256] = {};

  Rotate(const Exports& ex, int w, int h, int steps) {
    kind = Kind::kRotate;
    fset = ex("tazu_fset"), tset = ex("tazu_tset"), rotset = ex("tazu_rotset");
    rotpos = ex("tazu_rotpos"), rotclip = ex("tazu_rotclip"), rotcopy = ex("tazu_rotcopy");
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i)
      sine[i] = static_cast<int>(256.0 * std::sin(2.0 * pi * i / 256.0));
    for (int i = 0; i < 256; ++i) negcos[i] = -sine[(i + 64) % 256];
    // 128 is upright; fewer steps turn the picture counter-clockwise on the screen.
    angle = 128 - steps;
    degrees = steps * 360.0 / 256.0;
    // The usual box of a turned rectangle, in 1/256 units. For 640 x 480 and 21 steps s is 126 and
    // c is 222: the width is 791 + 4 = 795, cut to the multiple of four 792, and the height is 731
    // + 2 = 733. The additions make up for the dropped fractions.
    const int s = std::abs(sine[steps]), c = std::abs(sine[(steps + 64) % 256]);
    rw = ((w * c + h * s) / 256 + 4) / 4 * 4;
    rh = (w * s + h * c) / 256 + 2;
    // The box is larger than the picture, so these are negative: -76 and -126 for 640 x 480 at 21
    // steps. The rectangle stays centred on the picture, and its corners outside become fill.
    rx = (w - rw) / 2, ry = (h - rh) / 2;
    src = std::make_unique<Screen>(w, h);
    dst = std::make_unique<Screen>(rw, rh);
    refdst = std::make_unique<Screen>(rw, rh);
    draw_scene(*src);
    draw(*refdst, objects_at);
    start.assign(refdst->pixels(), refdst->pixels() + refdst->size());
    bytes = static_cast<double>(rw) * rh;
    call = "tazu_rotcopy " + std::to_string(rw) + ", " + std::to_string(rh) + ", 0, -1";
  }
  void select() override {
    fset(src->arg(), 0, 0, 0);
    tset(dst->arg(), 0, 0, 0);
    rotpos(word(rx), word(ry), word(rw), word(rh));
    rotclip(word(-1), 0, 0, 0);
    dst->at(0, 0);
  }
  void reset() override {
    std::memcpy(dst->pixels(), start.data(), start.size());
    std::memcpy(refdst->pixels(), start.data(), start.size());
  }
  void run() override {
    // The centre does not survive a copy, so a script sets it before each one.
    rotset(word(-1), word(-1), word(angle), 0);
    rotcopy(word(rw), word(rh), 0, word(-1));
  }
  // Uses the same rectangle, angle, fill 0 and key -1 as run(). A change to the arguments of one
  // has to be made in the other, or the comparison fails.
  void plain(Screen& into) override {
    plain_rotate(*src, {rx, ry, rw, rh}, angle, into, 0, 0, rw, rh, 0, -1);
  }
  Screen& out() override { return *dst; }
  Screen& ref() override { return *refdst; }
};

// 100 turned sprites of size x size, each into a size x size area of a 640 x 480 screen: with
// the key, onto the backdrop (fill -1, transparent 0); without, opaque with fill 0.
struct SpriteRotate final : RotateCase {
  Fn fset, tset, rotset, rotpos, rotclip, rotcopy;
  std::vector<std::uint8_t> start;
  std::vector<std::pair<int, int>> at;
  int size = 0, fill = 0, key = -1;

  SpriteRotate(const Exports& ex, int size_, int steps, bool keyed) : size(size_) {
    kind = Kind::kRotate;
    fset = ex("tazu_fset"), tset = ex("tazu_tset"), rotset = ex("tazu_rotset");
    rotpos = ex("tazu_rotpos"), rotclip = ex("tazu_rotclip"), rotcopy = ex("tazu_rotcopy");
    angle = 128 - steps;
    degrees = steps * 360.0 / 256.0;
    draws = 100;
    fill = keyed ? -1 : 0;
    key = keyed ? 0 : -1;
    src = std::make_unique<Screen>(size, size);
    dst = std::make_unique<Screen>(640, 480);
    refdst = std::make_unique<Screen>(640, 480);
    // Stretches the 64 x 64 formula to the wanted size by repeating pixels: at size 128, columns 0
    // and 1 both read column 0.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) *src->px(x, y) = sprite_at(x * 64 / size, y * 64 / size);
    draw_scene(*refdst);
    start.assign(refdst->pixels(), refdst->pixels() + refdst->size());
    // Positions come from the hash, so they are the same in every run. The remainder keeps a
    // sprite wholly on the screen: at size 64, x is 0 to 576 and y 0 to 416, so plain_rotate()
    // needs no test of the target's edges.
    for (std::uint32_t i = 0; i < 100; ++i)
      at.emplace_back(static_cast<int>(hash(i, 1, 9) % (640 - size + 1)),
                      static_cast<int>(hash(i, 2, 9) % (480 - size + 1)));
    bytes = 100.0 * size * size;
    const std::string n = std::to_string(size);
    call = "tazu_rotcopy " + n + ", " + n + (keyed ? ", -1, 0" : ", 0, -1") + " x 100";
  }
  void select() override {
    fset(src->arg(), 0, 0, 0);
    tset(dst->arg(), 0, 0, 0);
    rotpos(0, 0, word(size), word(size));
    rotclip(word(-1), 0, 0, 0);
  }
  void reset() override {
    std::memcpy(dst->pixels(), start.data(), start.size());
    std::memcpy(refdst->pixels(), start.data(), start.size());
  }
  void run() override {
    // Sprites may overlap, so run() and plain() have to draw them in the same order. Moving the
    // target and setting the centre are part of the timed work, once per sprite.
    for (const auto& [x, y] : at) {
      dst->at(x, y);
      rotset(word(-1), word(-1), word(angle), 0);
      rotcopy(word(size), word(size), word(fill), word(key));
    }
  }
  void plain(Screen& into) override {
    for (const auto& [x, y] : at)
      plain_rotate(*src, {0, 0, size, size}, angle, into, x, y, size, size, fill, key);
  }
  Screen& out() override { return *dst; }
  Screen& ref() override { return *refdst; }
};

// ---- mosaic, mesh, fades

struct Effect final : EffectCase {
  Fn fset, tset, copyset, fn;
  std::vector<std::uint8_t> start;

  Effect(const Exports& ex, Kind k, int w, int h) {
    kind = k;
    // The plain loop is itself a rival in these cases: make_cases() gives them a target against
    // it.
    plain_is_peer = true;
    fset = ex("tazu_fset"), tset = ex("tazu_tset"), copyset = ex("tazu_copyset");
    fn = ex(k == Kind::kMosaic  ? "tazu_mozcopy"
            : k == Kind::kMesh  ? "tazu_meshcpy"
            : k == Kind::kFade2 ? "tazu_GFade2"
                                : "tazu_GFade");
    src = std::make_unique<Screen>(w, h);
    dst = std::make_unique<Screen>(w, h);
    refdst = std::make_unique<Screen>(w, h);
    draw_scene(*src);
    draw(*refdst, objects_at);
    start.assign(refdst->pixels(), refdst->pixels() + refdst->size());
    // A dissolve step: half of the pixels, in no simple stripe.
    const std::uint8_t p[16] = {1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    // The pattern is a member because run() hands its address to the library, so it has to outlive
    // the constructor. Eight of its sixteen bytes are set, the share that the call text states.
    std::memcpy(pattern, p, 16);
    level = 128;
    bytes = static_cast<double>(w) * h;
    const std::string wh = std::to_string(w) + ", " + std::to_string(h);
    call = k == Kind::kMosaic  ? "tazu_mozcopy " + wh + ", 2, -1"
           : k == Kind::kMesh  ? "tazu_meshcpy 0, 0, " + wh
           : k == Kind::kFade2 ? "tazu_GFade2 pattern (8 of 16)"
                               : "tazu_GFade 128, -1";
  }
  void select() override {
    fset(src->arg(), 0, 0, 0);
    tset(dst->arg(), 0, 0, 0);
    copyset(0, 0, word(src->width()), word(src->height()));
    src->at(0, 0);
    dst->at(0, 0);
  }
  void reset() override {
    std::memcpy(dst->pixels(), start.data(), start.size());
    std::memcpy(refdst->pixels(), start.data(), start.size());
  }
  void run() override {
    const Word w = word(src->width()), h = word(src->height());
    switch (kind) {
      case Kind::kMosaic:
        fn(w, h, 2, word(-1));
        break;
      case Kind::kMesh:
        fn(0, 0, w, h);
        break;
      case Kind::kFade2:
        fn(addr(pattern), 0, 0, 0);
        break;
      default:
        fn(word(level), word(-1), 0, 0);
        break;
    }
  }
  void plain(Screen& into) override {
    const int w = src->width(), h = src->height();
    switch (kind) {
      case Kind::kMosaic:
        // Each 2 x 2 block takes the colour of its second column and second row: the block at (0,
        // 0) shows pixel (1, 1). Width and height have to be even, or the last block would reach
        // past the edge.
        for (int v = 0; v < h; v += 2)
          for (int u = 0; u < w; u += 2) {
            const std::uint8_t c = *src->px(u + 1, v + 1);
            for (int y = v; y < v + 2; ++y)
              for (int x = u; x < u + 2; ++x) *into.px(x, y) = c;
          }
        break;
      case Kind::kMesh:
        // Even rows copy columns 0, 2, 4 and odd rows 1, 3, 5, a chessboard of half the pixels.
        // The others keep the target.
        for (int r = 0; r < h; ++r)
          for (int k = 0; k < w / 2; ++k) {
            const int x = (r & 1) + 2 * k;
            *into.px(x, r) = *src->px(x, r);
          }
        break;
      case Kind::kFade2: {
        // k counts across rows and is not set back at a row's end, and rows are walked from right
        // to left, so pattern[0] belongs to the last column of row 0. At a width of 640, a
        // multiple of 16, every row meets the pattern at its first entry.
        int k = 0;
        for (int r = 0; r < h; ++r)
          for (int x = w - 1; x >= 0; --x, ++k)
            if (pattern[k % 16] != 0) *into.px(x, r) = *src->px(x, r);
        break;
      }
      default: {
        const int n = w * h;
        // Level 255 stands for all pixels. For 640 x 480 at level 128 this is 307200 * 128 / 255 =
        // 154202 pixels; the product is formed in 64 bits so that larger screens do not overflow
        // it.
        const int count = static_cast<int>(static_cast<std::int64_t>(n) * (level & 255) / 255);
        // A level of 0 copies nothing and would make the next line divide by zero.
        if (count == 0) break;
        // Spreads the count evenly over the screen, in 1/256 of a pixel. The 154202 pixels give a
        // step of 510, so positions 0, 1, 3, 5 are copied. The step is rounded down, which keeps k
        // * step below n * 256 and so every position inside the screen.
        const int step = n * 256 / count;
        for (int k = 0; k < count; ++k) {
          const int p = static_cast<int>(static_cast<std::int64_t>(k) * step >> 8);
          *into.px(p % w, p / w) = *src->px(p % w, p / w);
        }
        break;
      }
    }
  }
  Screen& out() override { return *dst; }
  Screen& ref() override { return *refdst; }
};

// ---- full-colour fades

struct Colour final : ColourCase {
  Fn gfini, fn;

  Colour(const Exports& ex, Kind k, int w, int h) {
    kind = k;
    // A fade changes the window it reads, so a second run would start from the faded picture. The
    // flag makes measure() reset before every round and run only once in it.
    in_place = true;
    plain_is_peer = true;
    gfini = ex("tazu_gfini");
    fn = ex(k == Kind::kBlend ? "tazu_gfcopy" : k == Kind::kDarken ? "tazu_gfdec" : "tazu_gfinc");
    window = std::make_unique<Screen>(w, h, 3);
    picture = std::make_unique<Screen>(w, h, 3);
    refwin = std::make_unique<Screen>(w, h, 3);
    draw_colour_scene(*refwin);
    draw_colour_objects(*picture);
    start.assign(refwin->pixels(), refwin->pixels() + refwin->size());
    level = 50;
    r = 12, g = 8, b = 4;
    bytes = static_cast<double>(w) * h * 3;
    call = k == Kind::kBlend    ? "tazu_gfcopy picture, 50"
           : k == Kind::kDarken ? "tazu_gfdec 12, 8, 4"
                                : "tazu_gfinc 12, 8, 4";
  }
  // Hands the window to the library ahead of time, as the fades in run() are given only the
  // picture or the amounts.
  void select() override {
    window->at(0, 0);
    picture->at(0, 0);
    gfini(window->arg(), 0, 0, 0);
  }
  void reset() override {
    std::memcpy(window->pixels(), start.data(), start.size());
    std::memcpy(refwin->pixels(), start.data(), start.size());
  }
  void run() override {
    if (kind == Kind::kBlend)
      fn(picture->arg(), word(level), 0, 0);
    else
      fn(word(r), word(g), word(b), 0);
  }
  // Reads and writes the same screen, so `into` has to hold the starting picture; calling it twice
  // fades twice.
  void plain(Screen& into) override {
    std::uint8_t* w = into.pixels();
    const std::size_t n = into.size();
    if (kind == Kind::kBlend) {
      // Percent become 256ths: level 50 gives 128 for both weights, and a window value of 100
      // under a picture value of 200 becomes 50 + 100 = 150. Because the weights add up to 256,
      // the sum cannot pass 255.
      const int wp = std::clamp(level * 256 / 100, 0, 256), ww = 256 - wp;
      const std::uint8_t* p = picture->pixels();
      for (std::size_t i = 0; i < n; i += 3) {
        // Only a pixel with all three bytes 0 is transparent; one zero channel is blended like any
        // other.
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0) continue;
        // The two products are shifted one by one, and each drops its own fraction: 255 over 255
        // at level 50 gives 127 + 127 = 254. Adding first and shifting once would give 255 and no
        // longer match.
        for (int k = 0; k < 3; ++k)
          w[i + k] = static_cast<std::uint8_t>((w[i + k] * ww >> 8) + (p[i + k] * wp >> 8));
      }
      return;
    }
    const int amount[3] = {b & 255, g & 255, r & 255};
    for (std::size_t i = 0; i < n; i += 3)
      for (int k = 0; k < 3; ++k) {
        // Computed in int so that it can leave the byte range before the clamp: 5 - 12 becomes 0
        // and 250 + 12 becomes 255, with no wrap.
        const int v = kind == Kind::kDarken ? w[i + k] - amount[k] : w[i + k] + amount[k];
        w[i + k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
  }
  Screen& out() override { return *window; }
  Screen& ref() override { return *refwin; }
};

// ---- sprites

struct Sprite final : SpriteCase {
  Fn chibi_free, chibi_get, chibi_compress, chibi_put, chibi_putm, chibi_setclip;
  std::vector<std::uint8_t> start;

  Sprite(const Exports& ex, Mode m, int slot_) {
    kind = Kind::kSprite;
    mode = m;
    slot = slot_;
    chibi_free = ex("chibi_Free"), chibi_get = ex("chibi_Get");
    chibi_compress = ex("chibi_Compress"), chibi_put = ex("chibi_Put");
    chibi_putm = ex("chibi_PutM"), chibi_setclip = ex("chibi_SetCLIP");
    sprite = std::make_unique<Screen>(64, 64);
    screen = std::make_unique<Screen>(640, 480);
    refscreen = std::make_unique<Screen>(640, 480);
    draw(*sprite, sprite_at);
    draw_scene(*refscreen);
    start.assign(refscreen->pixels(), refscreen->pixels() + refscreen->size());
    for (std::uint32_t i = 0; i < 100; ++i)
      at.emplace_back(static_cast<int>(hash(i, 1, 6) % (640 - 64 + 1)),
                      static_cast<int>(hash(i, 2, 6) % (480 - 64 + 1)));
    bytes = 100.0 * 64 * 64;
    call = m == kOpaque  ? "chibi_Put scr, slot, 0"
           : m == kClear ? "chibi_Put scr, slot, 1"
           : m == kKeyed ? "chibi_PutM scr, slot, 0"
                         : "chibi_Put scr, compressed slot";
    // Compresses once here only to learn the size for the call text; the export returns it as a
    // negative number, hence the minus. select() loads and compresses the slot again before
    // timing.
    if (m == kCompressed) {
      chibi_free(word(slot), word(slot), 0, 0);
      sprite->at(0, 0);
      chibi_get(sprite->arg(), word(slot), 64, 64);
      call +=
          " (4096 pixels in " + std::to_string(-chibi_compress(word(slot), 0, 0, 0)) + " bytes)";
    }
  }
  // The slot is freed before it is filled, so selecting the case a second time starts afresh.
  // Compression has to follow the load, as it works on what the slot holds.
  void select() override {
    chibi_free(word(slot), word(slot), 0, 0);
    sprite->at(0, 0);
    chibi_get(sprite->arg(), word(slot), 64, 64);
    if (mode == kCompressed) chibi_compress(word(slot), 0, 0, 0);
    chibi_setclip(0, 0, 640, 480);
  }
  void reset() override {
    std::memcpy(screen->pixels(), start.data(), start.size());
    std::memcpy(refscreen->pixels(), start.data(), start.size());
  }
  void run() override {
    for (const auto& [x, y] : at) {
      screen->at(x, y);
      if (mode == kKeyed)
        chibi_putm(screen->arg(), word(slot), 0, 0);
      else
        chibi_put(screen->arg(), word(slot), mode == kClear ? 1 : 0, 0);
    }
  }
  void plain(Screen& into) override {
    // The compressed mode counts as opaque: the zeros of the sprite are copied too, and only the
    // clear and keyed modes let the backdrop through.
    const bool keyed = mode == kClear || mode == kKeyed;
    for (const auto& [x0, y0] : at)
      for (int y = 0; y < 64; ++y) {
        const std::uint8_t* s = sprite->px(0, y);
        std::uint8_t* t = into.px(x0, y0 + y);
        for (int x = 0; x < 64; ++x)
          if (!keyed || s[x] != 0) t[x] = s[x];
      }
  }
  Screen& out() override { return *screen; }
  Screen& ref() override { return *refscreen; }
};

// ---- QV decode from a file

struct QvLoad final : QvCase {
  Fn load;
  std::vector<std::uint8_t> start;
  // A buffer of its own because the library is given its address at every run. A path has to stay
  // below 512 characters, as snprintf cuts off the rest.
  char name[512] = {};
  char archive[8] = {};

  QvLoad(const Exports& ex, const std::string& dir, int w, int h) {
    kind = Kind::kQv;
    load = ex("tazu_PCP2Load");
    screen = std::make_unique<Screen>(w, h);
    refscreen = std::make_unique<Screen>(w, h);
    // The decoded picture, kept as the expected result: plain() only copies it row by row and
    // decodes nothing.
    index.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) index[static_cast<std::size_t>(y) * w + x] = scene_at(x, y, w, h);
    qvtool::IndexImage image;
    image.width = w;
    image.height = h;
    image.index = index;
    const auto block = qvtool::encode_best(image, std::nullopt, qvtool::Runs::kFill, 0).block;
    // The directory is put in front as it stands, so it has to end with a separator.
    file = dir + "veskaro_bench_" +
           std::to_string(
               static_cast<unsigned>(hash(static_cast<std::uint32_t>(now_seconds() * 1e6), 0, 7))) +
           ".qv";
    // `file` is already set, so if the constructor throws below, the destructor of the finished
    // base part still removes what was written. The result of fclose counts as well, since
    // buffered bytes may fail to reach the disk only then.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr || std::fwrite(block.data(), 1, block.size(), f) != block.size() ||
        std::fclose(f) != 0)
      throw std::runtime_error("cannot write " + file);
    std::snprintf(name, sizeof name, "%s", file.c_str());
    draw(*refscreen, objects_at);
    start.assign(refscreen->pixels(), refscreen->pixels() + refscreen->size());
    bytes = static_cast<double>(w) * h;
    call = "tazu_PCP2Load scr, \"picture.qv\" (" + std::to_string(block.size() / 1024) + " KiB)";
  }
  void select() override { screen->at(0, 0); }
  void reset() override {
    std::memcpy(screen->pixels(), start.data(), start.size());
    std::memcpy(refscreen->pixels(), start.data(), start.size());
  }
  void run() override {
    archive[0] = 0;
    load(screen->arg(), addr(name), 0, addr(archive));
  }
  void plain(Screen& into) override {
    for (int y = 0; y < into.height(); ++y)
      std::memcpy(into.px(0, y), &index[static_cast<std::size_t>(y) * into.width()], into.width());
  }
  Screen& out() override { return *screen; }
  Screen& ref() override { return *refscreen; }
};

}  // namespace

// The name is empty until QvLoad has chosen one, and then there is nothing to remove.
QvCase::~QvCase() {
  if (!file.empty()) std::remove(file.c_str());
}

// Builds the whole list at once, so one missing export or an unwritable temporary directory throws
// and yields no list. The cases keep the pointers they looked up, so the library has to stay
// loaded as long as they live.
std::vector<std::unique_ptr<Case>> make_cases(Finder find, const std::string& temp_dir) {
  const Exports ex{find};
  std::vector<std::unique_ptr<Case>> all;
  auto add = [&](std::unique_ptr<Case> c, std::string name, std::vector<Target> targets) {
    c->name = std::move(name);
    c->targets = std::move(targets);
    all.push_back(std::move(c));
  };
  const int sizes[3][2] = {{320, 240}, {640, 480}, {1920, 1080}};
  // Page-aligned like the host's screens; the alias layout puts the target 16 bytes past the
  // source modulo 4096.
  constexpr std::size_t kAlias = 16;

  // The small screen is allowed a looser limit against memcpy than the middle one, 1.5 to 1.3. The
  // largest size gets an empty target list and is only reported.
  for (const auto& s : sizes) {
    const std::string wh = size_name(s[0], s[1]);
    std::vector<Target> t;
    if (s[0] == 640) t = {{"memcpy", 1.3}};
    if (s[0] == 320) t = {{"memcpy", 1.5}};
    add(std::make_unique<BlockCopy>(ex, s[0], s[1], -1, false, nullptr, 0), "copy.gcopy2-1." + wh,
        t);
    add(std::make_unique<BlockCopy>(ex, s[0], s[1], -1, true, nullptr, 0), "copy.gcopy." + wh, t);
  }
  add(std::make_unique<BlockCopy>(ex, 640, 480, -1, false, nullptr, kAlias),
      "copy.gcopy2-1.640x480.alias", {{"memcpy bound", 1.3}});
  add(std::make_unique<BlockCopy>(ex, 640, 480, -1, true, nullptr, kAlias),
      "copy.gcopy.640x480.alias", {{"memcpy bound", 1.3}});
  add(std::make_unique<BlockCopy>(ex, 640, 480, 0, false, objects_at, 0),
      "copy.gcopy2-0.runs.640x480", {{"SDL RLE", 0.5}});
  add(std::make_unique<BlockCopy>(ex, 640, 480, 0, false, objects_at, kAlias),
      "copy.gcopy2-0.runs.640x480.alias", {{"SDL RLE", 0.5}});
  add(std::make_unique<BlockCopy>(ex, 640, 480, 0, false, speckled_at, 0),
      "copy.gcopy2-0.scattered.640x480", {{"SDL key", 0.1}});

  for (const bool up : {true, false})
    for (const auto& s : sizes)
      add(std::make_unique<Zoom>(ex, s[0], s[1], up),
          std::string(up ? "scale.up2x." : "scale.down2x.") + size_name(s[0], s[1]),
          {{"SDL_SoftStretch", 0.5}});

  // The angle is given in steps of 1/256 turn: 21 * 360 / 256 = 29.53 degrees, which the name
  // rounds to 29.5.
  add(std::make_unique<Rotate>(ex, 640, 480, 21), "rotate.29.5deg.640x480",
      {{"rotozoomSurface", 0.5}});
  for (const int n : {64, 128})
    for (const bool keyed : {false, true})
      add(std::make_unique<SpriteRotate>(ex, n, 21, keyed),
          "rotate.29.5deg." + size_name(n, n) + "x100" + (keyed ? ".key0" : ""),
          {{"rotozoomSurface", 0.5}});

  add(std::make_unique<Effect>(ex, Kind::kMosaic, 640, 480), "fx.mozcopy2x2.640x480",
      {{"plain loop", 0.5}});
  add(std::make_unique<Effect>(ex, Kind::kMesh, 640, 480), "fx.meshcpy.640x480",
      {{"plain loop", 0.5}});
  add(std::make_unique<Effect>(ex, Kind::kFade2, 640, 480), "fx.GFade2.640x480",
      {{"plain loop", 0.5}});
  add(std::make_unique<Effect>(ex, Kind::kFade, 640, 480), "fx.GFade.640x480",
      {{"plain loop", 0.5}});

  add(std::make_unique<Colour>(ex, Kind::kBlend, 640, 480), "fc.gfcopy.640x480",
      {{"pixman|plain loop", 0.5}});
  add(std::make_unique<Colour>(ex, Kind::kDarken, 640, 480), "fc.gfdec.640x480",
      {{"pixman|plain loop", 0.5}});
  add(std::make_unique<Colour>(ex, Kind::kBrighten, 640, 480), "fc.gfinc.640x480",
      {{"pixman|plain loop", 0.5}});

  // Every sprite case has a slot number of its own, so loading or compressing one does not disturb
  // the sprite of another.
  add(std::make_unique<Sprite>(ex, SpriteCase::kOpaque, 2001), "sprite.put.opaque.64x64x100",
      {{"SDL blit", 1.0}});
  add(std::make_unique<Sprite>(ex, SpriteCase::kClear, 2002), "sprite.put.clear.64x64x100",
      {{"SDL RLE", 1.0}});
  add(std::make_unique<Sprite>(ex, SpriteCase::kKeyed, 2003), "sprite.putm.64x64x100",
      {{"SDL RLE", 1.0}});
  add(std::make_unique<Sprite>(ex, SpriteCase::kCompressed, 2004),
      "sprite.put.compressed.64x64x100", {{"SDL RLE", 1.0}});

  add(std::make_unique<QvLoad>(ex, temp_dir, 640, 480), "qv.PCP2Load.640x480", {{"libpng", 0.5}});
  return all;
}

// ---------------------------------------------------------------- measuring

double now_seconds() {
#if defined(_WIN32)
  // The counter's frequency is fixed while the system runs, so it is asked for once and later
  // calls only multiply.
  static const double period = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * period;
#else
  // The monotonic clock does not jump when the system time is set, so a difference of two readings
  // is never negative.
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

// Runs every contender once to get a first time and a repetition count, then goes round them until
// the time is up. The fastest sample is kept, as disturbances can only make a run slower.
void measure(std::vector<Contender>& cs, const Budget& budget) {
  // A repetition lasts at least this long, so that the clock's cost and grain do not count.
  constexpr double kSample = 100e-6;
  constexpr int kMinRounds = 3, kMaxRounds = 100000;
  std::vector<int> reps(cs.size(), 1);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    Contender& c = cs[i];
    // Every contender starts from a reset state here. Those not marked in_place are not reset
    // again, which needs their runs to give the same result each time.
    if (c.reset != nullptr) c.reset(c.ctx);
    const double t0 = now_seconds();
    c.run(c.ctx);
    const double t = now_seconds() - t0;
    // Called again for a further round, the contender keeps its fastest repetition.
    c.best = c.samples == 0 ? t : std::min(c.best, t);
    ++c.samples;
    // A run of 2 microseconds is repeated 50 times, one of 1 ms once. The floor of 1e-9 avoids a
    // division by zero when the clock saw no time pass. In-place contenders stay at one run, since
    // repeats would work on their own output.
    if (!c.in_place)
      reps[i] = static_cast<int>(std::clamp(kSample / std::max(c.best, 1e-9), 1.0, 1e5));
  }
  // A quick pass ends with one run each: enough to compare the outputs, with only a rough time.
  if (budget.quick) return;
  const double end = now_seconds() + budget.seconds;
  // Contenders take turns within a round, so a slow spell of the machine hits them alike. The
  // seconds are shared by the whole group, and three rounds are made even when the time is already
  // over.
  for (int round = 0; round < kMaxRounds && (round < kMinRounds || now_seconds() < end); ++round)
    for (std::size_t i = 0; i < cs.size(); ++i) {
      Contender& c = cs[i];
      // The reset lies before the first clock reading, so its copying is not counted.
      if (c.in_place && c.reset != nullptr) c.reset(c.ctx);
      const double t0 = now_seconds();
      for (int r = 0; r < reps[i]; ++r) c.run(c.ctx);
      const double t = (now_seconds() - t0) / reps[i];
      c.best = std::min(c.best, t);
      ++c.samples;
    }
}

// Returns an empty string for equal bytes, else the number of differences and the first one.
// `first` starts at n, which no index reaches, to mean that none was found yet.
std::string compare_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n, int width) {
  std::size_t first = n, count = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) {
      if (first == n) first = i;
      ++count;
    }
  if (count == 0) return "";
  char buf[160];
  // The width is the length of a row in bytes and must not be 0: at 640, byte 1300 is reported as
  // row 2, byte 20.
  std::snprintf(
      buf, sizeof buf,
      "%zu of %zu bytes differ; first at byte %zu (row %zu from the bottom, byte %zu): %u, not %u",
      count, n, first, first / width, first % width, a[first], b[first]);
  return buf;
}

// The sizes are tested first because the comparison reads as many bytes from b as a has. The
// stride is passed, not the width, so that rows are right for three-byte pixels too.
std::string compare(const Screen& a, const Screen& b) {
  if (a.size() != b.size()) return "outputs of different sizes";
  return compare_bytes(a.pixels(), b.pixels(), a.size(), static_cast<int>(a.stride()));
}

// The 64-bit FNV-1a hash of the pixels. It depends on the order of the bytes, so two screens with
// the same pixels in other places normally differ.
std::uint64_t digest(const Screen& s) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < s.size(); ++i) h = (h ^ s.pixels()[i]) * 0x100000001B3ull;
  return h;
}

// Without filters every case is selected, otherwise one match is enough. The search goes on after
// a hit in the middle of a word, as a later one may start a part. An empty filter matches at
// position 0 and so selects everything.
bool selected(const std::string& name, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  // A filter matches from the start of a part of the name: "copy" is the block copies, not
  // "fx.mozcopy".
  for (const auto& f : filters)
    for (std::size_t at = name.find(f); at != std::string::npos; at = name.find(f, at + 1))
      if (at == 0 || name[at - 1] == '.') return true;
  return false;
}

}  // namespace vbench
