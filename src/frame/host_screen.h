// The host's screen record: a run of 32-bit words of which six are read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsk {

struct HostScreen {
  std::int32_t word0;
  std::int32_t width;   // word 1
  std::int32_t height;  // word 2
  std::int32_t word3;
  std::int32_t word4;
  std::uint8_t* pixels;  // word 5
  std::int32_t words6to12[7];
  void* hwnd;  // word 13
  std::int32_t words14to26[13];
  std::int32_t curX;  // word 27
  std::int32_t curY;  // word 28
};

#if UINTPTR_MAX == 0xFFFFFFFFu
// On the real host every field is one 32-bit word at a fixed position.
static_assert(offsetof(HostScreen, width) == 4 * 1);
static_assert(offsetof(HostScreen, height) == 4 * 2);
static_assert(offsetof(HostScreen, pixels) == 4 * 5);
static_assert(offsetof(HostScreen, hwnd) == 4 * 13);
static_assert(offsetof(HostScreen, curX) == 4 * 27);
static_assert(offsetof(HostScreen, curY) == 4 * 28);
#endif

}  // namespace vsk
