/*
 * Paints palette-index pictures by laying shapes on a canvas, later ones covering earlier ones,
 * and builds sounds sample by sample. Each picture function makes a Canvas, runs painters over it
 * and returns the Picture inside; pixels left at kKey stay see-through. Shape and texture come
 * from isin() and hash(), which depend on their arguments alone, so pictures can be made in any
 * order. Pitched sounds add a step to a 32-bit phase for each sample, and its overflow starts the
 * next wave period. wave_file() then packs finished samples for writing.
 */
#include "art.h"

#include <cstring>

namespace demo {
namespace {

// Period 256, -256 to 256: two parabolas, close enough to a sine for pixel art.
int isin(int a) {
  // The mask folds any angle into one period, negative ones included. Each half peaks at h = 64,
  // where 64 * 64 / 16 = 256: isin(64) is 256, isin(192) is -256, and 0 and 128 give 0.
  const int t = a & 255, h = t & 127;
  const int v = h * (128 - h) / 16;
  return t < 128 ? v : -v;
}

// The salt gives each use its own pattern over the same coordinates. The arithmetic is unsigned so
// that the products may wrap.
std::uint32_t hash(int x, int y, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^
                    static_cast<std::uint32_t>(salt) * 0xCB1AB31Fu;
  // The shifts fold high bits into the low ones, which decide the small remainders that callers
  // take, such as % 3.
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

// The 4 x 4 ordered dither threshold, 0-15.
int bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return m[y & 3][x & 3];
}

struct Canvas {
  Picture p;
  Canvas(int w, int h, std::uint8_t fill = kKey) {
    p.width = w;
    p.height = h;
    p.index.assign(static_cast<std::size_t>(w) * h, fill);
  }
  // Points outside the picture are dropped, so shapes may hang over its edge. Cell borders inside
  // a sheet are not checked: a tile or frame painter has to keep to its own cell.
  void put(int x, int y, std::uint8_t v) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.index[y * p.width + x] = v;
  }
  // Unlike put(), this has no bounds check; the point must lie inside the picture.
  std::uint8_t at(int x, int y) const { return p.index[y * p.width + x]; }
  // A width or height of zero or less draws nothing, which the brick tile relies on.
  void rect(int x, int y, int w, int h, std::uint8_t v) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) put(i, j, v);
  }
  // A disc shaded from its top left: shades `lo` to `hi` of the ramp.
  void ball(int cx, int cy, int r, Ramp ramp, int lo, int hi) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        const int dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy > r * r) continue;
        // Distance is measured from a light point a third of the radius up and left of the centre.
        const int lx = x - (cx - r / 3), ly = y - (cy - r / 3);
        // The + 1 keeps the divisor above zero for r = 0. With r = 28 and shades 4 to 14, the
        // pixel at dx 20, dy 19 has d = 1625 * 16 / 3137 = 8 and gets shade 14 - 8 * 10 / 16 = 9.
        const int d = (lx * lx + ly * ly) * 16 / ((2 * r) * (2 * r) + 1);
        int s = hi - d * (hi - lo) / 16;
        if (s < lo) s = lo;
        put(x, y, shade(ramp, s));
      }
  }
  // One pixel thick.
  void line(int x0, int y0, int x1, int y1, std::uint8_t v) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    // Stepping along the longer axis leaves no gaps. Both ends are drawn, and when they coincide n
    // is 0, so the tests below avoid dividing by it and one pixel is set.
    const int n = dx > dy ? dx : dy;
    for (int i = 0; i <= n; ++i) {
      put(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), v);
    }
  }
  // Columns 0-3 again after the last one, so that groups of 4 read past the wrap see them.
  void wrap_columns(int period) {
    // Call this after all other painting, as it copies what is there at the time. A picture no
    // wider than the period is left unchanged.
    for (int y = 0; y < p.height; ++y)
      for (int x = period; x < p.width; ++x) put(x, y, at(x - period, y));
  }
};

// ---- text: 5 x 7 capitals

