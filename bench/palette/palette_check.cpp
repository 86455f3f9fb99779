// qvtool's palette and mapping beside pngquant and ImageMagick, through the built tool:
//  1. every PNG of pingus-data: `palette` + `encode --palette` + `decode --palette`; the mean
//     OKLab error of opaque pixels against pngquant's at the same number of colours without
//     dithering, picture by picture; transparent pixels come back as the key, pictures whose
//     colours fit come back exact;
//  2. one palette for each folder of sprites against ImageMagick's `+append -colors N`
//     palette and `-remap +dither`;
//  3. palette + mapping of a 1920 x 1080 picture against pngquant at its default speed.
//
//   vsk_palette_check [--quick] [--colours N] [--only TEXT] [--work DIR] [--art DIR]
#include <stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "colour.h"
#include "files.h"
#include "image_io.h"
#include "picture.h"

namespace fs = std::filesystem;
using qvtool::Picture;

namespace {

// Scratch directory, replaced by --work before main creates it. Files in it have fixed names, so
// each picture overwrites the results of the one before and must be fully read before the next
// starts.
std::string g_work = "/tmp/vsk_palette_check";
// Palette entries in total, the key's entry 0 included: at 256, qvtool has 255 left for opaque
// colours. The speed runs do not use it.
int g_colours = 256;

// The parentheses make the redirect cover a whole `a && b` chain, as in the speed command; without
// them only the last part would be silenced. A program killed by a signal counts as failed, since
// it has no exit status of its own.
bool run(const std::string& cmd) {
  const int raw = std::system(("(" + cmd + ") >/dev/null 2>&1").c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

bool have(const char* program) { return run(std::string("command -v ") + program); }

std::string q(const std::string& s) { return "'" + s + "'"; }

Picture load(const std::string& path) {
  return qvtool::read_picture(qvtool::read_file(path), path);
}

// The colours a decoded QV shows: its indexes through the palette it was decoded with.
Picture load_indexed(const std::string& path, std::vector<std::uint8_t>* index) {
  const qvtool::PaletteImage img = qvtool::read_palette_image(qvtool::read_file(path), path);
  Picture p;
  p.width = img.pixels.width;
  p.height = img.pixels.height;
  const std::vector<qvtool::Rgb> pal = qvtool::full_palette(img.palette);
  // Alpha is set to 255 even for the key, so a transparent pixel comes back as entry 0's colour.
  // That does no harm in error_of, which looks only at the original's alpha.
  for (std::uint8_t i : img.pixels.index) p.px.push_back({pal[i][0], pal[i][1], pal[i][2], 255});
  // Only the check for the key needs the raw indexes; callers that want just the colours pass
  // nullptr.
  if (index != nullptr) *index = img.pixels.index;
  return p;
}

// Keeps sum and count rather than a mean, so that adding pictures weighs them by their pixels: 100
// pixels at 0.01 and 300 at 0.03 give 10 / 400 = 0.025, not 0.02.
struct Error {
  double sum = 0;
  std::uint64_t pixels = 0;
  // A picture without opaque pixels has a mean of 0 instead of a division by zero.
  double mean() const { return pixels ? sum / static_cast<double>(pixels) : 0; }
  void add(const Error& e) {
    sum += e.sum;
    pixels += e.pixels;
  }
};

// OKLab distance over the pixels the original shows (alpha 128 and up).
Error error_of(const Picture& orig, const Picture& got) {
  Error e;
  // The loop below uses one index for both pictures, so differing sizes end the whole program
  // rather than count as one failure.
  if (got.width != orig.width || got.height != orig.height) {
    std::cerr << "palette_check: sizes differ\n";
    std::exit(1);
  }
  for (std::size_t i = 0; i < orig.px.size(); ++i) {
    if (orig.px[i][3] < 128) continue;
    const qvtool::Lab a = qvtool::to_lab({orig.px[i][0], orig.px[i][1], orig.px[i][2]});
    const qvtool::Lab b = qvtool::to_lab({got.px[i][0], got.px[i][1], got.px[i][2]});
    // The root is taken for each pixel, so the result is a mean distance and not a root mean
    // square: distances 0 and 0.02 give 0.01.
    e.sum += std::sqrt(static_cast<double>(qvtool::distance2(a, b)));
    ++e.pixels;
  }
  return e;
}

std::string w(const std::string& name) { return g_work + "/" + name; }

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Our three steps for one picture; false when the tool refused it.
bool ours(const std::string& png, const std::string& qv, const std::string& pal,
          const std::string& back) {
  // The order matters: encode reads the palette file the first step wrote, and decode needs both
  // the palette and the .qv. && stops at the first step that fails.
  return run(std::string(QVTOOL_EXE) + " palette " + q(pal) + " " + q(png) + " --colours " +
             std::to_string(g_colours)) &&
         run(std::string(QVTOOL_EXE) + " encode " + q(png) + " " + q(qv) + " --palette " +
             q(pal)) &&
         run(std::string(QVTOOL_EXE) + " decode " + q(qv) + " " + q(back) + " --palette " + q(pal));
}

// Runs each picture through qvtool, then pngquant, and returns the failures plus the pictures
// where qvtool stayed worse; 0 means passed.
int per_picture(const std::vector<std::string>& pngs) {
  int failures = 0, worse = 0, compared = 0, exactWanted = 0, exactGot = 0, keyEntry = 0;
  Error oursAll, pqAll;
  for (const std::string& png : pngs) {
    const Picture orig = load(png);
    std::uint64_t opaque = 0, transparent = 0;
    std::vector<std::uint32_t> colours;
    for (const auto& c : orig.px) {
      if (c[3] < 128) {
        ++transparent;
      } else {
        ++opaque;
        // Packs the colour into 24 bits so that it sorts and compares as one number: (255, 128, 0)
        // becomes 0xFF8000.
        colours.push_back((std::uint32_t{c[0]} << 16) | (c[1] << 8) | c[2]);
      }
    }
    // std::unique drops only neighbouring duplicates, so the count of distinct colours needs the
    // sort first.
    std::sort(colours.begin(), colours.end());
    const auto distinct =
        static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
    if (!ours(png, w("p.qv"), w("p.bmp"), w("p_back.png"))) {
      std::cout << "  FAIL " << png << ": qvtool refused it\n";
      ++failures;
      continue;
    }
    std::vector<std::uint8_t> index;
    const Picture back = load_indexed(w("p_back.png"), &index);
    for (std::size_t i = 0; i < orig.px.size(); ++i) {
      // Entry 0 is the key. One wrong pixel is enough, and the break keeps it to one failure for
      // the picture.
      if (orig.px[i][3] < 128 && index[i] != 0) {
        std::cout << "  FAIL " << png << ": a transparent pixel is not the key\n";
        ++failures;
        break;
      }
    }
    const Error e = error_of(orig, back);
    // A wholly transparent picture has had its key check and has no colours left to compare.
    if (opaque == 0) continue;
    // With 256 entries a picture of 255 colours must come back exact, one of 256 need not.
    if (distinct < g_colours) {  // the key takes one entry
      ++exactWanted;
      // Equal colours give a distance of exactly 0, so no tolerance is needed here.
      if (e.sum == 0) {
        ++exactGot;
      } else {
        std::cout << "  FAIL " << png << ": " << distinct << " colours did not come back exact\n";
        ++failures;
      }
    }
    // --force lets pngquant replace the pq.png left by the picture before.
    if (!run("pngquant --nofs --force --output " + q(w("pq.png")) + " " +
             std::to_string(g_colours) + " " + q(png))) {
      continue;  // pngquant leaves some pictures (e.g. grey ones it would not shrink) alone
    }
    const Error p = error_of(orig, load(w("pq.png")));
    ++compared;
    // Both totals grow together and before any verdict, so the two overall means cover the same
    // pixels.
    oursAll.add(e);
    pqAll.add(p);
    // The small slack keeps rounding in the sums from turning a tie into a loss.
    if (e.mean() <= p.mean() + 1e-9) continue;
    // An opaque picture: pngquant gives all N entries to its colours, qvtool N - 1 (entry 0
    // is the key). Compared again at the same number of entries for opaque pixels.
    if (transparent == 0 && run("pngquant --nofs --force --output " + q(w("pq.png")) + " " +
                                std::to_string(g_colours - 1) + " " + q(png))) {
      // Reuses pq.png; the first result is already held in p.
      const Error p1 = error_of(orig, load(w("pq.png")));
      std::printf(
          "  key entry %s (%d colours, opaque): qvtool %.6f; pngquant %.6f at %d, %.6f "
          "at %d\n",
          png.c_str(), distinct, e.mean(), p.mean(), g_colours, p1.mean(), g_colours - 1);
      ++keyEntry;
      // As good as pngquant with one entry fewer is accepted and does not count as worse.
      if (e.mean() <= p1.mean() + 1e-9) continue;
    }
    ++worse;
    std::printf("  worse %s: %.6f vs pngquant %.6f (%d colours)\n", png.c_str(), e.mean(), p.mean(),
                distinct);
  }
  std::printf(
      "per picture, %d colours: %zu PNGs, %d compared with pngquant --nofs; mean OKLab "
      "error qvtool %.5f, pngquant %.5f (pixel-weighted over all); qvtool worse on %d; "
      "%d/%d that fit came back exact; %d failures\n",
      g_colours, pngs.size(), compared, oursAll.mean(), pqAll.mean(), worse, exactGot, exactWanted,
      failures);
  return failures + worse;
}

// One palette for a folder's pictures, ours and ImageMagick's.
int shared(const std::vector<std::string>& folders) {
  int bad = 0;
  for (const std::string& folder : folders) {
    std::vector<std::string> pngs;
    // Lists the folder afresh instead of taking main's selection, so an --only text that matches
    // file names, or the cut of --quick, does not narrow the set that shares the palette.
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() == ".png") pngs.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting gives both tools the same list on each run.
    std::sort(pngs.begin(), pngs.end());
    if (pngs.size() < 2) continue;
    std::string list;
    for (const std::string& p : pngs) list += " " + q(p);
    // Clears the last folder's output, so that a .qv with the same stem cannot be decoded in place
    // of one that was not written.
    fs::remove_all(w("qv"));
    const std::string pal = w("set.bmp");
    if (!run(std::string(QVTOOL_EXE) + " palette " + q(pal) + list + " --colours " +
             std::to_string(g_colours)) ||
        !run(std::string(QVTOOL_EXE) + " encode --palette " + q(pal) + " -o " + q(w("qv")) +
             list)) {
      std::cout << "  FAIL " << folder << ": qvtool refused the set\n";
      ++bad;
      continue;
    }
    // +append joins the pictures side by side, so -colors picks one palette for them all; the
    // reduced picture then serves as the colour map for -remap.
    if (!run("convert" + list + " +append -colors " + std::to_string(g_colours) + " " +
             q(w("im_pal.png")))) {
      std::cout << "  FAIL " << folder << ": convert refused the set\n";
      ++bad;
      continue;
    }
    Error mine, theirs;
    for (const std::string& p : pngs) {
      const std::string stem = fs::path(p).stem().string();
      const std::string qv = w("qv/" + stem + ".qv");
      if (!run(std::string(QVTOOL_EXE) + " decode " + q(qv) + " " + q(w("set_back.png")) +
               " --palette " + q(pal)) ||
          !run("convert " + q(p) + " +dither -remap " + q(w("im_pal.png")) + " " +
               q(w("im_out.png")))) {
        std::cout << "  FAIL " << p << ": decode or remap failed\n";
        ++bad;
        // A picture that failed is left out of both sums, which keeps them over the same pixels.
        continue;
      }
      const Picture orig = load(p);
      mine.add(error_of(orig, load_indexed(w("set_back.png"), nullptr)));
      theirs.add(error_of(orig, load(w("im_out.png"))));
    }
    const double ratio = theirs.mean() > 0 ? mine.mean() / theirs.mean() : 0;
    // qvtool's mean must be at least a fifth lower: 0.007 against 0.010 gives 0.7 and passes,
    // 0.009 gives 0.9 and fails.
    const bool ok = ratio <= 0.8 || mine.mean() == 0;
    std::printf(
        "  %s %s: %zu pictures, %llu opaque pixels: qvtool %.5f, ImageMagick %.5f, "
        "ratio %.3f\n",
        ok ? "ok  " : "FAIL", folder.c_str(), pngs.size(),
        static_cast<unsigned long long>(mine.pixels), mine.mean(), theirs.mean(), ratio);
    bad += ok ? 0 : 1;
  }
  return bad;
}

void write_rgb_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int W, int H) {
  qvtool::Bytes png;
  // stb may hand over the PNG in several pieces, so each call appends. The lambda captures nothing
  // because stb takes a plain function pointer; the buffer travels through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* p = static_cast<const std::uint8_t*>(data);
    static_cast<qvtool::Bytes*>(ctx)->insert(static_cast<qvtool::Bytes*>(ctx)->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &png, W, H, 3, rgb.data(), W * 3)) {
    std::cerr << "palette_check: cannot write " << path << "\n";
    std::exit(1);
  }
  qvtool::write_file_atomic(path, png, {});
}

