// Gallery scenes: each effect family drawn on a test picture in a few steps. The same scenes
// run natively (the gallery renderer) and through the DLL under Wine (the end-to-end test),
// so every call goes through an Api that finds the exports by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_screen.h"

namespace gallery {

// One host argument word: pointer-sized, as the host of each build passes it.
using Word = std::uintptr_t;

struct Api {
  bool (*has)(const char* name);
  std::int32_t (*call)(const char* name, Word a1, Word a2, Word a3, Word a4);
};

// A screen as the host lays it out: the record and its bottom-up pixel buffer.
struct Screen {
  Screen(int w, int h, int bytes_per_pixel = 1);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Word arg() const { return reinterpret_cast<Word>(&rec); }
  void at(int x, int y) {
    rec.curX = x;
    rec.curY = y;
  }
  int width() const { return rec.width; }
  int height() const { return rec.height; }
  // First byte of pixel (x, y), y counted from the top.
  std::uint8_t* px(int x, int y) {
    return mem.data() + (static_cast<std::size_t>(rec.height - 1 - y) * rec.width + x) * bpp;
  }

  vsk::HostScreen rec{};
  int bpp;
  std::vector<std::uint8_t> mem;
};

// One rendered step: a caption and the screen's bytes as they stand (bottom-up rows).
struct Shot {
  std::string caption;
  int width = 0;
  int height = 0;
  int bpp = 1;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;  // 256 x RGB for the page; empty: the test palette
};

struct Scene {
  const char* id;
  const char* title;
  const char* about;
  std::vector<const char*> needs;  // exports the scene calls
  std::vector<Shot> (*render)(const Api&);
};

const std::vector<Scene>& scenes();
// Every export the scene calls is there.
bool available(const Scene& scene, const Api& api);
// The bytes both sides compare: caption, size and pixels.
std::vector<std::uint8_t> dump(const Shot& shot);
// File stem of a shot: "<scene id>_<index>".
std::string shot_name(const Scene& scene, std::size_t index);
// Data files for the sample scripts: an archive holding a sprite and a sound bank, and the
// same two as plain files.
struct SampleFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
};
std::vector<SampleFile> sample_files();
// RGB of the 256 palette indices the 8-bit shots use.
const std::uint8_t* palette_rgb();

}  // namespace gallery
