#include <cstring>
#include <fstream>

#include "host.h"

using host::addr;
using host::call;
using host::call_decorated;
using host::Screen;

// Every expected export resolves under both names to one entry.
WTEST(frame, both_names_one_entry) {
  std::ifstream in("expected_exports.txt");
  CHECK(in.good());
  std::string name;
  int n = 0;
  while (std::getline(in, name)) {
    if (name.empty() || name[0] == '#') continue;
    host::Export p = host::plain(name.c_str());
    host::Export d = host::decorated(name.c_str());
    host::check(p != nullptr && p == d, "plain == decorated", __FILE__, __LINE__, name);
    ++n;
  }
  CHECK(n > 0);
}

WTEST(frame, version_text_both_names) {
  for (int via = 0; via < 2; ++via) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    std::int32_t r = via ? call_decorated("tazu_GetTazuVER", 1, 2, 3, host::addr(buf))
                         : call("tazu_GetTazuVER", 0xFFFFFFFF, 0, 9, host::addr(buf));
    CHECK_EQ(r, 0);
    CHECK(std::memcmp(buf, "[tazu 0.25]", 12) == 0);
    CHECK_EQ(buf[12], 'x');
  }
}

WTEST(frame, version_resource) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(host::dll(), path, MAX_PATH);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  CHECK(size > 0);
  std::vector<char> info(size);
  CHECK(GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  if (fixed) {
    CHECK_EQ(fixed->dwFileVersionMS, 0x00000002u);
    CHECK_EQ(fixed->dwFileVersionLS, 0x0005000Bu);
    CHECK_EQ(fixed->dwProductVersionMS, 0x00000002u);
    CHECK_EQ(fixed->dwProductVersionLS, 0x0005000Bu);
  }
  DWORD* trans = nullptr;
  CHECK(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&trans),
                       &len));
  if (trans) CHECK_EQ(*trans, 0x03A40411u);
  struct {
    const wchar_t* key;
    const wchar_t* value;
  } strings[] = {
      {L"FileDescription", L"Hot Soup Processor\x7528\x6a5f\x80fd\x62e1\x5f35Plugin"},
      {L"FileVersion", L"0.2.5.11"},
      {L"InternalName", L"Veskaro.DLL"},
      {L"OriginalFilename", L"Veskaro.DLL"},
      {L"ProductName", L"Veskaro.DLL"},
      {L"LegalTrademarks", L"Veskaro.DLL"},
      {L"ProductVersion", L"1.0.0.0"},
  };
  for (auto& s : strings) {
    std::wstring q = std::wstring(L"\\StringFileInfo\\041103a4\\") + s.key;
    wchar_t* v = nullptr;
    bool found = VerQueryValueW(info.data(), q.c_str(), reinterpret_cast<void**>(&v), &len);
    CHECK(found);
    if (found) CHECK(std::wcscmp(v, s.value) == 0);
  }
  // The description in code page 932, as an ANSI reader on a Japanese system sees it.
  char sjis[64] = {};
  WideCharToMultiByte(932, 0, strings[0].value, -1, sjis, sizeof sjis, nullptr, nullptr);
  CHECK(std::strcmp(sjis, "Hot Soup Processor\x97\x70\x8b\x40\x94\x5c\x8a\x67\x92\xa3Plugin") == 0);
}