// The top 1080 rows of a painted 1920 x 1200 picture of pingus-data.
bool crop_painting(const std::string& from, const std::string& path) {
  if (!fs::exists(from)) return false;
  const Picture p = load(from);
  // The width must be exactly 1920: only then are the first 1920 * 1080 pixels the top 1080 rows.
  // A false return makes main skip this run, not fail.
  if (p.width != 1920 || p.height < 1080) return false;
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < std::size_t{1920} * 1080; ++i) {
    rgb.insert(rgb.end(), p.px[i].begin(), p.px[i].begin() + 3);
  }
  write_rgb_png(path, rgb, 1920, 1080);
  return true;
}

// A 1920 x 1080 picture with gradients, discs and grain: over a million colours.
void make_big(const std::string& path) {
  const int W = 1920, H = 1080;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(W) * H * 3);
  // A fixed seed gives the same grain, and so the same picture, on each run.
  std::uint32_t seed = 12345;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so grain runs from -4 to 3; the low bits of such a
      // generator repeat after short periods. One value serves all three channels.
      const int grain = static_cast<int>(seed >> 29) - 4;
      double r = 255.0 * x / W, g = 255.0 * y / H, b = 128 + 127 * std::sin(x * 0.01 + y * 0.02);
      // Where discs overlap, the one with the higher k wins, as it is painted later. Disc 3 has r
      // = 159, g = 291 % 256 = 35 and, at y = 540, b = 93 + 67 = 160.
      for (int k = 0; k < 12; ++k) {
        const double cx = 160 * k + 80, cy = 540 + 300 * std::sin(k), rr = 60 + 10 * k;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < rr * rr) {
          r = (k * 53) % 256;
          g = (k * 97) % 256;
          b = (k * 31 + y / 8) % 256;
        }
      }
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * W + x) * 3];
      // Grain can leave the byte range; without the clamp 0 - 4 would wrap to 252, a bright speck
      // in a dark area.
      p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(r) + grain, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(g) + grain, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(b) + grain, 0, 255));
    }
  }
  write_rgb_png(path, rgb, W, H);
}

