// Fade window on a 24-bit screen: blend in a picture, darken, brighten.
#pragma once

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

}  // namespace vsk

VSK_EXPORT(tazu_gfini);
VSK_EXPORT(tazu_gfcopy);
VSK_EXPORT(tazu_gfdec);
VSK_EXPORT(tazu_gfinc);