const char* glyph(char c) {
  // Each string is 7 rows of 5 cells, top row first, with '#' for ink. A character without a case
  // is left blank like a space, so new wording may need new letters here.
  switch (c) {
    case 'A':
      return ".###.#...##...#######...##...##...#";
    case 'B':
      return "####.#...#####.#...##...##...#####.";
    case 'C':
      return ".#####....#....#....#....#.....####";
    case 'D':
      return "####.#...##...##...##...##...#####.";
    case 'E':
      return "######....####.#....#....#....#####";
    case 'H':
      return "#...##...#######...##...##...##...#";
    case 'K':
      return "#...##..#.###..#.#..#..#.#...##...#";
    case 'L':
      return "#....#....#....#....#....#....#####";
    case 'M':
      return "#...###.###.#.##...##...##...##...#";
    case 'N':
      return "#...###..##.#.##..###...##...##...#";
    case 'O':
      return ".###.#...##...##...##...##...#.###.";
    case 'R':
      return "####.#...##...#####.#..#.#...##...#";
    case 'S':
      return ".#####....#.....###.....#....#####.";
    case 'T':
      return "#####..#....#....#....#....#....#..";
    case 'U':
      return "#...##...##...##...##...##...#.###.";
    case 'V':
      return "#...##...##...##...#.#.#..#.#...#..";
    case 'Y':
      return "#...##...#.#.#...#....#....#....#..";
    default:
      return nullptr;  // a space
  }
}

void text(Canvas& c, const char* s, int cx, int y, int scale, std::uint8_t ink, std::uint8_t edge) {
  // A letter takes 5 cells plus a 1-cell gap, and the gap after the last one is dropped. "VESKARO"
  // at scale 10 is 7 * 60 - 10 = 410 wide and starts at 320 - 205 = 115.
  const int w = static_cast<int>(std::strlen(s)) * 6 * scale - scale;
  int x = cx - w / 2;
  for (; *s; ++s, x += 6 * scale) {
    const char* g = glyph(*s);
    if (g == nullptr) continue;
    // The whole edge goes down before any ink; in a single pass, the edge of one cell would cover
    // ink already set in its neighbours.
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 5; ++i) {
          if (g[j * 5 + i] != '#') continue;
          if (pass == 0) {
            c.rect(x + i * scale + scale / 2, y + j * scale + scale / 2, scale, scale, edge);
          } else {
            c.rect(x + i * scale, y + j * scale, scale, scale, ink);
          }
        }
  }
}

// ---- tiles

void noise_fill(Canvas& c, int x0, int y0, Ramp ramp, int lo, int spread, int salt) {
  // The hash takes cell coordinates, so a tile's texture doesn't depend on its place in the sheet.
  // Shades run from lo to lo + spread - 1; spread must be above zero.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      c.put(x0 + x, y0 + y, shade(ramp, lo + static_cast<int>(hash(x, y, salt) % spread)));
}

// A ragged top layer (grass, moss) 0 to 2 rows deeper than `depth` per column: shade `top`
// on its first row, then `start` darkening downwards.
void fringe(Canvas& c, int x0, int y0, Ramp ramp, int top, int start, int depth, int salt) {
  for (int x = 0; x < 16; ++x) {
    const int d = depth + static_cast<int>(hash(x, 0, salt) % 3);
    // start - y must not go below 0, or the index would fall into the ramp before. Grass is at
    // most 6 rows deep, so its last shade is 8 - 5 = 3.
    for (int y = 0; y < d; ++y) c.put(x0 + x, y0 + y, shade(ramp, y == 0 ? top : start - y));
  }
}

