// Files made by the Windows qvtool (the wine.qvtool_files fixture, qvtool_files.py) load
// through the real DLL: QV images, a QVX container, a DPMX archive, a masked wave, a bank.
#include <fstream>
#include <functional>
#include <string>

#include "fresh_dll.h"
#include "host.h"
#include "message_window.h"

using host::addr;
using host::call;

namespace {

constexpr std::uint8_t kBg = 0xEE;

// The pictures qvtool_files.py wrote: a.bmp (21 x 9, colour 0 is the key) and b.png (6 x 13).
int picture_a(int x, int y) {
  if (y == 0) return 9;
  if ((x + y) % 4 == 0) return 0;
  return (x * y) % 7 + 1;
}
int picture_b(int x, int) { return x < 3 ? 17 : 40 + x; }

struct Picture {
  int w, h;
  std::function<int(int, int)> f;
  bool keyed;  // skip runs: colour 0 leaves the screen showing
};
const Picture kA{21, 9, picture_a, false};
const Picture kASkip{21, 9, picture_a, true};
const Picture kB{6, 13, picture_b, false};

constexpr int kX = 4, kY = 3;

// Every screen pixel: the picture at (kX, kY), the background elsewhere and where keyed.
bool shows(host::Screen& s, const Picture& p) {
  bool ok = s.guards_intact();
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const bool inside = x >= kX && x < kX + p.w && y >= kY && y < kY + p.h;
      int want = inside ? p.f(x - kX, y - kY) : kBg;
      if (inside && p.keyed && want == 0) want = kBg;
      if (s.px(x, y) != want) {
        std::fprintf(stderr, "pixel (%d, %d) is %d, not %d\n", x, y, s.px(x, y), want);
        return false;
      }
    }
  }
  return ok;
}

std::int32_t load(host::Screen& s, const char* name, const char* archive) {
  s.fill(kBg);
  s.at(kX, kY);
  std::string text = archive;
  return call("tazu_PCP2Load", s.arg(), addr(name), 0, addr(text.data()));
}

std::int32_t load_entry(host::Screen& s, const char* name, int entry, const char* archive) {
  s.fill(kBg);
  s.at(kX, kY);
  std::string text = archive;
  return call("tazu_PCP2BLoad", s.arg(), addr(name), static_cast<std::uint32_t>(entry),
              addr(text.data()));
}

std::uint32_t file_size(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::uint32_t>(in.tellg()) : 0;
}

}  // namespace

WTEST(qvtool, qv_images_draw_exactly) {
  host::Screen s(32, 18);
  CHECK_EQ(load(s, "qvtool_data/a_fill.qv", ""), 0);
  CHECK(shows(s, kA));
  CHECK_EQ(load(s, "qvtool_data/a_skip.qv", ""), 0);
  CHECK(shows(s, kASkip));
  CHECK_EQ(load(s, "qvtool_data/b.qv", ""), 0);
  CHECK(shows(s, kB));
}

WTEST(qvtool, container_entries_draw_exactly) {
  host::Screen s(32, 18);
  const Picture* entries[] = {&kA, &kB, &kASkip};
  for (int i = 0; i < 3; ++i) {
    CHECK_EQ(load_entry(s, "qvtool_data/c.qvx", i, ""), 0);
    CHECK(shows(s, *entries[i]));
  }
  // The index equal to the count draws nothing; one more is refused.
  CHECK_EQ(load_entry(s, "qvtool_data/c.qvx", 3, ""), 0);
  CHECK(shows(s, Picture{0, 0, picture_b, false}));
  CHECK_EQ(load_entry(s, "qvtool_data/c.qvx", 4, ""), -1);
  char none[] = "";
  CHECK_EQ(call("tazu_GetQVXFormat", 0, addr("qvtool_data/c.qvx"), 0, addr(none)), -'0');
  CHECK_EQ(call("tazu_GetQVXFormat", 0, addr("qvtool_data/c.qvx"), 2, addr(none)), -'1');
}

WTEST(qvtool, sounds_load) {
  host::Screen s(4, 4);
  s.set_hwnd(message_window());
  const std::int32_t opened = call("tazu_dsinit", s.arg(), 22050, 2, 16);
  CHECK_EQ(opened, 0);
  if (opened != 0) return;
  char none[] = "";
  CHECK_EQ(call("tazu_dsload", addr("qvtool_data/tone.mwv"), file_size("qvtool_data/tone.mwv"), 1,
                addr(none)),
           0);
  CHECK_EQ(call("tazu_dsloadB", addr("qvtool_data/sounds.bnk"), 0, 2, addr(none)), 0);
  CHECK_EQ(call("tazu_dsloadB", addr("qvtool_data/sounds.bnk"), 1, 3, addr(none)), 0);
  CHECK_EQ(call("tazu_dsloadB", addr("qvtool_data/sounds.bnk"), 2, 4, addr(none)), -1);
  CHECK_EQ(call("tazu_dsexit"), 0);
}

// Last: once open, the archive stays open for the rest of the process.
WTEST(qvtool, archive_entries_load) {
  host::Screen s(32, 18);
  CHECK_EQ(load(s, "A_Skip.QV", "qvtool_data/pack.bin,64"), 0);
  CHECK(shows(s, kASkip));
  CHECK_EQ(load_entry(s, "C.QVX", 1, ""), 0);
  CHECK(shows(s, kB));
  host::Screen w(4, 4);
  w.set_hwnd(message_window());
  CHECK_EQ(call("tazu_dsinit", w.arg(), 22050, 2, 16), 0);
  char none[] = "";
  CHECK_EQ(
      call("tazu_dsload", addr("SFX/tone.mwv"), file_size("qvtool_data/tone.mwv"), 5, addr(none)),
      0);
  call("tazu_dsexit");
}

// The DPM2 archive the tool made, in a module of its own: folders from name=path.
WTEST(qvtool, dpm2_archive_entries_load) {
  FreshDll dll("qvtool");
  host::Screen s(32, 18);
  s.fill(kBg);
  s.at(kX, kY);
  std::string text = "qvtool_data/pack2.dpm,64";
  CHECK_EQ(dll.call("tazu_PCP2Load", s.arg(), addr("A_Skip.QV"), 0, addr(text.data())), 0);
  CHECK(shows(s, kASkip));
  s.fill(kBg);
  CHECK_EQ(dll.call("tazu_PCP2BLoad", s.arg(), addr("GFX\\C.qvx"), 1, addr(text.data())), 0);
  CHECK(shows(s, kB));
  s.fill(kBg);
  CHECK_EQ(dll.call("tazu_PCP2BLoad", s.arg(), addr("c.qvx"), 1, addr(text.data())), 0);
  CHECK(shows(s, {0, 0, nullptr, false}));  // only in its folder
}