// Returns 1 when a command fails or qvtool's fastest run is slower than pngquant's. The colour
// errors are printed for information and do not affect the result.
int speed(const std::string& big, const char* what, int reps) {
  // Palette and encode are timed as one chain, process start and file access included. No
  // --colours is passed, so the tool's own default applies.
  const std::string ourCmd = std::string(QVTOOL_EXE) + " palette " + q(w("big.bmp")) + " " +
                             q(big) + " && " + QVTOOL_EXE + " encode " + q(big) + " " +
                             q(w("big.qv")) + " --palette " + q(w("big.bmp"));
  const std::string pqCmd = "pngquant --force --output " + q(w("big_pq.png")) + " 256 " + q(big);
  // Outputs checked before anything is timed.
  if (!run(ourCmd) || !run(pqCmd) ||
      !run(std::string(QVTOOL_EXE) + " decode " + q(w("big.qv")) + " " + q(w("big_back.png")) +
           " --palette " + q(w("big.bmp")))) {
    std::cout << "  FAIL: a run on the 1920 x 1080 picture failed\n";
    return 1;
  }
  const Picture orig = load(big);
  const double ourErr = error_of(orig, load_indexed(w("big_back.png"), nullptr)).mean();
  const double pqErr = error_of(orig, load(w("big_pq.png"))).mean();
  double bestOurs = 1e9, bestPq = 1e9;
  // Taking turns lets a change in the machine's load touch both tools, and the minimum drops runs
  // that were disturbed.
  for (int i = 0; i < reps; ++i) {  // interleaved, fastest kept
    auto t = std::chrono::steady_clock::now();
    run(ourCmd);
    bestOurs = std::min(bestOurs, seconds_since(t));
    t = std::chrono::steady_clock::now();
    run(pqCmd);
    bestPq = std::min(bestPq, seconds_since(t));
  }
  std::printf(
      "speed, 1920 x 1080 %s, 256 colours, fastest of %d: qvtool palette + encode --palette "
      "%.3f s (error %.5f), pngquant default speed %.3f s (error %.5f, dithered); "
      "ratio %.2f\n",
      what, reps, bestOurs, ourErr, bestPq, pqErr, bestOurs / bestPq);
  return bestOurs <= bestPq ? 0 : 1;
}

}  // namespace

