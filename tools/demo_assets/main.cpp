// Makes the demo's files: paints the pictures and synthesises the sounds (art.cpp), then
// turns them into the archive the demo reads with the content tool's own commands.
// Usage: vsk_demo_assets OUT_DIR QVTOOL
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art.h"
#include "bytes.h"
#include "files.h"
#include "image_io.h"

namespace {

std::string g_out, g_tool;

void write(const std::string& name, const demo::Bytes& bytes) {
  qvtool::write_file_atomic(g_out + "/" + name, bytes, {});
}

std::vector<qvtool::Rgb> palette() {
  const demo::Bytes rgb = demo::palette_rgb();
  std::vector<qvtool::Rgb> out;
  for (std::size_t i = 0; i < 256; ++i) out.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
  return out;
}

void picture(const std::string& name, const demo::Picture& p) {
  write(name, qvtool::write_png({p.width, p.height, p.index}, palette()));
}

// The palette the art is painted in: palette.png, an 8-bit palette image of its 256 entries,
// and demo.pal, the same 256 entries as red, green, blue bytes for the script to set. This is
// the one step that `qvtool palette` takes over once the art is painted in full colour and
// mapped with `encode --palette`.
void make_palette() {
  demo::Picture swatch{16, 16, {}};
  for (int i = 0; i < 256; ++i) swatch.index.push_back(static_cast<std::uint8_t>(i));
  picture("palette.png", swatch);
  write("demo.pal", demo::palette_rgb());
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
    make_palette();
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
  const char* steps[] = {
      // tile value v is frame v - 1; the sheet's last two cells are empty
      "sheet tiles.png -o tiles.qvx --grid 16x16 --skip-empty",
      "sheet runner.png -o runner.qvx --grid 32x32 --margin 1 --spacing 2",
      "encode far1.png far1.qv",
      "encode far2.png far2.qv",
      "encode hills.png hills.qv",
      "encode gem.png gem.qv",
      "encode endcard.png endcard.qv",
      "bank sounds.bank tune.wav jump.wav chime.wav whoosh.wav",
      "dpmx demo.dpm runner.qvx tiles.qvx far1.qv far2.qv hills.qv gem.qv endcard.qv "
      "sounds.bank",
  };
  for (const char* s : steps)
    if (!tool(s)) return 1;
  return 0;
}
