/*
 * Checks the DLL's small helpers (XOR, timers, colours, joystick, file names and attributes, tile
 * map) against the matching Windows calls or worked values. Results come back negated, so the
 * tests read a value as -call(...), while -1 reports a failed file operation or a tile hit. The
 * DLL keeps the XOR target, the stopwatch stamp and the tile map between calls. The stopwatch and
 * no-target tests therefore only hold before another test has set that state.
 */
#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host.h"

using host::addr;
using host::call;
using host::call_decorated;

namespace {

void remove_file(const char* name) {
  // DeleteFileA refuses read-only files, so a leftover from an interrupted attribute test has to
  // lose that flag first.
  SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(name);
}

void write_file(const char* name, const char* text) {
  HANDLE h =
      CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(h != INVALID_HANDLE_VALUE);
  DWORD done = 0;
  WriteFile(h, text, static_cast<DWORD>(std::strlen(text)), &done, nullptr);
  CloseHandle(h);
}

// Gives at most the first 64 bytes. A file that cannot be opened for whatever reason reads as
// "<missing>", a text the tests never write.
std::string read_file(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[64];
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  return std::string(buf, got);
}

}  // namespace

// First in this process: no XOR target has been named yet.
// First of the family, before any tazu_countset: the stopwatch runs from the DLL's load, so
// it cannot show more than this process has lived (the system may have been up for weeks).
WTEST(util, stopwatch_counts_from_the_load) {
  FILETIME created, exited, kernel, user, now;
  CHECK(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    // FILETIME counts units of 100 ns, so 10000 of them make one millisecond.
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000;
  };
  const std::int64_t lived = static_cast<std::int64_t>(ticks(now) - ticks(created));
  const std::int32_t look = -call("tazu_countlook");
  CHECK(look >= 0);
  // look is read a little after now and may pass lived by that gap; the 100 ms leave room for it
  // and for coarse clock steps.
  CHECK(look <= lived + 100);
}

WTEST(util, xor_before_target_touches_nothing) {
  std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CHECK_EQ(call("tazu_KWSupportXOR", addr(src), 8), 0);
  CHECK_EQ(src[0], 1);
  CHECK_EQ(src[7], 8);
}

