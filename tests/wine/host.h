// A small Win32 test host: loads the real DLL and calls its exports the way the interpreter
// does, with screen records laid out as raw bytes at the offsets of the host's record. Built
// for both runtimes: the 32-bit host against Veskaro.dll, the 64-bit one against Veskaro64.dll.
#pragma once

#include <windows.h>

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {

#if defined(_WIN64)
// Every argument is one 64-bit slot; the host keeps the low 32 bits of the result.
using Export = std::int32_t (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);
#else
using Export = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
#endif
using Word = std::uintptr_t;

// One argument word as the host passes it: an integer as its 32-bit value (sign-extended on
// the 64-bit host, as that host does), an address whole.
struct Arg {
  Word w = 0;
  Arg() = default;
  template <std::integral I>
  Arg(I v) : w(static_cast<Word>(static_cast<std::intptr_t>(static_cast<std::int32_t>(v)))) {}
  Arg(const void* p) : w(reinterpret_cast<Word>(p)) {}
  // A word exactly as given, upper half included.
  static Arg raw(Word v) {
    Arg a;
    a.w = v;
    return a;
  }
};

struct Case {
  const char* family;
  const char* name;
  void (*fn)();
};
int add_case(const char* family, const char* name, void (*fn)());

void check(bool ok, const char* expr, const char* file, int line, const std::string& detail);
// Marks the running case as skipped, for the reason given; the case returns right after.
void skip(const std::string& reason);
// The exit code of a run whose cases were all skipped (CTest's SKIP_RETURN_CODE).
inline constexpr int kAllSkipped = 77;

HMODULE dll();
// The export under its plain name and under its decorated name; null when missing.
Export plain(const char* name);
Export decorated(const char* name);
// Calls through the plain name, or through the decorated one.
std::int32_t call(const char* name, Arg a1 = {}, Arg a2 = {}, Arg a3 = {}, Arg a4 = {});
std::int32_t call_decorated(const char* name, Arg a1 = {}, Arg a2 = {}, Arg a3 = {}, Arg a4 = {});

inline Arg addr(const void* p) { return Arg(p); }

#if defined(_WIN64)
// Memory above 4 GiB. This host's heap and stack lie below it, where an address cut to 32
// bits would still work; the 64-bit host's own buffers need not.
template <class T>
struct HighAlloc {
  using value_type = T;
  HighAlloc() = default;
  template <class U>
  HighAlloc(const HighAlloc<U>&) {}
  T* allocate(std::size_t n) {
    void* p = VirtualAlloc(nullptr, n * sizeof(T) + 1, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN,
                           PAGE_READWRITE);
    if (p == nullptr || reinterpret_cast<std::uintptr_t>(p) <= 0xFFFFFFFFu) std::abort();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { VirtualFree(p, 0, MEM_RELEASE); }
  bool operator==(const HighAlloc&) const { return true; }
};
template <class T>
using HighVector = std::vector<T, HighAlloc<T>>;
#else
template <class T>
using HighVector = std::vector<T>;
#endif

// Record fields as bytes: they lie at any alignment, in memory of any type.
template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Byte offsets of the fields the plugin reads in the host's screen record, and the size the
// host gives it.
struct Record {
#if defined(_WIN64)
  static constexpr std::size_t width = 4, height = 8, pixels = 24, hwnd = 88, curX = 152,
                               curY = 156, size = 512;
#else
  static constexpr std::size_t width = 4, height = 8, pixels = 20, hwnd = 52, curX = 108,
                               curY = 112, size = 256;
#endif
};

// A screen as the host lays it out: the record is bytes, every byte the plugin has no business
// with holding a guard value; the pixel buffer is bottom-up, with guard bytes on both sides to
// catch writes outside it. On the 64-bit host both lie above 4 GiB.
struct Screen {
  static constexpr int kGuard = 64;
  static constexpr std::uint8_t kGuardByte = 0xA5;

  Screen(int w, int h, int bytes_per_pixel = 1)
      : recmem(Record::size, kGuardByte),
        rec(recmem.data()),
        bpp(bytes_per_pixel),
        mem(kGuard * 2 + std::size_t(w) * h * bytes_per_pixel, kGuardByte) {
    put<std::int32_t>(Record::width, w);
    put<std::int32_t>(Record::height, h);
    put<std::uint8_t*>(Record::pixels, mem.data() + kGuard);
    put<HWND>(Record::hwnd, nullptr);
    at(0, 0);
    std::fill(mem.begin() + kGuard, mem.end() - kGuard, 0);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Arg arg() const { return addr(rec); }
  int width() const { return get<std::int32_t>(Record::width); }
  int height() const { return get<std::int32_t>(Record::height); }
  int cur_x() const { return get<std::int32_t>(Record::curX); }
  int cur_y() const { return get<std::int32_t>(Record::curY); }
  void at(int x, int y) {
    put<std::int32_t>(Record::curX, x);
    put<std::int32_t>(Record::curY, y);
    std::memcpy(before, rec, Record::size);
  }
  void set_hwnd(HWND h) {
    put<HWND>(Record::hwnd, h);
    std::memcpy(before, rec, Record::size);
  }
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
  // The bytes around the pixels, and the record as the host last wrote it (the plugin only
  // reads the record).
  bool guards_intact() const {
    for (int i = 0; i < kGuard; ++i)
      if (mem[i] != kGuardByte || mem[mem.size() - 1 - i] != kGuardByte) return false;
    return std::memcmp(rec, before, Record::size) == 0;
  }

  template <class T>
  void put(std::size_t at, T v) {
    store(rec + at, v);
  }
  template <class T>
  T get(std::size_t at) const {
    return load<T>(rec + at);
  }

  HighVector<std::uint8_t> recmem;
  std::uint8_t* rec;
  std::uint8_t before[Record::size];
  int bpp;
  HighVector<std::uint8_t> mem;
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