// Paints tile value v with its top left at x0, y0. Pixels a case doesn't touch keep the canvas
// fill, and an unknown value paints nothing.
void paint_tile(Canvas& c, int v, int x0, int y0) {
  switch (v) {
    case 1:  // grass over earth
      noise_fill(c, x0, y0, kEarth, 5, 3, 1);
      fringe(c, x0, y0, kGrass, 11, 8, 4, 2);
      break;
    case 2:
      noise_fill(c, x0, y0, kEarth, 4, 3, 3);
      break;
    case 3:
      noise_fill(c, x0, y0, kEarth, 4, 3, 4);
      c.ball(x0 + 5, y0 + 6, 3, kStone, 5, 11);
      c.ball(x0 + 11, y0 + 11, 2, kStone, 5, 10);
      break;
    case 4:  // bricks
      c.rect(x0, y0, 16, 16, shade(kRed, 3));
      for (int row = 0; row < 4; ++row) {
        const int off = (row & 1) * 4;
        for (int b = -1; b < 2; ++b) {
          // Odd rows shift by half a brick, and bricks are cut at the cell's sides. There, b = -1
          // leaves 3 pixels on the left and b = 1 leaves 4 on the right, which join into one
          // 7-pixel brick when tiles repeat.
          const int left = x0 + off + b * 8, l = left < x0 ? x0 : left;
          const int r = left + 7 > x0 + 16 ? x0 + 16 : left + 7;
          // The + 4 keeps the sum positive for b = -1. The two cut ends of a brick have the same
          // parity, so they share a shade across the seam.
          c.rect(l, y0 + row * 4, r - l, 3, shade(kOrange, 6 + (row + b + 4) % 2));
        }
      }
      break;
    case 5:  // a bush standing on the ground
      c.ball(x0 + 5, y0 + 10, 5, kLeaf, 3, 9);
      c.ball(x0 + 11, y0 + 9, 5, kLeaf, 3, 10);
      c.ball(x0 + 8, y0 + 6, 5, kGrass, 4, 10);
      c.rect(x0, y0 + 15, 16, 1, shade(kLeaf, 3));
      break;
    case 6:  // a flower
      c.line(x0 + 8, y0 + 6, x0 + 8, y0 + 15, shade(kGrass, 6));
      c.line(x0 + 8, y0 + 12, x0 + 11, y0 + 10, shade(kGrass, 8));
      // k places the petals right, left, below and above the centre, which is painted last to
      // cover their inner edges.
      for (int k = 0; k < 4; ++k)
        c.ball(x0 + 8 + (k == 0) * 3 - (k == 1) * 3, y0 + 5 + (k == 2) * 3 - (k == 3) * 3, 2, kPink,
               7, 12);
      c.ball(x0 + 8, y0 + 5, 1, kGold, 10, 13);
      break;
    case 7:  // a crate
      c.rect(x0, y0, 16, 16, shade(kEarth, 3));
      c.rect(x0 + 1, y0 + 1, 14, 14, shade(kOrange, 5));
      c.line(x0 + 2, y0 + 2, x0 + 13, y0 + 13, shade(kEarth, 4));
      c.line(x0 + 13, y0 + 2, x0 + 2, y0 + 13, shade(kEarth, 4));
      c.rect(x0 + 1, y0 + 1, 14, 1, shade(kOrange, 9));
      break;
    case 8:  // cave floor: moss over rock
      noise_fill(c, x0, y0, kStone, 2, 3, 8);
      fringe(c, x0, y0, kCyan, 6, 6, 2, 9);
      break;
    case 9:
      noise_fill(c, x0, y0, kStone, 2, 3, 10);
      break;
    case 10:
      noise_fill(c, x0, y0, kViolet, 1, 2, 11);
      break;
    case 11:  // crystals
      for (int k = 0; k < 3; ++k) {
        const int bx = x0 + 3 + k * 5, h = 8 + (k == 1) * 5;
        for (int y = 0; y < h; ++y)
          for (int x = -1 - y / 4; x <= 1 + y / 4; ++x)
            c.put(bx + x, y0 + 15 - h + y, shade(k == 1 ? kCyan : kViolet, x < 0 ? 8 : 12));
      }
      break;
    case 12:  // a stone slab
      noise_fill(c, x0, y0, kStone, 6, 3, 12);
      c.rect(x0, y0, 16, 2, shade(kStone, 12));
      c.rect(x0, y0 + 14, 16, 2, shade(kStone, 3));
      break;
    case 13:  // a mushroom
      c.rect(x0 + 6, y0 + 9, 4, 7, shade(kCream, 9));
      c.ball(x0 + 8, y0 + 8, 6, kRed, 5, 10);
      c.rect(x0 + 1, y0 + 9, 14, 2, kKey);
      c.ball(x0 + 5, y0 + 5, 1, kCream, 13, 14);
      c.ball(x0 + 10, y0 + 4, 1, kCream, 13, 14);
      break;
    case 14:  // a stalactite hanging from the ceiling
      for (int y = 0; y < 14; ++y)
        for (int x = -(13 - y) / 3; x <= (13 - y) / 3; ++x)
          c.put(x0 + 8 + x, y0 + y, shade(kStone, x < 0 ? 5 : 3));
      break;
    default:
      break;
  }
}

