// Sound end to end: Wine's DirectSound on the ALSA null device, fed by the real DLL.
#include <string>

#include "host.h"
#include "support/fixtures.h"
#include "support/sound_fixtures.h"

using host::addr;
using host::call;
using host::call_decorated;

namespace {

constexpr std::uint32_t kPlaying = 0x1;
constexpr std::uint32_t kLooping = 0x4;

// A window of the host's own for the cooperative level, never shown. Without a display
// driver Wine makes no ordinary windows, but message-only ones still work.
HWND sound_window() {
  static HWND hwnd = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VeskaroSoundTest";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, wc.lpszClassName, "sound", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (h == nullptr) {
      h = CreateWindowExA(0, wc.lpszClassName, "sound", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          wc.hInstance, nullptr);
    }
    if (h == nullptr) {
      std::fprintf(stderr, "no window (error %lu); using the desktop window\n", GetLastError());
      h = GetDesktopWindow();
    }
    return h;
  }();
  return hwnd;
}

std::uint32_t status_of(int slot) { return static_cast<std::uint32_t>(-call("tazu_dsstat", slot)); }

// One second of a 16-bit stereo ramp at 22050 Hz.
fixture::Bytes one_second(std::uint8_t salt) {
  return fixture::simple_wave(fixture::pattern(22050 * 4, salt), 2, 22050, 16);
}

}  // namespace

WTEST(sound, closed_before_open) {
  std::int32_t pos = 3;
  CHECK_EQ(call("tazu_dsexit"), -1);
  CHECK_EQ(call_decorated("tazu_dsplay", 0, 0, 1), -1);
  CHECK_EQ(call("tazu_dsstat", 0), 0);
  CHECK_EQ(call("tazu_dsgetpos", addr(&pos), 0), 0);
  CHECK_EQ(pos, 3);
}

WTEST(sound, load_play_and_control) {
  host::Screen screen(4, 4);
  screen.set_hwnd(sound_window());
  const std::int32_t opened = call("tazu_dsinit", screen.arg(), 22050, 2, 16);
  CHECK_EQ(opened, 0);
  if (opened != 0) return;

  const fixture::Bytes plain = one_second(1);
  const fixture::Bytes masked = fixture::masked(one_second(2));
  fixture::Dpmx pack;
  pack.entries = {
      {"bank.qvw", fixture::sound_bank({one_second(3), fixture::masked(one_second(4))})}};
  fixture::TempFiles files;
  CHECK(files.write("sound_plain.wav", plain));
  CHECK(files.write("sound_masked.wav", masked));
  CHECK(files.write("sound_pack.bin", fixture::placed_at(1000, fixture::dpmx(pack))));

  char none[] = "";
  char archive[] = "sound_pack.bin,1000";
  CHECK_EQ(call("tazu_dsload", addr("sound_plain.wav"), static_cast<std::uint32_t>(plain.size()), 0,
                addr(none)),
           0);
  CHECK_EQ(call_decorated("tazu_dsload", addr("sound_masked.wav"), 1 << 20, 1, addr(none)), 0);
  CHECK_EQ(call("tazu_dsloadB", addr("bank.qvw"), 1, 2, addr(archive)), 0);
  CHECK_EQ(call("tazu_dsloadB", addr("bank.qvw"), 2, 3, addr(archive)), -1);
  CHECK_EQ(call("tazu_dsplay", 3, 0, 0), -2);
  CHECK_EQ(call("tazu_dsdup", 2, 4), 0);

  CHECK_EQ(call("tazu_dsplay", 2, 0, 1), 0);
  const std::uint32_t st = status_of(2);
  CHECK_EQ(st & (kPlaying | kLooping), kPlaying | kLooping);
  CHECK_EQ(status_of(1) & kPlaying, 0u);

  // The play position moves on while the sound plays. Wine's mixer thread moves it, and on a
  // loaded machine that thread may run late: poll against the clock, not a count of sleeps.
  std::int32_t write = -1;
  const std::int32_t first = -call("tazu_dsgetpos", addr(&write), 2);
  std::int32_t now = first;
  const DWORD start = GetTickCount();
  while (now == first && GetTickCount() - start < 10000) {
    Sleep(20);
    now = -call("tazu_dsgetpos", 0, 2);
  }
  host::check(now != first, "play position moved", __FILE__, __LINE__,
              std::to_string(first) + " for " + std::to_string(GetTickCount() - start) + " ms");
  CHECK(write >= 0 && write < 22050 * 4);

  CHECK_EQ(call("tazu_dssetfreq", 2, 44100), 0);
  CHECK_EQ(-call("tazu_dsgetfreq", 2), 44100);
  CHECK_EQ(-call("tazu_dsgetfreq", 0), 22050);
  CHECK_EQ(call("tazu_dssetvol", 2, static_cast<std::uint32_t>(-600)), 0);
  CHECK_EQ(call("tazu_dssetpan", 2, 2000), 0);

  CHECK_EQ(call("tazu_dsplay", 4, 0, 0), 0);
  CHECK_EQ(call("tazu_dsstopall"), 0);
  CHECK_EQ(status_of(2) & kPlaying, 0u);
  CHECK_EQ(status_of(4) & kPlaying, 0u);
  CHECK_EQ(call("tazu_dsfree", 0), 0);
  CHECK_EQ(call("tazu_dsstat", 0), 0);
  CHECK_EQ(call("tazu_dsexit"), 0);
  CHECK_EQ(call("tazu_dsexit"), -1);
}

WTEST(sound, normal_level_reopens) {
  host::Screen screen(4, 4);
  screen.set_hwnd(sound_window());
  CHECK_EQ(call("tazu_dsinit", screen.arg(), 0xFFFFFFFF), 0);
  CHECK_EQ(call("tazu_dsinit", screen.arg(), 44100, 1, 8), 0);
  CHECK_EQ(call("tazu_dsplay", 255, 0, 0), -2);
  CHECK_EQ(call("tazu_dsexit"), 0);
}
