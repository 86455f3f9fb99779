// Renders the gallery: every scene whose exports are built, through the plugin's own code,
// into PNG files and one index.html, plus the raw dumps the Wine test compares with.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scenes.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Every export, weakly: an export not built yet is a null entry and its scenes wait.
// clang-format off
#define VSK_ALL_EXPORTS(X) \
  X(tazu_GetTazuVER) \
  X(tazu_fset) \
  X(tazu_tset) \
  X(tazu_copyset) \
  X(tazu_gcopy) \
  X(tazu_gcopy2) \
  X(tazu_gcopy2e) \
  X(tazu_GFade) \
  X(tazu_GFade2) \
  X(tazu_polycopy) \
  X(tazu_zoomcopy) \
  X(tazu_rotset) \
  X(tazu_rotpos) \
  X(tazu_rotclip) \
  X(tazu_rotcopy) \
  X(tazu_meshcpy) \
  X(tazu_meshcopy) \
  X(tazu_meshboxs) \
  X(tazu_MeshBOX) \
  X(tazu_mozcopy) \
  X(tazu_fillcopy) \
  X(tazu_tilecopy) \
  X(tazu_HGCP320) \
  X(tazu_gfini) \
  X(tazu_gfcopy) \
  X(tazu_gfdec) \
  X(tazu_gfinc) \
  X(tazu_dpminit) \
  X(tazu_PCP2Load) \
  X(tazu_PCP2BLoad) \
  X(tazu_GetQVXFormat) \
  X(tazu_PCPDecode) \
  X(tazu_PCPDiffPos) \
  X(tazu_PCPSaveA) \
  X(tazu_PCPSaveD) \
  X(tazu_PCPEncode) \
  X(chibi_Init) \
  X(chibi_Free) \
  X(chibi_GetInfo) \
  X(chibi_AllFree) \
  X(chibi_Get) \
  X(chibi_GetF) \
  X(chibi_Compress) \
  X(chibi_Put) \
  X(chibi_SetCLIP) \
  X(chibi_PutM) \
  X(chibi_LoadQV) \
  X(chibi_LoadQVX) \
  X(tazu_dsinit) \
  X(tazu_dsexit) \
  X(tazu_dsfree) \
  X(tazu_dsdup) \
  X(tazu_dsload) \
  X(tazu_dsloadB) \
  X(tazu_dsplay) \
  X(tazu_dsstop) \
  X(tazu_dsstopall) \
  X(tazu_dsstat) \
  X(tazu_dssetvol) \
  X(tazu_dssetpan) \
  X(tazu_dssetfreq) \
  X(tazu_dsgetfreq) \
  X(tazu_dsgetpos) \
  X(tazu_KWSupportSet) \
  X(tazu_KWSupportXOR) \
  X(tazu_countset) \
  X(tazu_count) \
  X(tazu_countlook) \
  X(tazu_counter) \
  X(tazu_JoyGet) \
  X(tazu_GetSysColor) \
  X(tazu_frename) \
  X(tazu_fattrib) \
  X(tazu_fgetattr) \
  X(tazu_InitBGMAP) \
  X(tazu_ChkBGMAP) \
  X(tazu_SetBGMAP) \
  X(tazu_GetBGMAP)
// clang-format on

using Fn = std::int32_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

// Each export gets the same four-word signature, so one table and one pointer type can hold them.
// The weak attribute gives an undefined name a null address where the link would otherwise fail.
#define VSK_DECLARE(name)                                                                  \
  extern "C" std::int32_t name(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) \
      __attribute__((weak));
VSK_ALL_EXPORTS(VSK_DECLARE)