// ---- the runner

void paint_runner(Canvas& c, int x0, int y0, int frame) {
  // 8 frames of 32 make one full period of 256, so frame 7 leads back into frame 0.
  const int p = frame * 32;                   // phase of the stride
  const int swing = isin(p) * 6 / 256;        // legs and arms, -6 to 6
  // Only frames 1 and 5 give a positive value here, so those two are drawn one pixel higher.
  const int bob = (isin(2 * p) > 0) ? 1 : 0;  // the body rises twice a stride
  const int top = y0 + 3 - bob;
  // back arm and leg (darker), then the body, then the front ones
  c.line(x0 + 15, top + 13, x0 + 15 - swing, top + 19, shade(kSkin, 6));
  // Back limbs use -swing and front limbs +swing, so the two sides move in opposition.
  c.line(x0 + 15, top + 20, x0 + 15 - swing, top + 26, shade(kBlue, 4));
  c.rect(x0 + 14 - swing, top + 26, 4, 2, shade(kGrey, 3));
  c.rect(x0 + 11, top + 11, 9, 10, shade(kRed, 7));  // shirt
  c.rect(x0 + 11, top + 11, 9, 2, shade(kRed, 10));
  c.rect(x0 + 11, top + 19, 9, 2, shade(kBlue, 6));  // belt line
  c.ball(x0 + 16, top + 6, 6, kSkin, 6, 11);         // head
  c.rect(x0 + 10, top, 12, 3, shade(kEarth, 4));     // hair
  c.rect(x0 + 10, top + 3, 3, 4, shade(kEarth, 4));
  c.put(x0 + 19, top + 6, shade(kGrey, 1));  // eye
  c.put(x0 + 19, top + 5, shade(kGrey, 1));
  c.line(x0 + 17, top + 13, x0 + 17 + swing, top + 19, shade(kSkin, 9));
  c.line(x0 + 16, top + 20, x0 + 16 + swing, top + 26, shade(kBlue, 7));
  c.line(x0 + 17, top + 20, x0 + 17 + swing, top + 26, shade(kBlue, 7));
  c.rect(x0 + 16 + swing, top + 26, 5, 2, shade(kGrey, 4));
}

// ---- layers

void sky(Canvas& c, Ramp ramp, int top, int bottom, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < c.p.width; ++x) {
      const int v = top * 16 + (bottom - top) * 16 * y / height;  // shade in sixteenths
      // The sixteenths left over set how many pixels of each 4 x 4 block take the next shade.
      // Halfway down the day sky v is 80 + 56 = 136: shade 8, with 8 of 16 pixels at 9.
      const int s = v / 16 + ((v % 16) > bayer(x, y) ? 1 : 0);
      c.put(x, y, shade(ramp, s));
    }
}

}  // namespace

Bytes palette_rgb() {
  // Rows follow the order of Ramp, and each holds the colour of shade 9.
  static const int base[16][3] = {{128, 128, 128}, {90, 150, 230},  {70, 170, 60},   {150, 100, 55},
                                  {120, 125, 140}, {240, 190, 150}, {210, 50, 50},   {240, 190, 40},
                                  {40, 50, 110},   {240, 235, 200}, {60, 200, 220},  {30, 110, 60},
                                  {240, 130, 40},  {150, 80, 200},  {240, 120, 170}, {50, 80, 180}};
  Bytes rgb;
  for (int r = 0; r < 16; ++r)
    for (int s = 0; s < 16; ++s)
      for (int k = 0; k < 3; ++k) {
        const int b = base[r][k];
        // Shades below 9 scale the base towards black, those above move it towards white. A base
        // of 90 gives 9 at shade 0, 90 at shade 9 and 90 + 165 * 6 / 7 = 231 at shade 15.
        const int v = s <= 9 ? b * (s + 1) / 10 : b + (255 - b) * (s - 9) / 7;
        rgb.push_back(static_cast<std::uint8_t>(v));
      }
  return rgb;
}