WTEST(frame, block_copies_on_host_records) {
  Screen s(16, 8), t(16, 8);
  s.fill_pattern();
  t.fill(0xEE);
  CHECK_EQ(call("tazu_fset", s.arg()), 0);
  CHECK_EQ(call_decorated("tazu_tset", t.arg()), 0);
  t.at(4, 2);
  // Word copy: width 6 copies 4 pixels of each row.
  CHECK_EQ(call("tazu_gcopy", 1, 1, 6, 3), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      bool in = y >= 2 && y < 5 && x >= 4 && x < 8;
      CHECK_EQ(t.px(x, y), in ? s.px(x - 3, y - 1) : 0xEE);
    }
  // Transparent copy, clipped: index of the source pixel (2, 0) is kept out.
  t.fill(0);
  t.at(-1, 6);
  CHECK_EQ(call_decorated("tazu_copyset", 0, 0, 8, 4), 0);
  const std::uint8_t key = s.px(2, 0);
  CHECK_EQ(call("tazu_gcopy2e", key), 0);
  for (int y = 6; y < 8; ++y)
    for (int x = 0; x < 7; ++x) {
      std::uint8_t v = s.px(x + 1, y - 6);
      CHECK_EQ(t.px(x, y), v == key ? 0 : v);
    }
  CHECK_EQ(t.px(7, 6), 0);
  // Unclipped copy through the decorated name.
  t.fill(0);
  t.at(0, 0);
  CHECK_EQ(call_decorated("tazu_gcopy2", 0xFFFFFFFF), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) CHECK_EQ(t.px(x, y), s.px(x, y));
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

WTEST(frame, out_of_buffer_rectangles_write_nothing_outside) {
  Screen s(12, 6), t(8, 5);
  s.fill_pattern();
  call("tazu_fset", s.arg());
  call("tazu_tset", t.arg());
  const std::uint32_t big = 0x7FFFFFF0u;
  const std::uint32_t cases[][6] = {{0xFFFFFFFB, 0xFFFFFFFB, 30, 30, 0xFFFFFFFD, 0xFFFFFFFD},
                                    {big, big, big, big, 0, 0},
                                    {0, 0, big, 3, 0, 0},
                                    {0, 5, 48, 1, 0, 4},
                                    {0xFFFFFFF4, 6, 36, 3, 0xFFFFFFF8, 5}};
  for (auto& c : cases) {
    t.at(static_cast<int>(c[4]), static_cast<int>(c[5]));
    call("tazu_copyset", c[0], c[1], c[2], c[3]);
    call("tazu_gcopy", c[0], c[1], c[2], c[3]);
    call("tazu_gcopy2", 0xFFFFFFFF);
    call("tazu_gcopy2e", 0xFFFFFFFF);
  }
  CHECK(s.guards_intact());
  CHECK(t.guards_intact());
}

#if defined(_WIN64)
// The 64-bit host sign-extends integers into 64-bit slots; the plugin reads only the low 32
// bits, so whatever stands in the upper half changes nothing.
WTEST(frame, integers_are_their_low_32_bits) {
  Screen s(16, 8), plain(16, 8), junk(16, 8);
  s.fill_pattern();
  const std::uint8_t key = s.px(3, 1);
  const auto with_junk = [](std::int32_t v) {
    return host::Arg::raw(0x5A5A5A5A00000000ull | static_cast<std::uint32_t>(v));
  };
  call("tazu_fset", s.arg());
  call("tazu_tset", plain.arg());
  plain.at(-2, 3);
  CHECK_EQ(call("tazu_copyset", -1, 1, 9, 4), 0);
  CHECK_EQ(call("tazu_gcopy2e", key), 0);
  call("tazu_tset", junk.arg());
  junk.at(-2, 3);
  CHECK_EQ(call("tazu_copyset", with_junk(-1), with_junk(1), with_junk(9), with_junk(4)), 0);
  CHECK_EQ(call("tazu_gcopy2e", with_junk(key)), 0);
  CHECK(std::memcmp(plain.pixels(), junk.pixels(), plain.size()) == 0);
  CHECK(plain.px(0, 3) != 0);  // something was copied
  CHECK(junk.guards_intact());
}

// What the 64-bit host passes may lie above 4 GiB, where this host's heap and stack do not:
// the plugin must take each kind of address whole (the screens of every test lie there too).
WTEST(frame, addresses_above_4_gib) {
  host::HighVector<char> ver(16, 'x');
  CHECK_EQ(call("tazu_GetTazuVER", 0, 0, 0, addr(ver.data())), 0);
  CHECK(std::memcmp(ver.data(), "[tazu 0.25]", 12) == 0);

  // A kept byte variable and a source variable.
  host::HighVector<std::uint8_t> target(8, 0x0F), source(8, 0xF0);
  CHECK_EQ(call("tazu_KWSupportSet", addr(target.data())), 0);
  CHECK_EQ(call("tazu_KWSupportXOR", addr(source.data()), 8), -(0xFF + 0xFF));
  CHECK_EQ(target[7], 0xFF);
  call("tazu_KWSupportSet", 0);

  // A kept map and an integer array.
  host::HighVector<std::uint8_t> map(4 * 3, 0);
  const std::int32_t at[] = {40, 20};  // tile (2, 1)
  host::HighVector<std::int32_t> points(at, at + 2);
  CHECK_EQ(call("tazu_InitBGMAP", addr(map.data()), 4, 3), 0);
  CHECK_EQ(call("tazu_SetBGMAP", 2, 1, 77), 0);
  CHECK_EQ(map[1 * 4 + 2], 77);
  CHECK_EQ(call("tazu_ChkBGMAP", addr(points.data()), 1, 77), -1);
  call("tazu_InitBGMAP", 0, 0, 0);

  // A string and a result variable.
  const char name[] = "expected_exports.txt";
  host::HighVector<char> path(name, name + sizeof name);
  host::HighVector<std::int32_t> bits(1, -7);
  CHECK_EQ(call("tazu_fgetattr", addr(bits.data()), addr(path.data())), 0);
  CHECK(bits[0] != -7 && (bits[0] & 0x10) == 0);  // a file, not a folder
}
#endif

namespace {

// The block copies as plain loops over cells, each pixel read just before it is written, and
// cells whose bytes fall outside a buffer left alone.
// A host record over pixels anywhere in memory, at the offsets of this build's host.
struct Rec {
  using R = host::Record;
  alignas(8) std::uint8_t b[R::size] = {};
  template <class T>
  T get(std::size_t at) const {
    return host::load<T>(b + at);
  }
  template <class T>
  void put(std::size_t at, T v) {
    host::store(b + at, v);
  }
  std::uint8_t* px() const { return get<std::uint8_t*>(R::pixels); }
  void set_px(std::uint8_t* p) { put(R::pixels, p); }
  std::int64_t width() const { return get<std::int32_t>(R::width); }
  std::int64_t height() const { return get<std::int32_t>(R::height); }
  void set_size(std::int64_t w, std::int64_t h) {
    put(R::width, static_cast<std::int32_t>(w));
    put(R::height, static_cast<std::int32_t>(h));
  }
  std::int64_t size() const { return width() * height(); }
  std::int64_t offset(std::int64_t x, std::int64_t y) const {
    return (height() - 1 - y) * width() + x;
  }
  std::int32_t cur(int i) const { return get<std::int32_t>(i == 0 ? R::curX : R::curY); }
  void at(std::int64_t x, std::int64_t y) {
    put(R::curX, static_cast<std::int32_t>(x));
    put(R::curY, static_cast<std::int32_t>(y));
  }
};

void model_copy(const Rec& s, const Rec& t, std::int64_t x, std::int64_t y, std::int64_t cols,
                std::int64_t rows, int cell, std::int64_t key, bool clipTarget) {
  for (std::int64_t r = 0; r < rows; ++r)
    for (std::int64_t c = 0; c < cols; ++c) {
      const std::int64_t so = s.offset(x + c * cell, y + r);
      const std::int64_t tx = t.cur(0) + c * cell, ty = t.cur(1) + r;
      const std::int64_t to = t.offset(tx, ty);
      if (so < 0 || so + cell > s.size() || to < 0 || to + cell > t.size()) continue;
      if (clipTarget && (tx < 0 || tx >= t.width() || ty < 0 || ty >= t.height())) continue;
      std::uint8_t v[4];
      std::memcpy(v, s.px() + so, cell);
      if (cell == 1 && key >= 0 && v[0] == key) continue;
      std::memcpy(t.px() + to, v, cell);
    }
}

}  // namespace

// Screens laid over one block of memory, so that source and target overlap in every way the
// host can arrange; each copy must equal the plain loop byte for byte.
WTEST(frame, block_copies_match_plain_loops_on_overlapping_screens) {
  std::uint32_t seed = 4321;
  auto rnd = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  host::HighVector<std::uint8_t> mem(1 << 17), want;
  for (int round = 0; round < 1500; ++round) {
    for (auto& b : mem) b = static_cast<std::uint8_t>(rnd(4) == 0 ? 5 : rnd(256));
    Rec s, t;
    const bool big = round % 4 == 0;
    const std::uint32_t sw = 1 + rnd(big ? 320 : 40);
    const std::uint32_t sh = 1 + rnd(big ? 100 : 40);
    const std::uint32_t tw = rnd(3) == 0 ? sw : 1 + rnd(big ? 320 : 40);
    const std::uint32_t th = 1 + rnd(big ? 100 : 40);
    s.set_size(sw, sh);
    t.set_size(tw, th);
    const std::uint32_t so = 100 + rnd(1 << 15);
    const std::uint32_t to = rnd(2) ? so + rnd(200) - 100 : rnd(1 << 16);
    s.set_px(mem.data() + so);
    t.set_px(mem.data() + to);
    const std::int32_t tx = static_cast<std::int32_t>(rnd(sw + 8)) - 4;
    const std::int32_t ty = static_cast<std::int32_t>(rnd(th + 8)) - 4;
    t.at(tx, ty);
    const std::int32_t x = static_cast<std::int32_t>(rnd(sw + 8)) - 4;
    const std::int32_t y = static_cast<std::int32_t>(rnd(sh + 8)) - 4;
    const std::int32_t w = static_cast<std::int32_t>(rnd(rnd(4) == 0 ? sw * 2 + 2 : sw + 1));
    const std::int32_t h = static_cast<std::int32_t>(rnd(sh + 4));
    if (rnd(2)) {  // the same screen, the target a little beside the source
      t.set_size(sw, sh);
      t.set_px(s.px());
      const std::int32_t dx = static_cast<std::int32_t>(rnd(161)) - 80;
      t.at(x + dx, y + static_cast<std::int32_t>(rnd(3)) - 1);
    }
    const std::int32_t key = rnd(3) == 0 ? -1 : 5;
    const int which = round % 3;
    want = mem;
    // The model works on `want`, the DLL on `mem`.
    Rec ms = s, mt = t;
    ms.set_px(want.data() + so);
    mt.set_px(want.data() + (t.px() - mem.data()));
    call("tazu_fset", host::addr(s.b));
    call("tazu_tset", host::addr(t.b));
    call("tazu_copyset", static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
         static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (which == 0) {
      call("tazu_gcopy", static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
           static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
      // A row longer than a whole buffer cannot lie on a screen: left alone.
      if (4 * (w / 4) <= s.size() && 4 * (w / 4) <= t.size())
        model_copy(ms, mt, x, y, w / 4, h, 4, -1, false);
    } else {
      call(which == 1 ? "tazu_gcopy2" : "tazu_gcopy2e", static_cast<std::uint32_t>(key));
      if (w <= s.size() && (which == 2 || w <= t.size()))
        model_copy(ms, mt, x, y, w, h, 1, key, which == 2);
    }
    if (mem != want) {
      host::check(false, "copy == plain loop", __FILE__, __LINE__,
                  "round " + std::to_string(round));
      return;
    }
  }
}
