// The gallery's scenes through the real DLL must give exactly the native renderings.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "message_window.h"
#include "scenes.h"

namespace {

bool has(const char* name) { return host::plain(name) != nullptr; }
std::int32_t call(const char* name, gallery::Word a1, gallery::Word a2, gallery::Word a3,
                  gallery::Word a4) {
  // The scenes make their words as the host does: integers sign-extended, addresses whole.
  using host::Arg;
  return host::call(name, Arg::raw(a1), Arg::raw(a2), Arg::raw(a3), Arg::raw(a4));
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

std::string reference(const std::string& name) {
  return std::string(VSK_GALLERY_REFERENCE) + "/" + name + ".bin";
}

}  // namespace

WTEST(gallery, scenes_match_native_renderings) {
  const gallery::Api api{has, call};
  int compared = 0;
  for (const gallery::Scene& scene : gallery::scenes()) {
    if (!gallery::available(scene, api)) continue;
    const std::vector<gallery::Shot> shots = scene.render(api);
    CHECK(!shots.empty());
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const std::string name = gallery::shot_name(scene, i);
      std::vector<std::uint8_t> want;
      if (!read_file(reference(name), want)) {
        host::check(false, "native rendering present", __FILE__, __LINE__, reference(name));
        continue;
      }
      const std::vector<std::uint8_t> got = gallery::dump(shots[i]);
      std::size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      host::check(got == want, "DLL rendering equals the native one", __FILE__, __LINE__,
                  name + ": first difference at byte " + std::to_string(at) + " of " +
                      std::to_string(want.size()) + " (" + shots[i].caption + ")");
      ++compared;
    }
    // The native side rendered no more steps than the DLL did.
    std::vector<std::uint8_t> extra;
    CHECK(!read_file(reference(gallery::shot_name(scene, shots.size())), extra));
  }
  std::printf("gallery: %d shots compared\n", compared);
  CHECK(compared > 0);
}

// The data the sample scripts ship with loads through the DLL the way the scripts load it.
// Runs after the scenes, which already opened data.dpm for good.
WTEST(gallery, sample_data_loads_as_the_samples_load_it) {
  for (const gallery::SampleFile& f : gallery::sample_files()) {
    std::FILE* out = std::fopen(f.name, "wb");
    CHECK(out != nullptr);
    if (out == nullptr) return;
    CHECK_EQ(std::fwrite(f.bytes.data(), 1, f.bytes.size(), out), f.bytes.size());
    std::fclose(out);
  }
  if (has("chibi_LoadQV")) {  // until the sprite slots are built
    char text[] = "data.dpm,0";
    CHECK_EQ(host::call("chibi_LoadQV", 5, host::addr("hero.qv"), static_cast<std::uint32_t>(-1),
                        host::addr(text)),
             0);
    CHECK_EQ(host::call("chibi_GetInfo", 5, 1), -32);
    CHECK_EQ(host::call("chibi_GetInfo", 5, 2), -32);
    host::call("chibi_AllFree");
  }

  if (!has("tazu_dsinit")) return;  // sound not built yet
  host::Screen screen(4, 4);
  screen.set_hwnd(message_window());
  CHECK_EQ(host::call("tazu_dsinit", screen.arg(), 22050, 2, 16), 0);
  for (std::uint32_t n = 0; n < 4; ++n) {
    char arc[] = "data.dpm,0";
    CHECK_EQ(host::call("tazu_dsloadB", host::addr("se.bank"), n, n, host::addr(arc)), 0);
    CHECK(host::call("tazu_dsgetfreq", n) == -22050);
  }
  char arc[] = "data.dpm,0";
  CHECK_EQ(host::call("tazu_dsloadB", host::addr("se.bank"), 4, 4, host::addr(arc)), -1);
  CHECK_EQ(host::call("tazu_dsexit"), 0);
}
