// Fade window on a 24-bit screen: blend in a picture, darken, brighten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/export.h"

namespace vsk {

// The window as tazu_gfini found it. The buffer's start and size are kept with it so that
// later calls stay inside that buffer whatever the window's size.
struct FadeWindow {
  std::uint8_t* buffer = nullptr;
  std::int64_t bufferSize = 0;
  std::int64_t start = 0;      // byte offset of the window's top-left pixel in the buffer
  std::int64_t rowLength = 0;  // bytes per screen row
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Zero at load: an empty window.
extern FadeWindow g_fade_window;

// n window pixels q blended with n picture pixels p, left to right, each picture pixel read
// just before its window pixel is written: byte q[k] becomes (q[k] * (256 - in)) / 256 +
// (p[k] * in) / 256, 1 <= in <= 256, except under a black picture pixel (all three bytes 0).
void blend_row(std::uint8_t* q, const std::uint8_t* p, std::ptrdiff_t n, std::uint32_t in);
void blend_row_ref(std::uint8_t* q, const std::uint8_t* p, std::ptrdiff_t n, std::uint32_t in);

// Amounts for the bytes of 16 pixels: byte b gets the amount of its colour, b mod 3 (0 blue,
// 1 green, 2 red).
struct Amounts {
  std::uint8_t b[48];
};
Amounts amounts(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// Each byte of n pixels lowered by its colour's amount, stopping at 0, or raised by it,
// stopping at 255.
void darken_row(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d);
void darken_row_ref(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d);
void brighten_row(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d);
void brighten_row_ref(std::uint8_t* q, std::ptrdiff_t n, const Amounts& d);

}  // namespace vsk

VSK_EXPORT(tazu_gfini);
VSK_EXPORT(tazu_gfcopy);
VSK_EXPORT(tazu_gfdec);
VSK_EXPORT(tazu_gfinc);
