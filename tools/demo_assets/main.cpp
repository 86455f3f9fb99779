// Makes the demo's files: paints the pictures and synthesises the sounds (art.cpp), writes
// the pictures as true-colour PNGs, then makes the palette, the images and the archive the
// demo reads with the content tool's own commands, as an author would from their own art.
// Usage: vsk_demo_assets OUT_DIR QVTOOL
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art.h"
#include "bytes.h"
#include "files.h"
#include "palette_file.h"

namespace {

std::string g_out, g_tool;

void write(const std::string& name, const demo::Bytes& bytes) {
  qvtool::write_file_atomic(g_out + "/" + name, bytes, {});
}

std::vector<qvtool::Rgb> painted_palette() {
  const demo::Bytes rgb = demo::palette_rgb();
  std::vector<qvtool::Rgb> out;
  for (std::size_t i = 0; i < 256; ++i) out.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
  return out;
}

// The picture as the art would come from an editor: RGBA, the key colour fully transparent.
void picture(const std::string& name, const demo::Picture& p) {
  const std::vector<qvtool::Rgb> pal = painted_palette();
  demo::Bytes rgba;
  for (const std::uint8_t v : p.index) {
    if (v == demo::kKey) {
      rgba.insert(rgba.end(), 4, 0);
    } else {
      rgba.insert(rgba.end(), {pal[v][0], pal[v][1], pal[v][2], 255});
    }
  }
  demo::Bytes png;
  auto sink = [](void* ctx, void* data, int size) {
    auto* d = static_cast<const std::uint8_t*>(data);
    static_cast<demo::Bytes*>(ctx)->insert(static_cast<demo::Bytes*>(ctx)->end(), d, d + size);
  };
  if (!stbi_write_png_to_func(sink, &png, p.width, p.height, 4, rgba.data(), p.width * 4)) {
    throw qvtool::Error(name + ": cannot write the picture");
  }
  write(name, png);
}

// The entries the script draws with itself (INK and SHADOW in demo.hsp), kept from the
// painted palette; the rest are what `qvtool palette` chooses for the art.
constexpr const char* kKept = "1,15";

void write_base() { write("base.pal", qvtool::write_palette_file("base.pal", painted_palette())); }

// demo.pal: the palette qvtool made, as the 768 bytes of red, green and blue the script loads.
void write_script_palette() {
  const std::vector<qvtool::Rgb> pal =
      qvtool::read_palette_file(qvtool::read_file(g_out + "/demo.bmp"), "demo.bmp");
  demo::Bytes rgb(768, 0);
  for (std::size_t i = 0; i < pal.size() && i < 256; ++i)
    for (std::size_t k = 0; k < 3; ++k) rgb[3 * i + k] = pal[i][k];
  write("demo.pal", rgb);
}

bool tool(const std::string& args) {
  const std::string cmd = "cd \"" + g_out + "\" && \"" + g_tool + "\" " + args + " >/dev/null";
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "demo_assets: qvtool %s failed\n", args.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vsk_demo_assets OUT_DIR QVTOOL\n");
    return 2;
  }
  g_out = argv[1];
  g_tool = argv[2];
  try {
    write_base();
    picture("tiles.png", demo::tiles());
    picture("runner.png", demo::runner());
    picture("far1.png", demo::far_day());
    picture("far2.png", demo::far_night());
    picture("hills.png", demo::hills());
    picture("gem.png", demo::gem());
    picture("endcard.png", demo::end_card());
    write("tune.wav", demo::wave_file(demo::tune()));
    write("jump.wav", demo::wave_file(demo::jump()));
    write("chime.wav", demo::wave_file(demo::chime()));
    write("whoosh.wav", demo::wave_file(demo::whoosh()));
  } catch (const qvtool::Error& e) {
    std::fprintf(stderr, "demo_assets: %s\n", e.what());
    return 1;
  }
  const std::string palette =
      std::string(
          "palette demo.bmp tiles.png runner.png far1.png far2.png hills.png gem.png "
          "endcard.png --base base.pal --keep ") +
      kKept;
  if (!tool(palette)) return 1;
  try {
    write_script_palette();
  } catch (const qvtool::Error& e) {
    std::fprintf(stderr, "demo_assets: %s\n", e.what());
    return 1;
  }
  const char* steps[] = {
      // tile value v is frame v - 1; the sheet's last two cells are empty
      "sheet tiles.png -o tiles.qvx --grid 16x16 --skip-empty --palette demo.bmp",
      "sheet runner.png -o runner.qvx --grid 32x32 --margin 1 --spacing 2 --palette demo.bmp",
      "encode far1.png far1.qv --palette demo.bmp",
      "encode far2.png far2.qv --palette demo.bmp",
      "encode hills.png hills.qv --palette demo.bmp",
      "encode gem.png gem.qv --palette demo.bmp",
      "encode endcard.png endcard.qv --palette demo.bmp",
      "bank sounds.bank tune.wav jump.wav chime.wav whoosh.wav",
      ("dpmx demo.dpm runner.qvx tiles.qvx far1.qv far2.qv hills.qv gem.qv endcard.qv "
       "sounds.bank"),
  };
  for (const char* s : steps)
    if (!tool(s)) return 1;
  return 0;
}