Picture tiles() {
  Canvas c(64, 64);
  // Value v goes to cell v - 1, counted along the rows: 14 lands in column 1, row 3. main.cpp cuts
  // the sheet in the same order.
  for (int v = 1; v <= 14; ++v) paint_tile(c, v, (v - 1) % 4 * 16, (v - 1) / 4 * 16);
  return c.p;
}

Picture runner() {
  // The margin of 1 and spacing of 2 must match the sheet command in main.cpp; they make the frame
  // pitch 34 below.
  Canvas c(1 + 4 * 32 + 3 * 2 + 1, 1 + 2 * 32 + 2 + 1);
  for (int i = 0; i < 8; ++i) paint_runner(c, 1 + (i % 4) * 34, 1 + (i / 4) * 34, i);
  return c.p;
}

Picture far_day() {
  Canvas c(644, 480);
  sky(c, kSky, 5, 12, 480);
  // clouds, periodic in 640
  for (int k = 0; k < 7; ++k) {
    const int cx = k * 640 / 7 + static_cast<int>(hash(k, 0, 20) % 60);
    const int cy = 50 + static_cast<int>(hash(k, 1, 20) % 110);
    for (int part = 0; part < 4; ++part) {
      // Each puff is drawn at three offsets, so one that crosses a side also shows at the opposite
      // side.
      for (int wrap = -640; wrap <= 640; wrap += 640)
        c.ball(cx + wrap + part * 14 - 20, cy - (part == 1 || part == 2) * 6, 10 + (part & 1) * 3,
               kCream, 11, 15);
    }
  }
  // mountains with snow
  for (int x = 0; x < 640; ++x) {
    // 640 columns span one period of 256. The whole multiples 2, 5 and 11 bring the ridge back to
    // its starting height at column 640, so it joins without a step.
    const int a = x * 256 / 640;
    const int h =
        270 + isin(2 * a) * 40 / 256 + isin(5 * a + 40) * 18 / 256 + isin(11 * a + 7) * 6 / 256;
    for (int y = h; y < 480; ++y) {
      // The shade drops by one every 24 rows, and a checkerboard over the first two rows of a band
      // softens the change.
      int s = 9 - (y - h) / 24 + ((x + y) & 1 && (y - h) % 24 < 2);
      if (s < 4) s = 4;
      // A smaller h is a higher peak: ridges above row 255 get 8 rows of snow, those above row 240
      // get 14.
      if (y - h < 8 + (h < 240) * 6 && h < 255) s = 14;  // snow on the high peaks
      c.put(x, y, shade(kStone, s));
    }
  }
  c.wrap_columns(640);
  return c.p;
}

Picture far_night() {
  Canvas c(644, 480);
  sky(c, kNight, 1, 6, 480);
  for (int k = 0; k < 160; ++k) {
    const int x = static_cast<int>(hash(k, 2, 30) % 640),
              y = static_cast<int>(hash(k, 3, 30) % 300);
    c.put(x, y, shade(kCream, 10 + static_cast<int>(hash(k, 4, 30) % 6)));
  }
  // The moon comes after the stars so that none shows through it, and the rocks below cover stars
  // behind the ridge.
  c.ball(470, 90, 34, kCream, 8, 15);
  c.ball(455, 80, 6, kCream, 7, 9);
  c.ball(485, 104, 4, kCream, 7, 9);
  for (int x = 0; x < 640; ++x) {
    const int a = x * 256 / 640;
    const int h = 300 + isin(3 * a) * 30 / 256 + isin(8 * a + 90) * 14 / 256;
    for (int y = h; y < 480; ++y) c.put(x, y, shade(kViolet, 2 + ((y - h) < 3)));
  }
  c.wrap_columns(640);
  return c.p;
}

