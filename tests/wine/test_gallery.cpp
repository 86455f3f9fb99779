// The gallery's scenes through the real DLL must give exactly the native renderings.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "scenes.h"

namespace {

bool has(const char* name) { return host::plain(name) != nullptr; }
std::int32_t call(const char* name, gallery::Word a1, gallery::Word a2, gallery::Word a3, gallery::Word a4) {
  return host::call(name, static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2),
                    static_cast<std::uint32_t>(a3), static_cast<std::uint32_t>(a4));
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

std::string reference(const std::string& name) { return std::string(VSK_GALLERY_REFERENCE) + "/" + name + ".bin"; }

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
                  name + ": first difference at byte " + std::to_string(at) + " of " + std::to_string(want.size()) +
                      " (" + shots[i].caption + ")");
      ++compared;
    }
    // The native side rendered no more steps than the DLL did.
    std::vector<std::uint8_t> extra;
    CHECK(!read_file(reference(gallery::shot_name(scene, shots.size())), extra));
  }
  std::printf("gallery: %d shots compared\n", compared);
  CHECK(compared > 0);
}
