// A small Win32 test host: loads the real Veskaro.dll and calls its exports the way the
// interpreter does, with screen records laid out as raw arrays of 32-bit words.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

using Export = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);

struct Case {
  const char* family;
  const char* name;
  void (*fn)();
};
int add_case(const char* family, const char* name, void (*fn)());

void check(bool ok, const char* expr, const char* file, int line, const std::string& detail);

HMODULE dll();
// The export under its plain name and under its decorated name; null when missing.
Export plain(const char* name);
Export decorated(const char* name);
// Calls through the plain name, or through the decorated one.
std::int32_t call(const char* name, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
                  std::uint32_t a3 = 0, std::uint32_t a4 = 0);
std::int32_t call_decorated(const char* name, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
                            std::uint32_t a3 = 0, std::uint32_t a4 = 0);

inline std::uint32_t addr(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A screen as the host lays it out: the record is words; the pixel buffer is bottom-up, with
// guard bytes on both sides to catch writes outside it.
struct Screen {
  static constexpr int kGuard = 64;
  static constexpr std::uint8_t kGuardByte = 0xA5;

  Screen(int w, int h, int bytes_per_pixel = 1)
      : bpp(bytes_per_pixel), mem(kGuard * 2 + std::size_t(w) * h * bytes_per_pixel, kGuardByte) {
    for (auto& word : rec) word = 0;
    rec[1] = static_cast<std::uint32_t>(w);
    rec[2] = static_cast<std::uint32_t>(h);
    rec[5] = addr(mem.data() + kGuard);
    std::fill(mem.begin() + kGuard, mem.end() - kGuard, 0);
  }
  std::uint32_t arg() const { return addr(rec); }
  int width() const { return static_cast<int>(rec[1]); }
  int height() const { return static_cast<int>(rec[2]); }
  void at(int x, int y) {
    rec[27] = static_cast<std::uint32_t>(x);
    rec[28] = static_cast<std::uint32_t>(y);
  }
  void set_hwnd(HWND h) { rec[13] = addr(h); }
  std::uint8_t* pixels() { return mem.data() + kGuard; }
  std::size_t size() const { return mem.size() - 2 * kGuard; }
  std::uint8_t& px(int x, int y, int k = 0) {
    return pixels()[(std::size_t(height() - 1 - y) * width() + x) * bpp + k];
  }
  void fill_pattern(std::uint8_t salt = 0) {
    for (std::size_t i = 0; i < size(); ++i)
      pixels()[i] = static_cast<std::uint8_t>(i * 7 + salt + 1);
  }
  void fill(std::uint8_t v) { std::fill(mem.begin() + kGuard, mem.end() - kGuard, v); }
  bool guards_intact() const {
    for (int i = 0; i < kGuard; ++i)
      if (mem[i] != kGuardByte || mem[mem.size() - 1 - i] != kGuardByte) return false;
    return true;
  }

  std::uint32_t rec[64];
  int bpp;
  std::vector<std::uint8_t> mem;
};

}  // namespace host

#define WTEST_CAT2(a, b) a##b
#define WTEST_CAT(a, b) WTEST_CAT2(a, b)
#define WTEST(family, name)                                     \
  static void WTEST_CAT(wtest_, name)();                        \
  static const int WTEST_CAT(wtest_reg_, name) =                \
      host::add_case(#family, #name, &WTEST_CAT(wtest_, name)); \
  static void WTEST_CAT(wtest_, name)()

#define CHECK(cond) host::check(static_cast<bool>(cond), #cond, __FILE__, __LINE__, "")
#define CHECK_EQ(a, b)                                                 \
  do {                                                                 \
    const auto va_ = (a);                                              \
    const auto vb_ = (b);                                              \
    host::check(va_ == vb_, #a " == " #b, __FILE__, __LINE__,          \
                std::to_string(static_cast<long long>(va_)) + " vs " + \
                    std::to_string(static_cast<long long>(vb_)));      \
  } while (0)