Picture hills() {
  Canvas c(640, 160);
  for (int x = 0; x < 640; ++x) {
    const int a = x * 256 / 640;
    const int h = 60 + isin(3 * a) * 30 / 256 + isin(7 * a + 60) * 12 / 256;
    for (int y = h; y < 160; ++y) {
      const int s = 8 - (y - h) / 14 + ((y - h) < 2 ? 3 : 0);
      // Without the floor of 3, the deepest rows would get a negative shade and land in another
      // ramp.
      c.put(x, y, shade(kGrass, s < 3 ? 3 : s));
    }
  }
  for (int k = 0; k < 9; ++k) {  // trees on the hills
    const int x = k * 640 / 9 + static_cast<int>(hash(k, 5, 40) % 40);
    const int a = x * 256 / 640;
    // This must stay the same formula as the ridge above, or the trees would float or sink. The
    // trunk reaches 4 rows below the ridge line to meet sloping ground.
    const int h = 60 + isin(3 * a) * 30 / 256 + isin(7 * a + 60) * 12 / 256;
    c.rect(x - 1, h - 10, 3, 14, shade(kEarth, 3));
    c.ball(x, h - 16, 9, kLeaf, 2, 8);
  }
  return c.p;
}

Picture gem() {
  Canvas c(64, 64);
  c.ball(32, 32, 28, kGold, 4, 14);
  c.ball(32, 32, 20, kRed, 4, 11);
  // a V, so that the turn shows
  for (int t = 0; t < 3; ++t) {
    c.line(22 + t, 20, 31, 44, shade(kCream, 15));
    c.line(42 - t, 20, 33, 44, shade(kCream, 15));
  }
  return c.p;
}

Picture end_card() {
  Canvas c(640, 480);
  sky(c, kViolet, 1, 5, 480);
  text(c, "VESKARO", 320, 110, 10, shade(kGold, 13), shade(kViolet, 0));
  text(c, "THE END", 320, 250, 5, shade(kCream, 14), shade(kViolet, 0));
  text(c, "ART AND SOUND MADE BY CODE", 320, 360, 3, shade(kCyan, 11), shade(kViolet, 0));
  return c.p;
}

// ---- sound

namespace {

// Millihertz of C4 to B4; other octaves by doubling and halving.
constexpr std::int64_t kOctave4[12] = {261626, 277183, 293665, 311127, 329628, 349228,
                                       369994, 391995, 415305, 440000, 466164, 493883};

// Phase step of MIDI note `n` for a 32-bit phase.
std::uint32_t step(int n) {
  // The table holds octave 4, which starts at note 60. Note 69 takes entry 9, 440000, unshifted;
  // note 40 takes entry 4 shifted right twice, 82407.
  std::int64_t mhz = kOctave4[n % 12];
  const int octave = n / 12 - 5;
  mhz = octave >= 0 ? mhz << octave : mhz >> -octave;
  // The fraction of a wave per sample, scaled by 2^32: 440 Hz gives 85704562. 64 bits are needed
  // for the shift.
  return static_cast<std::uint32_t>((mhz << 32) / (std::int64_t{kRate} * 1000));
}

// duty is the high part of the wave on the phase scale: 0x40000000 is a quarter, 0x80000000 a
// half.
int square(std::uint32_t phase, std::uint32_t duty) { return phase < duty ? 1 : -1; }
int triangle(std::uint32_t phase) {  // -32768 to 32767
  const std::int64_t p = phase >> 16;
  return static_cast<int>(p < 32768 ? 2 * p - 32768 : 98303 - 2 * p);
}

std::int16_t clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

std::vector<std::int16_t> tune() {
  // 120 beats a minute, eighth notes: 32 steps in 8 s. 0 is a rest.
  static const int lead[32] = {76, 0, 79, 81, 83, 81, 79, 76, 74, 0,  76, 79, 76, 74, 71, 0,
                               72, 0, 76, 79, 84, 83, 81, 79, 81, 79, 76, 74, 76, 0,  0,  0};
  static const int bass[8] = {45, 45, 43, 43, 41, 41, 43, 40};
  // 22050 / 4 truncates to 5512, so the tune is 176384 samples, just under 8 s.
  const int stepLen = kRate / 4;  // an eighth note
  std::vector<std::int16_t> out(static_cast<std::size_t>(stepLen) * 32);
  // The phases live outside the loop, so a new note carries on from where the wave stood instead
  // of jumping.
  std::uint32_t pl = 0, pb = 0, ph = 0;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    const int s = i / stepLen, t = i % stepLen;
    std::int64_t v = 0;
    if (lead[s] != 0) {
      pl += step(lead[s]);
      // Each note fades from 5200 to about 1200 over its step.
      const int env = 4000 * (stepLen - t) / stepLen + 1200;
      v += square(pl, 0x40000000u) * env;
    }
    pb += step(bass[s / 4]);
    v += static_cast<std::int64_t>(triangle(pb)) * 5000 / 32768;
    // a hat on every other eighth: a short burst of noise
    if ((s & 1) == 1 && t < 600) {
      ph = ph * 1664525u + 1013904223u;
      // The shift leaves noise from -2048 to 2047, which fades to nothing over 600 samples.
      v += static_cast<std::int64_t>(static_cast<std::int32_t>(ph) >> 20) * (600 - t) / 600;
    }
    out[static_cast<std::size_t>(i)] = clamp16(v);
  }
  return out;
}

