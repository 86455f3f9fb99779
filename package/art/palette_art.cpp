// The art of samples/palette_art.hsp, drawn by code so that every build makes the same files:
// a true-colour background (palette_art_back.png, 320 x 240) and a sprite with soft edges
// (palette_art_hero.png, 48 x 48 RGBA). qvtool then makes their palette and QV images.
//
//   vsk_palette_art FOLDER
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"

namespace {

std::uint8_t byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

bool write_png(const std::string& path, int w, int h, int comp,
               const std::vector<std::uint8_t>& px) {
  qvtool::Bytes png;
  auto sink = [](void* ctx, void* data, int size) {
    auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<qvtool::Bytes*>(ctx)->insert(static_cast<qvtool::Bytes*>(ctx)->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &png, w, h, comp, px.data(), w * comp)) return false;
  try {
    qvtool::write_file_atomic(path, png, {});
  } catch (const qvtool::Error& e) {
    std::fprintf(stderr, "vsk_palette_art: %s\n", e.what());
    return false;
  }
  return true;
}

// Evening sky, a low sun and three rows of hills, each shaded from its crest down.
std::vector<std::uint8_t> background(int w, int h) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double t = static_cast<double>(y) / h;
      double r = 40 + 215 * t, g = 60 + 110 * t, b = 160 - 60 * t;
      const double sx = x - 230.0, sy = y - 120.0, sun = std::sqrt(sx * sx + sy * sy);
      if (sun < 26) {
        r = 255;
        g = 230 - sun * 2;
        b = 120;
      } else if (sun < 60) {
        const double glow = (60 - sun) / 34;
        r += (255 - r) * glow * 0.6;
        g += (200 - g) * glow * 0.5;
      }
      for (int k = 0; k < 3; ++k) {
        const double crest = 130 + 35 * k + 18 * std::sin(x * (0.021 + 0.013 * k) + k * 1.7) +
                             7 * std::sin(x * 0.071 + k);
        if (y >= crest) {
          const double depth = std::min(1.0, (y - crest) / 60.0);
          r = 30 + 25 * k + 40 * (1 - depth);
          g = 70 + 35 * k + 60 * (1 - depth) - 20 * depth;
          b = 40 + 10 * k + 20 * (1 - depth);
        }
      }
      px.push_back(byte(r));
      px.push_back(byte(g));
      px.push_back(byte(b));
    }
  }
  return px;
}

// A round creature lit from the upper left, with eyes, a soft edge and a faint shadow that
// stays below the tool's alpha threshold (so it becomes transparent).
std::vector<std::uint8_t> hero(int n) {
  std::vector<std::uint8_t> px;
  const double c = n / 2.0 - 0.5, radius = n * 0.42;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x - c, dy = y - c + 2, d = std::sqrt(dx * dx + dy * dy);
      double r = 0, g = 0, b = 0, a = 0;
      const double sh = std::hypot((x - c) / 1.6, y - (n - 4.0));
      if (sh < 12) {
        a = 90 * (1 - sh / 12);  // shadow
        r = g = b = 10;
      }
      const double edge = std::clamp(radius - d + 0.5, 0.0, 1.0);
      if (edge > 0) {
        const double lx = -0.5, ly = -0.6, lz = 0.62;
        const double nz = std::sqrt(std::max(0.0, radius * radius - dx * dx - dy * dy)) / radius;
        const double light = std::max(0.0, (dx / radius) * lx + (dy / radius) * ly + nz * lz);
        r = 60 + 180 * light;
        g = 150 + 100 * light;
        b = 70 + 60 * light;
        for (int e = -1; e <= 1; e += 2) {
          const double ex = dx - 7 * e, ey = dy + 6;
          if (ex * ex + ey * ey < 16) r = g = b = 250;
          if ((ex - 1) * (ex - 1) + (ey + 0.5) * (ey + 0.5) < 4) r = g = b = 20;
        }
        a = a + (255 - a) * edge;
      }
      px.push_back(byte(r));
      px.push_back(byte(g));
      px.push_back(byte(b));
      px.push_back(byte(a));
    }
  }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vsk_palette_art FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = write_png(dir + "/palette_art_back.png", 320, 240, 3, background(320, 240)) &&
                  write_png(dir + "/palette_art_hero.png", 48, 48, 4, hero(48));
  return ok ? 0 : 1;
}