// Exit status 0 for passed, 1 for failed, 2 for bad arguments. A part skipped for want of a
// program or of the art does not fail the check.
int main(int argc, char** argv) {
  bool quick = false;
  std::string only;  // pictures and folders whose path holds this
  std::string art = "/usr/share/games/pingus";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last without its value matches no branch and ends in the usage text.
    if (a == "--quick") {
      quick = true;
    } else if (a == "--colours" && i + 1 < argc) {
      g_colours = std::atoi(argv[++i]);
    } else if (a == "--work" && i + 1 < argc) {
      g_work = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--art" && i + 1 < argc) {
      art = argv[++i];
    } else {
      std::cerr << "usage: vsk_palette_check [--quick] [--colours N] [--only TEXT] [--work DIR] "
                   "[--art DIR]\n";
      return 2;
    }
  }
  fs::create_directories(g_work);
  int bad = 0;
  const bool pq = have("pngquant"), im = have("convert");
  if (!pq) std::cout << "skipped: pngquant is not installed (scripts/setup installs it)\n";
  if (!im) std::cout << "skipped: ImageMagick is not installed (scripts/setup installs it)\n";
  if (!fs::is_directory(art)) {
    std::cout << "skipped: no pingus-data art in " << art
              << " (apt-get install pingus-data; scripts/setup installs it)\n";
  } else if (pq && im) {
    std::vector<std::string> pngs;
    std::map<std::string, int> perFolder;
    for (const auto& e : fs::recursive_directory_iterator(art)) {
      // An empty `only` is found in any path, so without --only each PNG is taken.
      if (e.is_regular_file() && e.path().extension() == ".png" &&
          e.path().string().find(only) != std::string::npos) {
        pngs.push_back(e.path().string());
        ++perFolder[e.path().parent_path().string()];
      }
    }
    // Sorted so that --quick keeps the same 25 pictures each time.
    std::sort(pngs.begin(), pngs.end());
    // The min matters: a plain resize to 25 would pad a shorter list with empty paths.
    if (quick) pngs.resize(std::min<std::size_t>(pngs.size(), 25));
    bad += per_picture(pngs);
    std::vector<std::string> folders;
    for (const auto& [f, n] : perFolder) {
      // n counts the pictures that matched --only, before the cut of --quick.
      if (n >= 4) folders.push_back(f);
    }
    if (quick) folders.resize(std::min<std::size_t>(folders.size(), 2));
    std::printf("shared palette, %d colours, %zu folders of 4 or more pictures:\n", g_colours,
                folders.size());
    bad += shared(folders);
  }
  if (pq) {
    // --quick still times both pictures, but once each, so its verdict is more open to noise.
    const int reps = quick ? 1 : 5;
    if (crop_painting(art + "/data/images/worldmaps/tutorial_layer0.jpg", w("painting.png"))) {
      bad += speed(w("painting.png"), "painting (pingus-data tutorial_layer0.jpg)", reps);
    } else {
      std::cout << "skipped: the pingus-data painting for the speed run is not there\n";
    }
    make_big(w("synthetic.png"));
    bad += speed(w("synthetic.png"), "synthetic (gradients, discs, grain)", reps);
  }
  std::printf("%s\n", bad ? "palette check: FAILED" : "palette check: passed");
  // The count is reduced to 0 or 1 because an exit status keeps only 8 bits: 256 failures would
  // read as success.
  return bad ? 1 : 0;
}