WTEST(util, xor_checksum_and_restore) {
  std::uint8_t t[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  const std::uint8_t s[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  CHECK_EQ(call("tazu_KWSupportSet", addr(t)), 0);
  // Bytes 0, 4 and 5 after the XOR count; bytes 6 and 7 are beyond the length.
  CHECK_EQ(call("tazu_KWSupportXOR", addr(s), 6), -(0x11 + 0x55 + 0x66));
  const std::uint8_t want[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x70, 0x80};
  CHECK(std::memcmp(t, want, 8) == 0);
  // The same bytes applied again undo the first XOR, so the sum is that of the original target
  // bytes.
  CHECK_EQ(call_decorated("tazu_KWSupportXOR", addr(s), 6), -(0x10 + 0x50 + 0x60));
  CHECK_EQ(t[0], 0x10);
  CHECK_EQ(t[5], 0x60);
  CHECK_EQ(call("tazu_KWSupportXOR", addr(s), 3), -(0x11 + 0x22 + 0x33));
  // A negative length must do nothing; byte 0 keeps the 0x11 left by the call before.
  CHECK_EQ(call("tazu_KWSupportXOR", addr(s), static_cast<std::uint32_t>(-5)), 0);
  CHECK_EQ(t[0], 0x11);
}

// The host's own GetTickCount brackets every measurement. Wine's tick count moves in steps
// of several milliseconds, so a 50 ms sleep may read as somewhat less. Upper limits come from
// the brackets only: on a loaded machine a sleep may last far longer than asked.
WTEST(util, elapsed_times) {
  const DWORD t0 = GetTickCount();
  CHECK_EQ(call("tazu_countset"), 0);
  const DWORD t1 = GetTickCount();
  Sleep(50);
  const DWORD t2 = GetTickCount();
  const std::int32_t look = -call("tazu_countlook");
  const DWORD t3 = GetTickCount();
  // The stamp falls between t0 and t1 and the reading between t2 and t3, so the result lies
  // between t2 - t1 and t3 - t0. The later checks are built the same way.
  host::check(look >= std::int32_t(t2 - t1) && look <= std::int32_t(t3 - t0), "bracketed", __FILE__,
              __LINE__, std::to_string(look));
  host::check(look >= 20, "look >= 20", __FILE__, __LINE__, std::to_string(look));
  Sleep(20);
  const DWORD t4 = GetTickCount();
  const std::int32_t look2 = -call("tazu_countlook");
  CHECK(look2 >= std::int32_t(t4 - t1) &&
        look2 <= std::int32_t(GetTickCount() - t0));  // still from the first stamp
  // tazu_count returns the elapsed time and also restamps, unlike tazu_countlook. The new stamp
  // falls between t4 and t5, which gives the limits for next.
  const std::int32_t count = -call("tazu_count");
  const DWORD t5 = GetTickCount();
  CHECK(count >= look2 && count <= std::int32_t(t5 - t0));
  Sleep(50);
  const DWORD t6 = GetTickCount();
  const std::int32_t next = -call_decorated("tazu_count");
  // Measured from the restamp, not the first stamp.
  host::check(
      next >= std::int32_t(t6 - t5) && next <= std::int32_t(GetTickCount() - t4) && next >= 20,
      "next bracketed", __FILE__, __LINE__, std::to_string(next));
}

WTEST(util, counter_is_the_folded_tick_count) {
  const std::uint32_t before = GetTickCount() & 0x7FFFFFFFu;
  const std::uint32_t got = static_cast<std::uint32_t>(-call("tazu_counter"));
  const std::uint32_t after = GetTickCount() & 0x7FFFFFFFu;
  CHECK(got <= 0x7FFFFFFFu);
  // The 31-bit count starts again at 0 about every 24.9 days. If that happens between the two
  // readings, no range can be checked.
  if (before <= after) CHECK(got >= before && got <= after);
}

WTEST(util, system_colours_as_the_platform_gives_them) {
  for (int index = 0; index <= 30; ++index)
    CHECK_EQ(call("tazu_GetSysColor", static_cast<std::uint32_t>(index)),
             -static_cast<std::int32_t>(GetSysColor(index)));
  CHECK_EQ(call_decorated("tazu_GetSysColor", COLOR_WINDOW),
           -static_cast<std::int32_t>(GetSysColor(COLOR_WINDOW)));
}

WTEST(util, joystick_absent_gives_minus_one) {
  JOYINFO info{};
  CHECK(joyGetPos(JOYSTICKID1, &info) != JOYERR_NOERROR);  // this host has no joystick
  for (std::uint32_t id : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    // The call succeeds even with no device, so the start value 0x1234 proves that -1 was really
    // written.
    std::int32_t v = 0x1234;
    CHECK_EQ(call("tazu_JoyGet", addr(&v), 0xFFFFFFFFu, id), 0);
    CHECK_EQ(v, -1);
  }
}

WTEST(util, rename_never_replaces) {
  const char* a = "vsk_util_a.tmp";
  const char* b = "vsk_util_b.tmp";
  const char* c = "vsk_util_c.tmp";
  // A leftover c would make the first rename fail, since an existing target is refused.
  for (const char* n : {a, b, c}) remove_file(n);
  write_file(a, "alpha");
  write_file(b, "beta");

  CHECK_EQ(call("tazu_frename", addr(a), addr(c)), 0);
  CHECK(read_file(a) == "<missing>");
  CHECK(read_file(c) == "alpha");

  CHECK_EQ(call("tazu_frename", addr(c), addr(b)), -1);
  CHECK(read_file(c) == "alpha");
  CHECK(read_file(b) == "beta");

  // a was renamed away above, so this is the missing-source case: it fails and creates nothing.
  CHECK_EQ(call("tazu_frename", addr(a), addr("vsk_util_d.tmp")), -1);
  CHECK(read_file("vsk_util_d.tmp") == "<missing>");
  for (const char* n : {a, b, c}) remove_file(n);
}

WTEST(util, attributes_on_real_files) {
  const char* f = "vsk_util_attr.tmp";
  const char* d = "vsk_util_dir";
  // Leftovers must go first: CREATE_ALWAYS fails on a read-only file, and CreateDirectoryA fails
  // if the directory exists.
  remove_file(f);
  RemoveDirectoryA(d);
  write_file(f, "x");

  CHECK_EQ(call("tazu_fattrib", 999, addr(f), FILE_ATTRIBUTE_READONLY), 0);
  std::int32_t bits = 0;
  CHECK_EQ(call("tazu_fgetattr", addr(&bits), addr(f)), 0);
  CHECK(bits & FILE_ATTRIBUTE_READONLY);
  CHECK_EQ(static_cast<DWORD>(bits), GetFileAttributesA(f));

  CHECK_EQ(call("tazu_fattrib", 0, addr(f), FILE_ATTRIBUTE_NORMAL), 0);
  CHECK_EQ(call("tazu_fgetattr", addr(&bits), addr(f)), 0);
  CHECK((bits & FILE_ATTRIBUTE_READONLY) == 0);

  CHECK(CreateDirectoryA(d, nullptr));
  CHECK_EQ(call("tazu_fgetattr", addr(&bits), addr(d)), 0);
  CHECK(bits & FILE_ATTRIBUTE_DIRECTORY);

  // On failure the variable must keep its old value.
  std::int32_t keep = 0x5555;
  CHECK_EQ(call("tazu_fgetattr", addr(&keep), addr("vsk_util_none.tmp")), -1);
  CHECK_EQ(keep, 0x5555);
  CHECK_EQ(call("tazu_fattrib", 0, addr("vsk_util_none.tmp"), FILE_ATTRIBUTE_READONLY), -1);

  remove_file(f);
  RemoveDirectoryA(d);
}

WTEST(util, tile_map) {
  std::vector<std::uint8_t> map(4 * 3 + 8, 0xEE);  // 12 map bytes, then guard bytes
  std::fill(map.begin(), map.begin() + 12, 0);
  CHECK_EQ(call("tazu_InitBGMAP", addr(map.data()), 4, 3), 0);
  // Tiles are single bytes at y * width + x: 300 - 256 = 44 lands at 2 * 4 + 1 = 9.
  CHECK_EQ(call("tazu_SetBGMAP", 1, 2, 300), 0);
  CHECK_EQ(map[2 * 4 + 1], 44);
  CHECK_EQ(call("tazu_SetBGMAP", 0, 2, 200), 0);
  // 200 must come back as an unsigned byte, not as -56.
  CHECK_EQ(call("tazu_GetBGMAP", 0, 2), -200);
  CHECK_EQ(call("tazu_GetBGMAP", static_cast<std::uint32_t>(-1), 0), 0);
  CHECK_EQ(call("tazu_GetBGMAP", 4, 0), 0);
  // Unchecked, (4, 0) would hit byte 4, which is tile (0, 1), and (0, 3) would hit byte 12, the
  // first guard byte.
  call("tazu_SetBGMAP", 4, 0, 1);
  call("tazu_SetBGMAP", 0, 3, 1);

  // Points are in pixels, 16 to a tile, and division rounds towards zero: -8 / 16 is 0, still
  // inside, while -17 / 16 is -1, outside. A tile hits when its value is at least the limit, so
  // 200 hits at 200 but not at 201.
  const std::int32_t left[] = {-8, 40};  // tile (0, 2)
  CHECK_EQ(call("tazu_ChkBGMAP", addr(left), 1, 200), -1);
  CHECK_EQ(call("tazu_ChkBGMAP", addr(left), 1, 201), 0);
  const std::int32_t pts[] = {-17, 0, 16, 15, 15, 16};  // outside, (1, 0), (0, 1)
  CHECK_EQ(call("tazu_ChkBGMAP", addr(pts), 3, 0), -1);
  // The limit keeps only its low byte, so 256 acts as 0 and each tile inside the map hits.
  CHECK_EQ(call("tazu_ChkBGMAP", addr(pts), 3, 256), -1);
  CHECK_EQ(call("tazu_ChkBGMAP", addr(pts), 3, 255), 0);
  CHECK_EQ(call("tazu_ChkBGMAP", 0, 0, 0), 0);

  // Sizes no variable can hold: an empty map.
  CHECK_EQ(call("tazu_InitBGMAP", addr(map.data()), 0x10000, 0x10000), 0);
  CHECK_EQ(call("tazu_SetBGMAP", 5, 5, 9), 0);
  CHECK_EQ(call("tazu_GetBGMAP", 1, 2), 0);
  for (std::size_t i = 12; i < map.size(); ++i) CHECK_EQ(map[i], 0xEE);
  CHECK_EQ(map[2 * 4 + 1], 44);
}
