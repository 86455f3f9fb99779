/*
 * Draws test pictures into memory screens, runs the plugin's exports on them by name and keeps the
 * results as captioned shots. The table in scenes() ties each render function to the exports it
 * needs, and available() tests that list before the function is run. An export takes at most four
 * words, so source, target, region and position are set up beforehand, partly by other exports and
 * partly on the Screen, which makes the order of calls inside a scene matter. Such settings,
 * sprite slots and an open archive can outlast the scene that made them. The sample archive, the
 * palette and the raw dump format are made here too.
 */
#include "scenes.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "encode.h"
#include "writers.h"

namespace gallery {

// The record handed to the exports points into mem, so resizing mem would leave it with a stale
// address. The size is computed without row padding, which is why widths here are multiples of 4.
// Pixels start at zero.
Screen::Screen(int w, int h, int bytes_per_pixel)
    : bpp(bytes_per_pixel), mem(static_cast<std::size_t>(w) * h * bytes_per_pixel) {
  rec.width = w;
  rec.height = h;
  rec.pixels = mem.data();
}

namespace {

constexpr int kW = 128;  // the test picture; a multiple of 4 like every host screen here
constexpr int kH = 96;
constexpr std::uint8_t kKey = 0;  // the see-through colour of the picture's hole
constexpr std::uint8_t kWhite = 250;
constexpr std::uint8_t kRed = 251;

// Going through the pointer-sized signed type keeps the sign, so the W(-1) that many scenes pass
// reaches the export as -1.
Word W(std::int64_t v) { return static_cast<Word>(static_cast<std::intptr_t>(v)); }
// The word is a bare address: what it points to must outlive the call, and longer where the export
// keeps the address, as with the tile map in demo_frames.
Word A(const void* p) { return reinterpret_cast<Word>(p); }

// Words left out are passed as 0. It refers to the Api without owning it, so it must not outlive
// the scene's argument.
struct Call {
  const Api& api;
  std::int32_t operator()(const char* name, Word a1 = 0, Word a2 = 0, Word a3 = 0,
                          Word a4 = 0) const {
    return api.call(name, a1, a2, a3, a4);
  }
};

// The pixels are copied, so a scene may go on drawing on the same screen, as row_xor does, or let
// it go out of scope. The palette stays empty, which selects the built-in one unless the scene
// sets its own.
Shot shot(const Screen& s, std::string caption) {
  Shot out;
  out.caption = std::move(caption);
  out.width = s.width();
  out.height = s.height();
  out.bpp = s.bpp;
  out.pixels = s.mem;
  return out;
}

std::string num(long long v) { return std::to_string(v); }

// The test picture: a gradient, rings, a letter F (so turns and mirrors show), a checker
// band, a red frame and a diamond hole of the see-through colour.
std::uint8_t picture_at(int x, int y) {
  // The first match wins, so the red frame also covers the ends of the checker band.
  if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) return kRed;
  const int dx = x - 100, dy = y - 58;
  // Distance is counted along the axes from (100, 58): (111, 58) gives 11 and is in the hole,
  // (112, 58) gives 12 and is not.
  if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 12) return kKey;
  const bool stem = x >= 78 && x < 88 && y >= 10 && y < 72;
  const bool top = x >= 78 && x < 114 && y >= 10 && y < 20;
  const bool mid = x >= 78 && x < 106 && y >= 36 && y < 45;
  if (stem || top || mid) return kWhite;
  const int cx = x - 38, cy = y - 40, d2 = cx * cx + cy * cy;
  // Rings of 120, 144, 168 and 192 that start over: at d2 = 400, 400 / 90 is 4, 4 % 4 is 0 and the
  // colour is 120 again.
  if (d2 < 26 * 26) return static_cast<std::uint8_t>(120 + (d2 / 90 % 4) * 24);
  if (y >= 78) return ((x / 8 + y / 8) & 1) ? 200 : 228;
  // The gradient runs from 16 to 90, clear of the key, white, red and ring colours. At (64, 48) it
  // is 16 + 176 * 80 / 352 = 56.
  return static_cast<std::uint8_t>(16 + (2 * x + y) * 80 / (2 * kW + kH));
}

// The picture is enlarged by scale_num / scale_den and repeats beyond its own size. At 5 / 2
// column 319 reads 319 * 2 / 5 = 127, so a width of 320 shows it exactly once. One byte is written
// per pixel, so this suits 8-bit screens.
void draw_picture(Screen& s, int scale_num = 1, int scale_den = 1) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      *s.px(x, y) = picture_at(x * scale_den / scale_num % kW, y * scale_den / scale_num % kH);
}

// Grey checker behind every shot, so that see-through pixels show.
void draw_backdrop(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      std::uint8_t* p = s.px(x, y);
      const std::uint8_t v = ((x / 8 + y / 8) & 1) ? 1 : 2;
      // Both depths show the same greys: an 8-bit screen stores index 1 or 2, a 24-bit one stores
      // that index's palette colour as blue, green, red.
      if (s.bpp == 1) {
        *p = v;
      } else {
        const std::uint8_t* rgb = palette_rgb() + 3 * v;
        p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
      }
    }
}

// The picture through the palette on a 24-bit screen (bytes blue, green, red).
void draw_colour_picture(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const std::uint8_t* rgb = palette_rgb() + 3 * picture_at(x % kW, y % kH);
      std::uint8_t* p = s.px(x, y);
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
    }
}

// A second full-colour picture: warm stripes with a black quarter (left alone by blends).
void draw_second_picture(Screen& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      std::uint8_t* p = s.px(x, y);
      const bool black = x >= s.width() / 2 && y < s.height() / 2;
      // Outside the black quarter blue lies in 40 to 98, green is 120 or 200 and red is 240, so no
      // other pixel comes near black.
      p[0] = black ? 0 : static_cast<std::uint8_t>(40 + (y * 2) % 60);
      p[1] = black ? 0 : static_cast<std::uint8_t>(120 + ((x / 6) & 1) * 80);
      p[2] = black ? 0 : 240;
    }
}

// A new target for every shot keeps one effect from showing through in the next. The plugin
// remembers the target it was given, so tazu_tset has to follow each new Fresh before anything is
// drawn.
struct Fresh {
  Screen target{kW, kH};
  Fresh() { draw_backdrop(target); }
};

