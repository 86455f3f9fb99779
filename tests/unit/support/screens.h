// Screens for native tests: a host record over an exactly sized pixel buffer, so that the
// sanitizers catch any byte read or written outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/export.h"
#include "frame/host_screen.h"

namespace vsk::test {

inline HostArg A(const void* p) { return reinterpret_cast<HostArg>(p); }
inline HostArg I(std::int64_t v) { return static_cast<HostArg>(v); }

struct TestScreen {
  TestScreen(int w, int h, int bpp = 1) : bpp_(bpp), mem(static_cast<size_t>(w) * h * bpp) {
    rec.width = w;
    rec.height = h;
    rec.pixels = mem.empty() ? nullptr : mem.data();
  }
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  HostArg arg() const { return A(&rec); }
  const HostScreen* record() const { return &rec; }
  void at(int x, int y) {
    rec.curX = x;
    rec.curY = y;
  }
  int width() const { return rec.width; }
  int height() const { return rec.height; }

  // Byte k of pixel (x, y) in screen coordinates (top row is y = 0).
  std::uint8_t& px(int x, int y, int k = 0) {
    return mem[(static_cast<size_t>(rec.height - 1 - y) * rec.width + x) * bpp_ + k];
  }
  // The byte offset of pixel (x, y) in the buffer, also for pixels off the screen: the
  // by-address models check it against the buffer themselves.
  std::int64_t offset(std::int64_t x, std::int64_t y) const {
    return ((std::int64_t{rec.height} - 1 - y) * rec.width + x) * bpp_;
  }
  // Every pixel gets a distinct-looking value from its position.
  void fill_pattern(std::uint8_t salt = 0) {
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + salt + 1);
  }
  void fill(std::uint8_t v) {
    for (auto& b : mem) b = v;
  }

  HostScreen rec{};
  int bpp_;
  std::vector<std::uint8_t> mem;
};

}  // namespace vsk::test