std::vector<std::int16_t> jump() {
  const int n = kRate * 18 / 100;
  std::vector<std::int16_t> out(static_cast<std::size_t>(n));
  std::uint32_t p = 0;
  for (int i = 0; i < n; ++i) {
    const std::int64_t mhz = 300000 + std::int64_t{600000} * i / n;  // 300 to 900 Hz
    // Adding up steps keeps the wave unbroken while the pitch rises.
    p += static_cast<std::uint32_t>((mhz << 32) / (std::int64_t{kRate} * 1000));
    out[static_cast<std::size_t>(i)] = clamp16(square(p, 0x80000000u) * 7000 * (n - i) / n);
  }
  return out;
}

std::vector<std::int16_t> chime() {
  // Despite its name, half is a third of the length: the first note gets 3307 samples, the second
  // 6615.
  const int n = kRate * 45 / 100, half = n / 3;
  std::vector<std::int16_t> out(static_cast<std::size_t>(n));
  std::uint32_t p = 0;
  for (int i = 0; i < n; ++i) {
    p += step(i < half ? 88 : 95);  // E6, then B6
    // t restarts with the second note, so each is struck at full level and fades over its own
    // length.
    const int t = i < half ? i : i - half, len = i < half ? half : n - half;
    out[static_cast<std::size_t>(i)] =
        clamp16(static_cast<std::int64_t>(triangle(p)) * 9000 / 32768 * (len - t) / len);
  }
  return out;
}

std::vector<std::int16_t> whoosh() {
  const int n = kRate * 6 / 10;
  std::vector<std::int16_t> out(static_cast<std::size_t>(n));
  std::uint32_t r = 12345;
  std::int64_t low = 0;
  for (int i = 0; i < n; ++i) {
    r = r * 1664525u + 1013904223u;
    const std::int64_t white = static_cast<std::int32_t>(r) >> 18;  // -8192 to 8191
    // A low-pass filter: low moves part of the way to each new noise value, from 4/64 at the start
    // to 27/64 at the end, which lets more high frequencies through.
    low += (white - low) * (4 + 24 * i / n) / 64;                   // opens up as it goes
    // Both slopes meet at i = n / 3 with the value n, so the level has no jump there.
    const int env = i < n / 3 ? 3 * i : 3 * (n - i) / 2;            // rise, then fall
    out[static_cast<std::size_t>(i)] = clamp16(low * env / n * 2);
  }
  return out;
}

Bytes wave_file(const std::vector<std::int16_t>& samples) {
  Bytes b;
  // Bytes are shifted out lowest first, so the file is little-endian on any host.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  const auto data = static_cast<std::uint32_t>(2 * samples.size());
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  // Bytes per second, then bytes per sample frame and bits per sample; all three must change
  // together if the sample format does.
  u32(2 * kRate);
  u16(2);
  u16(16);
  tag("data");
  u32(data);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return b;
}

}  // namespace demo
