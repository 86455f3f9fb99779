// The host's screen record: the six fields the plugin reads, and the palette mode. The 32-bit
// and the 64-bit host lay it out differently (addresses and handles take 8 bytes on the 64-bit
// one); each build has the record of its host, native 64-bit builds the 64-bit one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsk {

#if UINTPTR_MAX == 0xFFFFFFFFu
struct HostScreen {
  std::int32_t word0;
  std::int32_t width;        // word 1
  std::int32_t height;       // word 2
  std::int32_t paletteMode;  // word 3
  std::int32_t word4;
  std::uint8_t* pixels;  // word 5
  std::int32_t words6to12[7];
  void* hwnd;  // word 13
  std::int32_t words14to26[13];
  std::int32_t curX;  // word 27
  std::int32_t curY;  // word 28
};
#else
struct HostScreen {
  std::int32_t word0;
  std::int32_t width;        // byte 4
  std::int32_t height;       // byte 8
  std::int32_t paletteMode;  // byte 12
  std::int32_t bytes16to23[2];
  std::uint8_t* pixels;  // byte 24
  std::int32_t bytes32to87[14];
  void* hwnd;  // byte 88
  std::int32_t bytes96to151[14];
  std::int32_t curX;  // byte 152
  std::int32_t curY;  // byte 156
};
#endif

#if defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFu
// The 32-bit host: every field is one 32-bit word at a fixed position.
static_assert(offsetof(HostScreen, width) == 4);
static_assert(offsetof(HostScreen, height) == 8);
static_assert(offsetof(HostScreen, paletteMode) == 12);
static_assert(offsetof(HostScreen, pixels) == 20);
static_assert(offsetof(HostScreen, hwnd) == 52);
static_assert(offsetof(HostScreen, curX) == 108);
static_assert(offsetof(HostScreen, curY) == 112);
#elif defined(_WIN32)
// The 64-bit host.
static_assert(offsetof(HostScreen, width) == 4);
static_assert(offsetof(HostScreen, height) == 8);
static_assert(offsetof(HostScreen, paletteMode) == 12);
static_assert(offsetof(HostScreen, pixels) == 24);
static_assert(offsetof(HostScreen, hwnd) == 88);
static_assert(offsetof(HostScreen, curX) == 152);
static_assert(offsetof(HostScreen, curY) == 156);
#endif

}  // namespace vsk