// ---------------------------------------------------------------- files the loaders read

void put_le(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  // Low byte first whatever the host's own order: 300 in two bytes becomes 44, 1. The vector must
  // already reach at + bytes.
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void push(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  // The vector grows first and the value then goes into the new tail. Bytes of v above the asked
  // count are dropped, which lets a negative 16-bit sample go in as its low two bytes.
  b.resize(b.size() + bytes);
  put_le(b, b.size() - bytes, v, bytes);
}

// A QV block of the picture area (x0, y0, w, h), coded by the content tool's encoder; with
// skip runs the see-through colour stays transparent.
std::vector<std::uint8_t> encode_qv(int x0, int y0, int w, int h, bool columns, bool skip,
                                    std::uint8_t (*at)(int, int) = picture_at) {
  qvtool::IndexImage image;
  image.width = w;
  image.height = h;
  image.index.resize(static_cast<std::size_t>(w) * h);
  // The index image is filled row by row from the top for both orders; the column flag changes how
  // the encoder walks it, not how it is laid out here.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.index[static_cast<std::size_t>(y) * w + x] = at(x0 + x, y0 + y);
  const qvtool::Variant v{columns ? qvtool::Order::kColumns : qvtool::Order::kRows,
                          skip ? qvtool::Runs::kSkip : qvtool::Runs::kFill};
  return qvtool::encode_qv(image, v, kKey).block;
}

// The bare name lands in the current directory, which main has set to the work directory before
// any scene runs.
bool write_file(const char* name, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The loaders write over the comma of their archive text, as the host's copy allows.
struct Text {
  // The text is cut to 255 characters plus the terminator. The copy makes it writable, which a
  // string literal is not.
  explicit Text(const char* s) { std::snprintf(buf, sizeof buf, "%s", s); }
  Word arg() { return A(buf); }
  char buf[256];
};

// ---------------------------------------------------------------- scenes

std::vector<Shot> copies(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  // The source is set once and serves all four blocks; target and position are renewed for every
  // shot.
  c("tazu_fset", pic.arg());
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    // The position is set after tazu_tset and still counts, so the exports must read it from the
    // screen's record at the time of the copy.
    f.target.at(0, 0);
    c("tazu_gcopy", 0, 0, W(kW), W(kH));
    out.push_back(shot(f.target, "tazu_gcopy 0, 0, 128, 96: the whole picture"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(8, 8);
    // Columns 60 to 126 and rows 8 to 71 hold the whole letter and the diamond. Even with 64
    // columns copied the region ends at column 123, still right of both.
    c("tazu_gcopy", W(60), W(8), W(67), W(64));
    out.push_back(shot(f.target, "tazu_gcopy 60, 8, 67, 64 at (8, 8): 64 of 67 columns"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    c("tazu_copyset", 0, 0, W(kW), W(kH));
    f.target.at(0, 0);
    c("tazu_gcopy2", W(kKey));
    out.push_back(shot(f.target, "tazu_gcopy2 0: colour 0 (the diamond) see-through"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    c("tazu_copyset", 0, 0, W(kW), W(kH));
    // The full 128 x 96 region hangs over an edge both times. At (56, 40) its first 72 x 56 pixels
    // are visible; at (-70, -50) its last 58 x 46 are. The two overlap in 2 columns by 6 rows, and
    // the diamond of the second copy lands around (30, 8).
    f.target.at(56, 40);
    c("tazu_gcopy2e", W(-1));
    f.target.at(-70, -50);
    c("tazu_gcopy2e", W(kKey));
    out.push_back(shot(f.target, "tazu_gcopy2e at (56, 40) and (-70, -50): clipped"));
  }
  return out;
}

std::vector<Shot> fades(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("tazu_fset", pic.arg());
  // Region and source stay set in the plugin for the whole scene, so the blocks below renew just
  // the target and its position.
  c("tazu_copyset", 0, 0, W(kW), W(kH));
  for (int level : {24, 80, 160, 255}) {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_GFade", W(level), W(-1));
    out.push_back(shot(f.target, "tazu_GFade " + num(level) + ", -1"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_GFade", W(200), W(kWhite));
    out.push_back(shot(f.target, "tazu_GFade 200, 250: white not copied"));
  }
  // The numbers 0 to 15 with their four bits reversed, so each longer prefix stays evenly spread:
  // four entries switch on bytes 0, 4, 8 and 12, and eight switch on all the even bytes.
  const int order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int on : {1, 4, 8, 12}) {
    Fresh f;
    std::uint8_t pattern[16] = {};
    for (int i = 0; i < on; ++i) pattern[order[i]] = 1;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_GFade2", A(pattern));
    out.push_back(shot(f.target, "tazu_GFade2 with " + num(on) + " of 16 pattern bytes on"));
  }
  return out;
}

std::vector<Shot> zooms(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("tazu_fset", pic.arg());
  c("tazu_copyset", W(24), W(16), W(64), W(48));
  for (int pct : {50, 100, 150, 200}) {
    Fresh f;
    c("tazu_tset", f.target.arg());
    // At 150 percent the 64 x 48 region becomes 96 x 72 and is centred at (16, 12); at 200 percent
    // it fills the target from (0, 0).
    const int w = 64 * pct / 100, h = 48 * pct / 100;
    f.target.at((kW - w) / 2, (kH - h) / 2);
    c("tazu_zoomcopy", W(w), W(h), W(-1), W(-1));
    out.push_back(
        shot(f.target, "tazu_zoomcopy " + num(w) + ", " + num(h) + ": " + num(pct) + "%"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    // The region ends at (160, 120), 32 columns and 24 rows past the picture. A third of its width
    // and height therefore has no source pixels, and that is where the fill colour shows.
    c("tazu_copyset", W(64), W(48), W(96), W(72));
    f.target.at(0, 0);
    c("tazu_zoomcopy", W(kW), W(kH), W(kRed), W(kKey));
    out.push_back(shot(f.target, "region past the source's edge: fill 251, colour 0 see-through"));
  }
  // The block before left its own region behind, so the whole picture is chosen again for the
  // trapezoids.
  c("tazu_copyset", 0, 0, W(kW), W(kH));
  for (int w0 : {128, 64, 16}) {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_polycopy", W(kW), W(kH), W(w0), W(-1));
    out.push_back(shot(f.target, "tazu_polycopy 128, 96, " + num(w0) + ", -1"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_polycopy", W(kW), W(kH), W(48), W(kRed));
    out.push_back(shot(f.target, "tazu_polycopy 128, 96, 48, 251: fill beside the picture"));
  }
  return out;
}

std::vector<Shot> rotations(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("tazu_fset", pic.arg());
  // The 96 x 96 square starts at column 16, which centres it in the picture, and it is drawn back
  // at the same place so that the angles can be compared.
  c("tazu_rotpos", W(16), 0, W(96), W(96));
  c("tazu_rotclip", W(-1), 0, 0, 0);
  for (int angle : {128, 144, 160, 192, 0, 64}) {
    Fresh f;
    c("tazu_tset", f.target.arg());
    c("tazu_rotset", W(-1), W(-1), W(angle));
    f.target.at(16, 0);
    c("tazu_rotcopy", W(96), W(96), W(-1), W(-1));
    out.push_back(shot(f.target, "angle " + num(angle)));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    c("tazu_rotclip", W(16), W(16), W(96), W(64));
    c("tazu_rotset", W(-1), W(-1), W(150));
    // An 80-row result is centred in the 96-row target by starting at row 8.
    f.target.at(0, 8);
    c("tazu_rotcopy", W(128), W(80), W(kRed), W(kKey));
    out.push_back(shot(f.target, "angle 150 stretched to 128 x 80, clip 16, 16, 96, 64, fill 251"));
    // The clip rectangle stays set in the plugin, so the value from the top of the scene is put
    // back.
    c("tazu_rotclip", W(-1), 0, 0, 0);
  }
  return out;
}

std::vector<Shot> meshes(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("tazu_fset", pic.arg());
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_meshcpy", 0, 0, W(kW), W(kH));
    out.push_back(shot(f.target, "tazu_meshcpy 0, 0, 128, 96"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    // tazu_meshcpy got the source corner as words. This call passes a size and a key but no
    // corner, so the position is set on the source picture as well as on the target.
    pic.at(0, 0);
    f.target.at(0, 0);
    c("tazu_meshcopy", W(kW), W(kH), W(kWhite));
    out.push_back(shot(f.target, "tazu_meshcopy 128, 96, 250: white left out"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_gcopy", 0, 0, W(kW), W(kH));
    f.target.at(16, 16);
    // The picture is drawn at (0, 0) first and the position moved afterwards; the box then covers
    // the middle 96 x 64 pixels.
    c("tazu_meshboxs", W(96), W(64), 0);
    out.push_back(shot(f.target, "tazu_meshboxs 96, 64, 0 over the picture"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_gcopy", 0, 0, W(kW), W(kH));
    f.target.at(64, 40);
    // This box takes the screen as its first word; tazu_tset above is there for the copy beneath
    // it. From (64, 40) just 64 x 56 of the 200 x 200 pixels fit.
    c("tazu_MeshBOX", f.target.arg(), W(200), W(200), W(kRed));
    out.push_back(shot(f.target, "tazu_MeshBOX 200, 200, 251 at (64, 40): clipped"));
  }
  return out;
}

std::vector<Shot> blocks(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("tazu_fset", pic.arg());
  pic.at(0, 0);
  for (int size : {2, 4, 8, 16}) {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_mozcopy", W(kW), W(kH), W(size), W(-1));
    out.push_back(shot(f.target, "tazu_mozcopy 128, 96, " + num(size) + ", -1"));
  }
  {
    Fresh f;
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    // 128 is not a multiple of 6: 21 whole cells take 126 columns and 2 are left over, while the
    // 96 rows divide evenly into 16 cells.
    c("tazu_mozcopy", W(kW), W(kH), W(6), W(kWhite));
    out.push_back(shot(f.target, "tazu_mozcopy 128, 96, 6, 250: white cells left out"));
  }
  c("tazu_copyset", W(20), W(20), W(36), W(36));
  // Zero, positive and negative offsets. In a pattern that repeats after 36 pixels, -20 is the
  // same phase as 16 and -4 the same as 32.
  const int offsets[3][2] = {{0, 0}, {12, 8}, {-20, -4}};
  for (const auto& o : offsets) {
    Fresh f;
    c("tazu_copyset", W(20), W(20), W(36), W(36));
    c("tazu_tset", f.target.arg());
    f.target.at(0, 0);
    c("tazu_tilecopy", W(kW), W(kH), W(o[0]), W(o[1]));
    out.push_back(shot(
        f.target, "tazu_tilecopy 128, 96, " + num(o[0]) + ", " + num(o[1]) + " of a 36 x 36 tile"));
  }
  return out;
}

std::vector<Shot> wide(const Api& api) {
  Call c{api};
  std::vector<Shot> out;
  {
    Screen big(640, 480);
    draw_picture(big, 5, 1);
    c("tazu_fset", big.arg());
    const int splits[3][2] = {{0, 0}, {200, 120}, {480, 400}};
    for (const auto& p : splits) {
      Screen target(640, 480);
      draw_backdrop(target);
      c("tazu_tset", target.arg());
      target.at(0, 0);
      c("tazu_fillcopy", W(p[0]), W(p[1]), 0, 0);
      out.push_back(shot(target, "tazu_fillcopy " + num(p[0]) + ", " + num(p[1]) + ", 0, 0"));
    }
  }
  Screen small(320, 240);
  draw_picture(small, 5, 2);
  // The big screen is gone with its block, so the source must be replaced before the next copy.
  c("tazu_fset", small.arg());
  for (int mode : {0, 1}) {
    Screen target(640, 480);
    // The backdrop makes rows that a mode leaves alone visible in the result.
    draw_backdrop(target);
    c("tazu_tset", target.arg());
    c("tazu_HGCP320", W(mode));
    out.push_back(
        shot(target, mode == 0 ? "tazu_HGCP320 0: 2 x 2 blocks" : "tazu_HGCP320 1: odd rows only"));
  }
  return out;
}

std::vector<Shot> colour(const Api& api) {
  Call c{api};
  Screen second(kW, kH, 3);
  draw_second_picture(second);
  second.at(0, 0);
  std::vector<Shot> out;
  // Readies one screen for the fades: picture, position, then tazu_gfini. The fade exports are not
  // told which screen to change, so this must come before them for every new screen.
  auto window = [&](Screen& s) {
    draw_colour_picture(s);
    s.at(0, 0);
    c("tazu_gfini", s.arg(), 0, 0);
  };
  {
    Screen s(kW, kH, 3);
    draw_second_picture(s);
    out.push_back(shot(s, "the second picture (black top right)"));
  }
  for (int level : {20, 50, 80, 100}) {
    Screen s(kW, kH, 3);
    window(s);
    c("tazu_gfcopy", second.arg(), W(level));
    out.push_back(shot(s, "tazu_gfcopy " + num(level) + "%"));
  }
  for (int steps : {1, 3}) {
    Screen s(kW, kH, 3);
    window(s);
    // The steps work on the same screen, each on what the last one left, so three of them add up
    // to 120 per channel before any limit is met.
    for (int i = 0; i < steps; ++i) c("tazu_gfdec", W(40), W(40), W(40));
    out.push_back(shot(s, "tazu_gfdec 40, 40, 40 x " + num(steps)));
  }
  {
    Screen s(kW, kH, 3);
    window(s);
    c("tazu_gfinc", W(0), W(60), W(300));
    out.push_back(shot(s, "tazu_gfinc 0, 60, 300 (blue adds 300 & 255 = 44)"));
  }
  {
    Screen s(kW, kH, 3);
    draw_colour_picture(s);
    // The helper above is not used here because it would set the position to (0, 0) and pass sizes
    // of 0. The 64 x 48 window at (32, 24) sits in the middle, so the untouched border shows
    // around it.
    s.at(32, 24);
    c("tazu_gfini", s.arg(), W(64), W(48));
    c("tazu_gfdec", W(0), W(255), W(255));
    out.push_back(shot(s, "tazu_gfini 64, 48 at (32, 24), then tazu_gfdec 0, 255, 255"));
  }
  return out;
}

std::vector<Shot> sprites(const Api& api) {
  Call c{api};
  Screen pic(kW, kH);
  draw_picture(pic);
  std::vector<Shot> out;
  c("chibi_Init");
  pic.at(56, 20);
  c("chibi_Get", pic.arg(), W(7), W(66), W(60));
  // The results come back negated, hence the minus signs, here and for the other calls whose
  // numbers are used. The width is asked for because 66, not a multiple of 4, may not be what the
  // slot keeps.
  const int w = -c("chibi_GetInfo", W(7), W(1)), h = -c("chibi_GetInfo", W(7), W(2));
  for (int flag : {0, 1}) {
    Fresh f;
    f.target.at(30, 18);
    c("chibi_Put", f.target.arg(), W(7), W(flag));
    out.push_back(shot(f.target, "chibi_Get of 66 x 60 keeps " + num(w) + " x " + num(h) +
                                     "; chibi_Put 7, " + num(flag)));
  }
  {
    Fresh f;
    // Both positions put part of the sprite outside the rectangle: at (20, 0) its first rows lie
    // above row 10, and from (70, 50) its 66 columns would run past the screen itself.
    c("chibi_SetCLIP", W(10), W(10), W(90), W(60));
    f.target.at(20, 0);
    c("chibi_PutM", f.target.arg(), W(7), W(kWhite));
    f.target.at(70, 50);
    c("chibi_PutM", f.target.arg(), W(7), W(kWhite));
    out.push_back(shot(f.target, "chibi_PutM 7, 250 twice, clip 10, 10, 90, 60"));
  }
  {
    Fresh f;
    // The slot is packed before it is drawn, so the shot shows what comes back out of the packed
    // form. The caption sets the packed size against w * h bytes.
    const int bytes = -c("chibi_Compress", W(7));
    f.target.at(30, 18);
    c("chibi_Put", f.target.arg(), W(7), W(1));
    out.push_back(shot(
        f.target, "chibi_Compress: " + num(bytes) + " bytes of " + num(w * h) + "; drawn opaque"));
  }
  {
    Screen cp(kW, kH, 3);
    draw_colour_picture(cp);
    cp.at(40, 20);
    c("chibi_GetF", cp.arg(), W(8), W(50), W(50));
    Screen t(kW, kH, 3);
    draw_backdrop(t);
    t.at(10, 30);
    c("chibi_Put", t.arg(), W(8), 0);
    t.at(70, 8);
    c("chibi_Put", t.arg(), W(8), 0);
    out.push_back(shot(t, "chibi_GetF 8, 50, 50 (" + num(-c("chibi_GetInfo", W(8), W(1))) +
                              " wide), drawn twice"));
  }
  // Gives back slots 7 and 8 so that they do not stay behind for later scenes.
  c("chibi_AllFree");
  return out;
}

std::vector<Shot> qv_images(const Api& api) {
  Call c{api};
  std::vector<Shot> out;
  const char* names[4] = {"gallery_qv00.qv", "gallery_qv01.qv", "gallery_qv10.qv",
                          "gallery_qv11.qv"};
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int i = 0; i < 4; ++i) {
    // The two digits in the file names are i in binary: the right one selects columns, the left
    // one skip runs. So gallery_qv10 has i = 2 and is coded by rows with skip runs.
    blocks.push_back(encode_qv(0, 0, kW, kH, (i & 1) != 0, (i & 2) != 0));
    write_file(names[i], blocks.back());
  }
  // This fifth block becomes entry 4, the number the calls below pass. It is a 64 x 48 cut with
  // skip runs, so its see-through pixels keep what was there before.
  blocks.push_back(encode_qv(56, 8, 64, 48, false, true));
  write_file("gallery.qvx", qvtool::make_qvx(blocks));
  for (int i = 0; i < 4; ++i) {
    Fresh f;
    f.target.at(0, 0);
    Text arc("");
    c("tazu_PCP2Load", f.target.arg(), A(names[i]), 0, arc.arg());
    out.push_back(shot(f.target, std::string("tazu_PCP2Load \"") + names[i] +
                                     "\": " + num(blocks[i].size()) + " bytes"));
  }
  {
    Fresh f;
    f.target.at(32, 24);
    Text arc(""), arc2("");
    c("tazu_PCP2BLoad", f.target.arg(), A("gallery.qvx"), W(4), arc.arg());
    const int kind = -c("tazu_GetQVXFormat", 0, A("gallery.qvx"), W(4), arc2.arg());
    out.push_back(
        shot(f.target, "tazu_PCP2BLoad \"gallery.qvx\", 4 at (32, 24); run kind " + num(kind)));
  }
  {
    Fresh f;
    Text arc("");
    c("chibi_LoadQV", W(30), A(names[1]), W(-1), arc.arg());
    // A skip-run image over a captured background: no pixel is left undefined.
    Screen pic(kW, kH);
    draw_picture(pic);
    // The captured area has the same 64 x 48 size as entry 4, and slot 32 must be filled before
    // the load below names it as background.
    pic.at(0, 48);
    c("chibi_Get", pic.arg(), W(32), W(64), W(48));
    c("chibi_LoadQVX", W(31), A("gallery.qvx"), W(4), W(32));
    f.target.at(0, 0);
    c("chibi_Put", f.target.arg(), W(30), 0);
    f.target.at(40, 30);
    c("chibi_Put", f.target.arg(), W(31), W(1));
    out.push_back(shot(f.target, "chibi_LoadQV and chibi_LoadQVX, drawn with chibi_Put"));
    // First and last slot of the range this scene filled.
    c("chibi_Free", W(30), W(32));
  }
  return out;
}

std::vector<Shot> archived(const Api& api) {
  Call c{api};
  std::vector<Shot> out;
  // main put the sample files into the samples directory; this second copy goes to the work
  // directory, where the scene opens the archive by its bare name.
  for (const SampleFile& f : sample_files()) write_file(f.name, f.bytes);
  Text open("data.dpm,0");
  c("tazu_dpminit", 0, 0, 0, open.arg());
  // A load may overwrite the comma in its text, so every call gets a copy of its own.
  Text a1("data.dpm,0"), a2("data.dpm,0"), a3("data.dpm,0");
  c("chibi_LoadQV", W(40), A("HERO.QV"), W(-1), a1.arg());
  c("chibi_LoadQV", W(41), A("back.qv"), W(-1), a2.arg());
  // Slot 41 has to be loaded first, because this image is drawn over it and both are 64 x 60.
  c("chibi_LoadQV", W(42), A("ghost.qv"), W(41), a3.arg());
  {
    Fresh f;
    f.target.at(8, 32);
    c("chibi_Put", f.target.arg(), W(40), W(1));
    f.target.at(56, 18);
    c("chibi_Put", f.target.arg(), W(42), 0);
    out.push_back(shot(
        f.target, "\"HERO.QV\" found as hero.qv, colour 0 see-through; ghost.qv over back.qv"));
  }
  {
    Fresh f;
    // No archive text is passed here, so the file is found through the archive opened by
    // tazu_dpminit. Entry 1 uses slot 43 as its background, so entry 0 comes first.
    c("chibi_LoadQVX", W(43), A("faces.qvx"), 0, W(-1));
    c("chibi_LoadQVX", W(44), A("faces.qvx"), W(1), W(43));
    f.target.at(16, 32);
    c("chibi_Put", f.target.arg(), W(43), 0);
    f.target.at(72, 32);
    c("chibi_Put", f.target.arg(), W(44), 0);
    out.push_back(
        shot(f.target, "chibi_LoadQVX \"faces.qvx\", 0 and 1 (over 0) through the open archive"));
  }
  c("chibi_Free", W(40), W(44));
  return out;
}

// ---------------------------------------------------------------- the demo

// The demo's files as its generator made them (VSK_DEMO_ASSETS); read as plain files here, so
// that the archive the last scene opens for good takes no part.
std::vector<std::uint8_t> demo_file(const char* name) {
  std::vector<std::uint8_t> b;
  std::FILE* f = std::fopen((std::string(VSK_DEMO_ASSETS) + "/" + name).c_str(), "rb");
  if (f == nullptr) {
    // A missing file is reported and yields no bytes, and the run goes on. For demo.pal that means
    // the frames are shown through the built-in palette.
    std::fprintf(stderr, "gallery: the demo's %s is missing\n", name);
    return b;
  }
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

// The tile map of samples/demo/demo.hsp (*build_map), call for call.
void demo_map(Call& c) {
  // The map is 120 x 60 cells: rows 0 to 29 belong to the first scene and rows 30 to 59 to the
  // second. Cells that are not set here rely on the map having been zeroed.
  auto set = [&](int x, int y, int v) { c("tazu_SetBGMAP", W(x), W(y), W(v)); };
  for (int x = 0; x < 120; ++x) {
    set(x, 24, 1);
    for (int y = 25; y < 30; ++y) set(x, y, (x * 7 + y * 3) % 11 == 0 ? 3 : 2);
    if (x % 14 >= 5 && x % 14 <= 8) set(x, 18, 4);
    // Later tests override earlier ones. At x = 12 both 12 % 7 == 5 and 12 % 9 == 3 hold, so the
    // cell gets 5, not 6.
    int v = 0;
    if (x % 7 == 5) v = 6;
    if (x % 9 == 3) v = 5;
    if (x % 23 == 11) v = 7;
    if (v) set(x, 23, v);
    set(x, 54, 8);
    for (int y = 55; y < 60; ++y) set(x, y, (x + y) % 5 == 0 ? 10 : 9);
    for (int y = 30; y < 33; ++y) set(x, y, 9);
    if (x % 6 == 2) set(x, 33, 14);
    if (x % 16 >= 6 && x % 16 <= 10) set(x, 47, 12);
    v = 0;
    if (x % 7 == 1) v = 13;
    if (x % 10 == 4) v = 11;
    if (v) set(x, 53, v);
  }
}

// The exports are handed addresses inside this object, so it has to live as long as the scene uses
// them. The far pictures are 4 columns wider than the 640 x 480 region taken from them.
struct DemoScreens {
  Screen window{640, 480};
  Screen far[2] = {Screen{644, 480}, Screen{644, 480}};
  Screen gem{64, 64};
  Screen card{640, 480};
};

// One frame of demo.hsp (*draw_frame) for frame number f, call for call, without the text
// the script prints over it.
void demo_frame(Call& c, DemoScreens& s, int f) {
  // The cut is at frame 475, where the camera starts again from 0 and moves 2 pixels per frame:
  // frame 700 gives 225 * 2 = 450.
  const int scene = f < 475 ? 0 : 1;
  const int cam = (scene == 0 ? f : f - 475) * 2;
  Screen& w = s.window;
  c("tazu_fset", s.far[scene].arg());
  c("tazu_tset", w.arg());
  c("tazu_copyset", 0, 0, W(640), W(480));
  w.at(0, 0);
  // The far layer moves at a quarter of the camera's speed, so a camera of 450 gives an offset of
  // 112; the remainder keeps it within the 640-pixel region.
  c("tazu_tilecopy", W(640), W(480), W(cam / 4 % 640), 0);
  if (scene == 0) {
    // Hills move at half speed and are drawn twice, 640 pixels apart, so that no gap opens. At
    // frame 460 the camera is at 920, hx is 460 and the copies start at -460 and 180.
    const int hx = cam / 2 % 640;
    w.at(-hx, 220);
    c("chibi_PutM", w.arg(), W(20), 0);
    w.at(640 - hx, 220);
    c("chibi_PutM", w.arg(), W(20), 0);
  }
  // The camera splits into whole tiles and leftover pixels: at frame 75 it is at 150, so tx = 9
  // and sx = 6. Forty tiles fill 640 pixels; the 41st column covers the strip that the shift opens
  // on the right.
  const int oy = scene * 30, tx = cam / 16, sx = cam % 16;
  for (int ty = 0; ty < 30; ++ty)
    for (int i = 0; i < 41; ++i) {
      // Cell value 0 is empty. Value v is drawn from slot 99 + v, so 1 to 14 match slots 100 to
      // 113 filled in demo_frames.
      const int v = -c("tazu_GetBGMAP", W(tx + i), W(ty + oy));
      if (v == 0) continue;
      w.at(i * 16 - sx, ty * 16);
      c("chibi_PutM", w.arg(), W(99 + v), 0);
    }
  // A jump every 100 frames, from frame 60 to 89 of the hundred. The height is a parabola: at
  // frame 75, t = 15 and h = 15 * 15 * 64 / 225 = 64, its peak. Outside that span h is 0.
  const int t = f % 100 - 60;
  const int h = t >= 0 && t < 30 ? t * (30 - t) * 64 / 225 : 0;
  // In the air slot 12 is held; on the ground slots 10 to 17 take turns, four frames each.
  const int frame = h ? 12 : 10 + f / 4 % 8;
  const int sw = 24 - h / 4;
  // The shadow narrows from 24 to 8 pixels at the peak, and half of the difference is added to x
  // so that its middle stays at 176.
  w.at(164 + (24 - sw) / 2, 381);
  c("tazu_MeshBOX", w.arg(), W(sw), W(6), W(1));
  w.at(160, 353 - h);
  c("chibi_PutM", w.arg(), W(frame), 0);
  c("tazu_fset", s.gem.arg());
  c("tazu_rotpos", 0, 0, W(64), W(64));
  c("tazu_rotclip", W(-1), 0, 0, 0);
  c("tazu_rotset", W(-1), W(-1), W(f * 3));
  // The emblem's size swings between 100 and 40 over 100 frames; at frame 75 it is 40 + 25 * 6 / 5
  // = 70. Taking half of it off the position keeps the centre at (480, 110).
  const int z = 40 + (f % 100 < 50 ? 50 - f % 100 : f % 100 - 50) * 6 / 5;
  w.at(480 - z / 2, 110 - z / 2);
  c("tazu_rotcopy", W(z), W(z), W(-1), 0);
  // Cells grow and shrink again around the cut: m is 10 at frame 460 for cells of 22, and 24 at
  // frames 474 and 475 for cells of 50. The window is its own source, so the layers must be drawn
  // before this.
  if (f >= 450 && f < 500) {
    const int m = f - 450 < 25 ? f - 450 : 49 - (f - 450);
    c("tazu_fset", w.arg());
    w.at(0, 0);
    c("tazu_mozcopy", W(640), W(480), W(2 + m * 2), W(-1));
  }
  // The level climbs from 5 at frame 950 through 132 at 975 to 255 at 999. The region is still the
  // 640 x 480 set at the top of the function.
  if (f >= 950) {
    c("tazu_fset", s.card.arg());
    w.at(0, 0);
    c("tazu_GFade", W((f - 950 + 1) * 255 / 50), W(-1));
  }
}

std::vector<Shot> demo_frames(const Api& api) {
  Call c{api};
  std::vector<Shot> out;
  const char* files[] = {"runner.qvx", "tiles.qvx", "hills.qv",  "far1.qv",
                         "far2.qv",    "gem.qv",    "endcard.qv"};
  for (const char* name : files) write_file(name, demo_file(name));
  const std::vector<std::uint8_t> pal = demo_file("demo.pal");
  auto s = std::make_unique<DemoScreens>();
  for (int i = 0; i < 8; ++i) c("chibi_LoadQVX", W(10 + i), A("runner.qvx"), W(i), W(-1));
  for (int i = 0; i < 14; ++i) c("chibi_LoadQVX", W(100 + i), A("tiles.qvx"), W(i), W(-1));
  Text arc(""), a1(""), a2(""), a3(""), a4("");
  c("chibi_LoadQV", W(20), A("hills.qv"), W(-1), arc.arg());
  // The clip is opened to the whole window, as a smaller one set by an earlier scene could still
  // be in force.
  c("chibi_SetCLIP", 0, 0, W(640), W(480));
  Text* texts[4] = {&a1, &a2, &a3, &a4};
  Screen* targets[4] = {&s->far[0], &s->far[1], &s->gem, &s->card};
  const char* images[4] = {"far1.qv", "far2.qv", "gem.qv", "endcard.qv"};
  for (int i = 0; i < 4; ++i) {
    targets[i]->at(0, 0);
    c("tazu_PCP2Load", targets[i]->arg(), A(images[i]), 0, texts[i]->arg());
  }
  // One zeroed byte per cell. The plugin goes on using this memory after the call, so it is
  // attached before demo_map fills it and detached at the end of the scene.
  std::vector<std::uint8_t> map(120 * 60);
  c("tazu_InitBGMAP", A(map.data()), W(120), W(60));
  demo_map(c);
  const struct {
    int frame;
    const char* what;
  } frames[] = {{30, "scene 1: far layer, hills, tile map, runner, shadow, emblem"},
                {75, "the jump: the shadow shrinks"},
                {460, "the mosaic out of scene 1"},
                {490, "the mosaic into scene 2"},
                {700, "scene 2"},
                {975, "the dissolve onto the end card"}};
  // A frame is worked out from its number alone, so these can be drawn without the ones between
  // them.
  for (const auto& fr : frames) {
    draw_backdrop(s->window);
    demo_frame(c, *s, fr.frame);
    Shot sh = shot(s->window, "frame " + num(fr.frame) + ": " + fr.what);
    sh.palette = pal;
    out.push_back(std::move(sh));
  }
  c("tazu_InitBGMAP", 0, 0, 0);  // the map goes out of scope
  c("chibi_Free", W(10), W(113));
  return out;
}

std::vector<Shot> row_xor(const Api& api) {
  Call c{api};
  std::vector<Shot> out;
  Screen s(kW, kH);
  draw_picture(s);
  // Each row XOR the plain row below; the bottom row XOR the top row as stored.
  std::vector<std::uint8_t> plain = s.mem;
  for (int y = 0; y < kH - 1; ++y)
    for (int x = 0; x < kW; ++x) *s.px(x, y) = picture_at(x, y) ^ picture_at(x, y + 1);
  // This must follow the loop, since it uses the coded top row. It gives a decoder its start: the
  // bottom row XOR the top row yields the plain bottom row, and each row above then follows from
  // the plain one below it.
  for (int x = 0; x < kW; ++x) *s.px(x, kH - 1) = picture_at(x, kH - 1) ^ *s.px(x, 0);
  out.push_back(shot(s, "row-XOR coded"));
  s.at(0, 0);
  c("tazu_PCPDecode", s.arg(), W(kW), W(kH));
  // The result goes into the caption, and through dump() into the raw file as well.
  out.push_back(
      shot(s, std::string("tazu_PCPDecode 128, 96: ") + (s.mem == plain ? "restored" : "differs")));
  return out;
}

// A 32 x 32 ball with a white cross on colour 0, the sample sprite's see-through key.
std::uint8_t sprite_at(int x, int y) {
  // Doubled coordinates put the centre between pixels 15 and 16, where dx is -1 and 1, so the ball
  // is symmetric. The limit of 30 is thus a radius of 15, and the cross is 4 pixels thick, columns
  // 14 to 17.
  const int dx = 2 * x - 31, dy = 2 * y - 31, d2 = dx * dx + dy * dy;
  if (d2 >= 30 * 30) return kKey;
  if ((dx > -4 && dx < 4) || (dy > -4 && dy < 4)) return kWhite;
  return static_cast<std::uint8_t>(120 + (d2 / 200 % 4) * 24);
}

// A 16-bit mono RIFF WAVE of a square-ish tone: `hz` at 22050 Hz for `ms` milliseconds.
std::vector<std::uint8_t> wave(int hz, int ms) {
  const int rate = 22050, samples = rate * ms / 1000;
  std::vector<std::uint8_t> b;
  push(b, 0x46464952, 4);  // "RIFF"
  // 36 counts the header bytes after this field. A 300 ms tone has 6615 samples, so the field
  // holds 36 + 13230 = 13266.
  push(b, static_cast<std::uint32_t>(36 + 2 * samples), 4);
  push(b, 0x45564157, 4);  // "WAVE"
  push(b, 0x20746D66, 4);  // "fmt "
  push(b, 16, 4);
  push(b, 1, 2);
  push(b, 1, 2);
  push(b, rate, 4);
  push(b, 2 * rate, 4);
  push(b, 2, 2);
  push(b, 16, 2);
  push(b, 0x61746164, 4);  // "data"
  push(b, static_cast<std::uint32_t>(2 * samples), 4);
  for (int i = 0; i < samples; ++i) {
    const int phase = i * hz * 4 / rate % 4;  // a stepped triangle, quieter towards the end
    // The factor goes 0, 1, 0, -1 through the quarters of a period, and the peak of 8000 falls off
    // evenly: halfway through the tone it is 4000.
    const int level = (phase == 0   ? 0
                       : phase == 1 ? 1
                       : phase == 2 ? 0
                                    : -1) *
                      8000 * (samples - i) / samples;
    push(b, static_cast<std::uint32_t>(level), 2);
  }
  return b;
}

}  // namespace

std::vector<SampleFile> sample_files() {
  const std::vector<std::uint8_t> sounds =
      qvtool::make_bank({wave(440, 300), qvtool::mask_wave(wave(660, 300), "tone"), wave(880, 200),
                         qvtool::mask_wave(wave(220, 600), "tone")});
  // Entries with skip runs need a background of their own size: ghost.qv matches back.qv at 64 x
  // 60, and the second face matches the first at 32 x 32.
  const std::vector<qvtool::ArchiveEntry> entries = {
      {"hero.qv", encode_qv(0, 0, 32, 32, false, false, sprite_at)},
      {"ghost.qv", encode_qv(56, 4, 64, 60, false, true)},
      {"back.qv", encode_qv(4, 16, 64, 60, true, false)},
      {"faces.qvx", qvtool::make_qvx({encode_qv(24, 12, 32, 32, true, false),
                                      encode_qv(88, 44, 32, 32, false, true)})},
      {"se.bank", sounds}};
  return {{"data.dpm", qvtool::make_dpmx(entries, {}, 0)}};
}

const std::uint8_t* palette_rgb() {
  // Filled on the first call and kept for the whole run, so callers may hold on to the pointer.
  static std::uint8_t rgb[256 * 3];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 256; ++i) {
      // A hue wheel from index 3 on, in integers so that both builds agree.
      const int t = (i - 3) * 6 * 255 / 253, seg = t / 255, f = t % 255;
      // Six segments of 255 steps each move one component while the others rest. Index 129 gives t
      // = 761, so segment 2 with f = 251: full green, blue 251, no red.
      int r = 0, g = 0, b = 0;
      switch (seg) {
        case 0:
          r = 255, g = f;
          break;
        case 1:
          r = 255 - f, g = 255;
          break;
        case 2:
          g = 255, b = f;
          break;
        case 3:
          g = 255 - f, b = 255;
          break;
        case 4:
          r = f, b = 255;
          break;
        default:
          r = 255, b = 255 - f;
          break;
      }
      // Components are lifted from 0 to 255 into 60 to 255, so index 129 ends as (60, 255, 251).
      rgb[3 * i] = static_cast<std::uint8_t>(60 + r * 195 / 255);
      rgb[3 * i + 1] = static_cast<std::uint8_t>(60 + g * 195 / 255);
      rgb[3 * i + 2] = static_cast<std::uint8_t>(60 + b * 195 / 255);
    }
    // Rows are index, red, green, blue. They are copied after the loop because they replace wheel
    // colours; for indexes 0 to 2 the loop has worked with a negative i - 3.
    const std::uint8_t fixed[][4] = {{0, 20, 20, 28},
                                     {1, 72, 72, 84},
                                     {2, 104, 104, 116},
                                     {kWhite, 250, 250, 250},
                                     {kRed, 220, 30, 30}};
    for (const auto& e : fixed) std::memcpy(rgb + 3 * e[0], e + 1, 3);
    made = true;
  }
  return rgb;
}

// The order here is the order of the run and of the page. A needs entry must be spelt as in main's
// export list, or the scene is left waiting. The ids name the output files, so they have to be
// unique.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = {
      {"copies",
       "Block copies",
       "Plain, see-through and clipped copies between 8-bit screens.",
       {"tazu_fset", "tazu_tset", "tazu_copyset", "tazu_gcopy", "tazu_gcopy2", "tazu_gcopy2e"},
       copies},
      {"fades",
       "Fade copies",
       "Dissolving the copy region in by level and by a 16-step pattern.",
       {"tazu_fset", "tazu_tset", "tazu_copyset", "tazu_GFade", "tazu_GFade2"},
       fades},
      {"zoom",
       "Scaled copies",
       "Zoom factors and trapezoids of the copy region.",
       {"tazu_fset", "tazu_tset", "tazu_copyset", "tazu_zoomcopy", "tazu_polycopy"},
       zooms},
      {"rotate",
       "Rotated copy",
       "A 96 x 96 rectangle turned about its middle; 128 is upright.",
       {"tazu_fset", "tazu_tset", "tazu_rotset", "tazu_rotpos", "tazu_rotclip", "tazu_rotcopy"},
       rotations},
      {"mesh",
       "Mesh copies",
       "Checkerboard copies and checkerboard boxes.",
       {"tazu_fset", "tazu_tset", "tazu_gcopy", "tazu_meshcpy", "tazu_meshcopy", "tazu_meshboxs",
        "tazu_MeshBOX"},
       meshes},
      {"mosaic",
       "Mosaic and tile copies",
       "Mosaic cell sizes, and a tile repeated from different offsets.",
       {"tazu_fset", "tazu_tset", "tazu_copyset", "tazu_mozcopy", "tazu_tilecopy"},
       blocks},
      {"wide",
       "Window fill and double size",
       "The 640 x 480 wrap-around fill from three split points, and a 320 x 240 picture doubled.",
       {"tazu_fset", "tazu_tset", "tazu_fillcopy", "tazu_HGCP320"},
       wide},
      {"colour",
       "Full-colour fades",
       "Blend levels, darkening and brightening of a 24-bit fade window.",
       {"tazu_gfini", "tazu_gfcopy", "tazu_gfdec", "tazu_gfinc"},
       colour},
      {"sprites",
       "Sprite slots",
       "Captured slots drawn opaque, with colour 0 see-through, with a key colour "
       "inside a clip rectangle, compressed, and in full colour.",
       {"chibi_Init", "chibi_Get", "chibi_GetF", "chibi_GetInfo", "chibi_Put", "chibi_SetCLIP",
        "chibi_PutM", "chibi_Compress", "chibi_AllFree"},
       sprites},
      {"qv",
       "QV images",
       "The picture in each QV variant (rows or columns, fill or skip runs), a QVX entry, "
       "and the same files loaded into sprite slots.",
       {"tazu_PCP2Load", "tazu_PCP2BLoad", "tazu_GetQVXFormat", "chibi_LoadQV", "chibi_LoadQVX",
        "chibi_Get", "chibi_Put", "chibi_Free"},
       qv_images},
      {"rowxor",
       "Row-XOR codec",
       "A coded screen area and the same area after decoding in place.",
       {"tazu_PCPDecode"},
       row_xor},
      {"demo",
       "The demo's frames",
       "Frames of samples/demo/demo.hsp drawn call for call as the script draws them, from the "
       "files its generator made (the script's text over them left out).",
       {"tazu_fset",   "tazu_tset",     "tazu_copyset",   "tazu_tilecopy", "tazu_rotset",
        "tazu_rotpos", "tazu_rotclip",  "tazu_rotcopy",   "tazu_MeshBOX",  "tazu_mozcopy",
        "tazu_GFade",  "tazu_PCP2Load", "chibi_LoadQV",   "chibi_LoadQVX", "chibi_SetCLIP",
        "chibi_PutM",  "chibi_Free",    "tazu_InitBGMAP", "tazu_SetBGMAP", "tazu_GetBGMAP"},
       demo_frames},
      // Last: an archive with entries stays open for the rest of the run.
      {"archive",
       "Sprites from a packed-data archive",
       "QV images read from the samples' DPMX archive data.dpm, one over a background slot.",
       {"tazu_dpminit", "chibi_LoadQV", "chibi_LoadQVX", "chibi_Put", "chibi_Free"},
       archived},
  };
  return all;
}

bool available(const Scene& scene, const Api& api) {
  // Stops at the first export that is missing; a scene with an empty list would count as
  // available.
  for (const char* name : scene.needs)
    if (!api.has(name)) return false;
  return true;
}

// Caption, newline, then width, height and depth as four bytes each, low byte first, then the
// pixels as stored. A reader finds the numbers by the newline, so captions must not contain one. A
// 128 x 96 8-bit shot has 12 + 12288 bytes after it.
std::vector<std::uint8_t> dump(const Shot& s) {
  std::vector<std::uint8_t> b(s.caption.begin(), s.caption.end());
  b.push_back('\n');
  push(b, static_cast<std::uint32_t>(s.width), 4);
  push(b, static_cast<std::uint32_t>(s.height), 4);
  push(b, static_cast<std::uint32_t>(s.bpp), 4);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// Names follow the position in the scene, as in fades_0, so a shot inserted in the middle renames
// those after it.
std::string shot_name(const Scene& scene, std::size_t index) {
  return std::string(scene.id) + "_" + std::to_string(index);
}

}  // namespace gallery