namespace {

struct Entry {
  const char* name;
  Fn fn;
};
// The lookup string and the address come from the same macro argument, so the two cannot drift
// apart.
#define VSK_ENTRY(name) {#name, &name},
const Entry kExports[] = {VSK_ALL_EXPORTS(VSK_ENTRY)};

// Null has two causes: the name is not in the list, or it is listed but nothing defined it at link
// time. A misspelt name in a scene's needs therefore looks just like an export that is not built.
Fn find(const char* name) {
  for (const Entry& e : kExports)
    if (std::strcmp(e.name, name) == 0) return e.fn;
  return nullptr;
}
bool has(const char* name) { return find(name) != nullptr; }
std::int32_t call(const char* name, gallery::Word a1, gallery::Word a2, gallery::Word a3,
                  gallery::Word a4) {
  Fn f = find(name);
  // A missing export costs a message and a result of 0, so the run goes on. The caller cannot tell
  // that 0 from a real result of zero.
  if (f == nullptr) {
    std::fprintf(stderr, "gallery: %s is not built\n", name);
    return 0;
  }
  return f(static_cast<std::intptr_t>(a1), static_cast<std::intptr_t>(a2),
           static_cast<std::intptr_t>(a3), static_cast<std::intptr_t>(a4));
}

// Top row first, RGB.
std::vector<std::uint8_t> to_rgb(const gallery::Shot& s) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(s.width) * s.height * 3);
  // A shot brings its own palette when it holds exactly 256 * 3 = 768 bytes; any other size, empty
  // included, falls back to the built-in one.
  const std::uint8_t* pal = s.palette.size() == 768 ? s.palette.data() : gallery::palette_rgb();
  for (int y = 0; y < s.height; ++y) {
    // Pixels are stored bottom row first, so with a height of 96 output row 0 reads stored row 95.
    const std::uint8_t* row =
        s.pixels.data() + static_cast<std::size_t>(s.height - 1 - y) * s.width * s.bpp;
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * s.width * 3;
    for (int x = 0; x < s.width; ++x) {
      if (s.bpp == 1) {
        std::memcpy(out + 3 * x, pal + 3 * row[x], 3);
      } else {
        // Three-byte pixels are stored blue, green, red, so the outer two bytes change places. Any
        // depth other than 1 takes this branch.
        out[3 * x] = row[3 * x + 2], out[3 * x + 1] = row[3 * x + 1], out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return rgb;
}

// One pass over the input, so the ampersands it adds are not escaped again. Apostrophes pass
// through, so attributes filled from here must stay in double quotes.
std::string escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The close comes first in the condition, so the file is closed after a short write too, and an
  // error while flushing counts as a failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// Usage: vsk_gallery SITE_DIR RAW_DIR SAMPLES_DIR WORK_DIR (absolute paths; the scenes'
// files go to WORK_DIR, the sample scripts' data to SAMPLES_DIR).
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vsk_gallery SITE_DIR RAW_DIR SAMPLES_DIR WORK_DIR\n");
    return 2;
  }
  // The site and raw paths are used after the chdir below, where a relative path would point into
  // the work directory.
  const std::string site = argv[1], raw = argv[2], samples = argv[3];
  for (const gallery::SampleFile& f : gallery::sample_files())
    if (!write_bytes(samples + "/" + f.name, f.bytes)) {
      std::fprintf(stderr, "gallery: cannot write %s\n", f.name);
      return 1;
    }
  // The scenes open their files by bare names such as gallery.qvx, so this has to happen before
  // the first render.
  if (chdir(argv[4]) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  const gallery::Api api{has, call};
  std::string body;
  std::vector<std::string> waiting;
  int images = 0;
  for (const gallery::Scene& scene : gallery::scenes()) {
    // A skipped scene gets no section; its title is listed at the foot of the page and in the
    // summary line, and the exit code stays 0.
    if (!gallery::available(scene, api)) {
      waiting.push_back(scene.title);
      continue;
    }
    const std::vector<gallery::Shot> shots = scene.render(api);
    // The id goes in unescaped and also starts the file names, so it must be plain text that suits
    // both.
    body += "<section id=\"" + std::string(scene.id) + "\">\n<h2>" + escape(scene.title) +
            "</h2>\n<p>" + escape(scene.about) + "</p>\n<div class=\"row\">\n";
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const gallery::Shot& s = shots[i];
      const std::string name = gallery::shot_name(scene, i);
      const std::vector<std::uint8_t> rgb = to_rgb(s);
      // The PNG holds converted RGB rows without padding, while the dump keeps the screen's own
      // bytes. A zero from stb means failure, and the first failure ends the run before index.html
      // is written.
      if (stbi_write_png((site + "/" + name + ".png").c_str(), s.width, s.height, 3, rgb.data(),
                         s.width * 3) == 0 ||
          !write_bytes(raw + "/" + name + ".bin", gallery::dump(s))) {
        std::fprintf(stderr, "gallery: cannot write %s\n", name.c_str());
        return 1;
      }
      body += "<figure><img src=\"" + name + ".png\" width=\"" + std::to_string(s.width) +
              "\" height=\"" + std::to_string(s.height) + "\" alt=\"" + escape(s.caption) +
              "\"><figcaption>" + escape(s.caption) + "</figcaption></figure>\n";
      ++images;
    }
    body += "</div>\n</section>\n";
  }
  // The page is put together after the loop because only then is the waiting list complete.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Veskaro "
      "gallery</title>\n"
      "<style>body{font-family:sans-serif;background:#202028;color:#e8e8f0;margin:2em}"
      "figure{display:inline-block;margin:0 1em 1em 0;vertical-align:top;max-width:660px}"
      "figcaption{font-size:85%;max-width:660px}img{image-rendering:pixelated;display:block}"
      "h2{margin-top:1.5em}</style>\n</head>\n<body>\n<h1>Veskaro gallery</h1>\n"
      "<p>Each effect family on the same test picture, rendered by the plugin's own code. Palette "
      "screens are "
      "shown through a fixed test palette; the grey checker is what the target held before the "
      "call.</p>\n" +
      body;
  if (!waiting.empty()) {
    page += "<p class=\"waiting\">Not rendered yet (exports not built):";
    for (const std::string& w : waiting) page += " " + escape(w) + ";";
    page += "</p>\n";
  }
  page += "</body>\n</html>\n";
  if (!write_bytes(site + "/index.html", std::vector<std::uint8_t>(page.begin(), page.end())))
    return 1;
  // With two scenes waiting the line reads like "gallery: 40 images; waiting: Fade copies;
  // waiting: QV images".
  std::printf("gallery: %d images", images);
  for (const std::string& w : waiting) std::printf("; waiting: %s", w.c_str());
  std::printf("\n");
  return 0;
}
