// qvtool: makes and inspects the files the Veskaro plugin reads.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "encode.h"
#include "files.h"
#include "image_io.h"
#include "inspect.h"
#include "palette_file.h"
#include "palette_map.h"
#include "picture.h"
#include "quantize.h"
#include "sheet.h"
#include "writers.h"
#if !defined(_WIN32)
#include "platform/native/controls.h"
#endif

#if defined(_WIN32)
#include <io.h>
// Progress asks this about stderr; the call and its header differ between Windows and POSIX
// systems.
#define QVTOOL_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define QVTOOL_ISATTY(f) isatty(fileno(f))
#endif

namespace qvtool {
namespace {

constexpr const char* kVersion = "qvtool 1.0.0";

bool ends_with_bmp(const std::string& path) {
  // Keeps `size() - 4` from wrapping for short paths. The comparison ignores case, so "A.BMP"
  // counts too.
  if (path.size() < 4) return false;
  return lower_ascii(path.substr(path.size() - 4)) == ".bmp";
}

// Cuts at the first '=': "gfx/a.qv=out/a.qv" gives "out/a.qv". A path that itself holds '='
// therefore needs a name in front of it.
std::string archive_path(const std::string& arg) {
  const std::size_t eq = arg.find('=');
  return eq == std::string::npos ? arg : arg.substr(eq + 1);
}

std::string base_name(const std::string& path) {
  // Both separators count on all systems, so "art\\Hero.qv" gives "Hero.qv" on Linux as well.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "name=path" names the entry (the name may hold '/'); a plain path gives its file name,
// lower-cased. Names are given in UTF-8; DPMX stores them in Shift-JIS.
ArchiveEntry archive_entry(const std::string& arg, bool dpm2) {
  const std::size_t eq = arg.find('=');
  ArchiveEntry e;
  if (eq != std::string::npos) {
    // A name given by hand is kept as typed, capitals included; only names taken from the path are
    // lower-cased.
    e.name = arg.substr(0, eq);
  } else {
    e.name = lower_ascii(base_name(arg));
  }
  if (dpm2) {
    check_dpm2_name(e.name);
  } else {
    // Converted before the check, so that check_entry_name sees the bytes that will be stored.
    e.name = dpmx_name(e.name);
    check_entry_name(e.name);
  }
  // The file is read last, so a bad name is reported without reading it.
  e.data = read_file(archive_path(arg));
  return e;
}

// Holds the options of all commands but sheet. Several commands share a field, such as `key` for
// encode, palette and decode, which works because one run takes exactly one command.
struct Args {
  std::string in, out, palette, before, outDir, base, keep, dither = "none";
  std::vector<std::string> files;
  std::string order = "auto", runs = "fill";
  // run_encode recognises the use of --alpha and --dither by a value other than 128 and "none", so
  // a change of these defaults must be made there too.
  int key = 0, colours = 256, alpha = 128;
  // Empty when the option is absent: decode then takes entry 0, but refuses an explicit --entry
  // for a file that is not a container.
  std::optional<std::int64_t> entry;
  // Optional because 0 is a valid position and differs from no position given, which leads to a
  // search or to the end of the --before file.
  std::optional<std::uint32_t> start;
  bool mask = false;
};

// "12/40 pictures" on stderr, only on a terminal and only once the work has taken a moment.
class Progress {
 public:
  Progress(const char* what, std::size_t total)
      : what_(what), total_(total), shown_(QVTOOL_ISATTY(stderr) != 0) {}
  // Blanks the line so that later output starts on an empty one. It also runs when an Error leaves
  // the scope, before the message is printed.
  ~Progress() {
    if (drawn_) std::cerr << "\r" << std::string(width_, ' ') << "\r" << std::flush;
  }
  void step(std::size_t done) {
    if (!shown_) return;
    using namespace std::chrono;
    // The half second counts from construction. Once a line has been drawn, each later step
    // updates it without a delay.
    if (!drawn_ && steady_clock::now() - start_ < milliseconds(500)) return;
    const std::string line =
        "qvtool: " + std::to_string(done) + "/" + std::to_string(total_) + " " + what_;
    // Remembers the longest line, so the destructor writes enough spaces to cover it.
    width_ = std::max(width_, line.size());
    std::cerr << "\r" << line << std::flush;
    drawn_ = true;
  }

 private:
  const char* what_;
  std::size_t total_;
  bool shown_, drawn_ = false;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// An empty `order` or `runs` leaves the choice to encode_best, and an empty `palette` means that
// the picture's own indexes are kept.
struct EncodeSetup {
  std::optional<Order> order;
  std::optional<Runs> runs;
  std::optional<std::vector<Rgb>> palette;
  MapOptions map;
};

EncodeSetup encode_setup(const Args& a) {
  EncodeSetup s;
  // "auto" matches none of these tests, so the optional stays empty.
  if (a.order == "rows") s.order = Order::kRows;
  if (a.order == "columns") s.order = Order::kColumns;
  if (a.runs == "fill") s.runs = Runs::kFill;
  if (a.runs == "skip") s.runs = Runs::kSkip;
  // The command line limits the key to 0 to 255, so the cast loses nothing.
  s.map.key = static_cast<std::uint8_t>(a.key);
  s.map.alpha = a.alpha;
  s.map.dither = a.dither == "fs" ? Dither::kFloydSteinberg : Dither::kNone;
  // Read once here, so a batch of pictures shares one palette and a bad palette fails before the
  // first picture.
  if (!a.palette.empty()) s.palette = read_palette_file(read_file(a.palette), a.palette);
  return s;
}

// One picture to one QV file: mapped by colour with a palette, else its own indexes.
void encode_one(const EncodeSetup& s, const std::string& in, const std::string& out,
                const std::vector<std::string>& inputs) {
  const Bytes file = read_file(in);
  IndexImage pixels;
  std::size_t transparent = 0;
  if (s.palette) {
    const Picture pic = read_picture(file, in);
    pixels = map_picture(pic, *s.palette, s.map);
    // Counted only for the message below, with the alpha limit that was given to the mapping.
    for (const Rgba& c : pic.px) transparent += c[3] < s.map.alpha ? 1 : 0;
  } else {
    // Without a palette the file must already hold indexes; read_palette_image throws for other
    // pictures.
    pixels = read_palette_image(file, in).pixels;
  }
  Encoded e;
  try {
    e = encode_best(pixels, s.order, s.runs, s.map.key);
  } catch (const Error& err) {
    // encode_best gets only pixels and options, so the path is added here to tell the user which
    // picture failed.
    throw Error(in + ": " + err.what());
  }
  write_file_atomic(out, e.block, inputs);
  std::cout << out << ": " << magic_of(e.variant) << " (" << describe(e.variant) << "), "
            << pixels.width << " x " << pixels.height << " pixels, " << e.block.size() << " bytes, "
            << e.records << (e.records == 1 ? " run record" : " run records");
  if (s.palette && transparent > 0) {
    // The key is a byte and would be printed as a character without the conversion to int.
    std::cout << ", " << transparent << " transparent pixels as index " << int{s.map.key};
  }
  std::cout << "\n";
}

// Removes the folder and the last extension only: "art/hero.big.png" gives "hero.big".
std::string stem_of(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// False means that some pictures of a batch failed and were already reported; with a single IN and
// OUT a failure is thrown instead.
bool run_encode(const Args& a) {
  // Refused, because without a palette no mapping takes place and the options would have no
  // effect.
  if (a.palette.empty() && (a.dither != "none" || a.alpha != 128)) {
    throw Error("--dither and --alpha map a picture by colour; give the palette with --palette");
  }
  if (a.outDir.empty()) {
    if (a.files.size() != 2) {
      throw Error("encode takes IN and OUT, or -o FOLDER and the pictures to encode");
    }
    std::vector<std::string> inputs{a.files[0]};
    if (!a.palette.empty()) inputs.push_back(a.palette);
    encode_one(encode_setup(a), a.files[0], a.files[1], inputs);
    return true;
  }
  // Many pictures: every output name is known and distinct before anything is written.
  std::map<std::string, std::string> taken;
  // Runs parallel to a.files: outs[i] belongs to a.files[i].
  std::vector<std::string> outs;
  for (const std::string& f : a.files) {
    const std::string out = (std::filesystem::path(a.outDir) / (stem_of(f) + ".qv")).string();
    // Compared in lower case, since names that differ only in case are one file on some systems.
    // "a/hero.png" and "b/Hero.bmp" therefore clash, and the message names both.
    const auto [it, fresh] = taken.emplace(lower_ascii(out), f);
    if (!fresh) throw Error(it->second + " and " + f + " would both be written to " + out);
    outs.push_back(out);
  }
  // Comes before the folder is made, so an unreadable palette leaves no empty folder behind.
  const EncodeSetup s = encode_setup(a);
  std::error_code ec;
  std::filesystem::create_directories(a.outDir, ec);
  if (ec) throw Error("cannot make the folder " + a.outDir + ": " + ec.message());
  bool ok = true;
  Progress progress("pictures encoded", a.files.size());
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    // The catch is inside the loop, so one bad picture is reported and the rest are still encoded.
    try {
      std::vector<std::string> inputs{a.files[i]};
      if (!a.palette.empty()) inputs.push_back(a.palette);
      encode_one(s, a.files[i], outs[i], inputs);
    } catch (const Error& e) {
      // Flushed so that results already printed appear before the error when both streams go to
      // the same place.
      std::cout.flush();
      std::cerr << "qvtool: " << e.what() << "\n";
      ok = false;
    }
    progress.step(i + 1);
  }
  return ok;
}

// Goes by the extension alone, in any case. It filters folder contents; files named on the command
// line are not tested with it.
bool is_picture_name(const std::string& path) {
  const std::string e = lower_ascii(std::filesystem::path(path).extension().string());
  return e == ".png" || e == ".bmp" || e == ".tga" || e == ".jpg" || e == ".jpeg" || e == ".gif";
}

// Folders stand for the pictures inside them (and in their folders), in name order.
std::vector<std::string> expand_folders(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& f : args) {
    std::error_code ec;
    // A missing path is no folder either and is passed on, so the error comes when the file is
    // read.
    if (!std::filesystem::is_directory(f, ec)) {
      out.push_back(f);
      continue;
    }
    std::vector<std::string> found;
    // The forms taking `ec` do not throw: a failed step ends the loop, and the check after it
    // turns the failure into an Error.
    for (auto it = std::filesystem::recursive_directory_iterator(f, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && is_picture_name(it->path().string())) {
        found.push_back(it->path().string());
      }
    }
    if (ec) throw Error("cannot read the folder " + f + ": " + ec.message());
    if (found.empty()) throw Error(f + ": no pictures in this folder (PNG, BMP, TGA, JPEG, GIF)");
    // Directory iteration has no fixed order, so sorting gives the same list on each run. A
    // picture named twice, say by file and by folder, stays in the list twice and its colours are
    // counted twice.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

// "0-15", "7" or "0-15,254-255": the entries to keep.
std::vector<bool> parse_keep(const std::string& text) {
  std::vector<bool> keep(256, false);
  // Built once, so each kind of mistake in the text gives the same message.
  const Error bad("--keep " + text + ": give entries such as 0-15 or 0-15,255 (0 to 255)");
  std::size_t i = 0;
  // Reads one number at `i` and leaves `i` on the first character after it; a missing digit is an
  // error.
  auto number = [&](int& v) {
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) throw bad;
    v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = v * 10 + (text[i++] - '0');
      // Tested after each digit, so `v` never goes above 2559 and a long row of digits cannot
      // overflow.
      if (v > 255) throw bad;
    }
  };
  for (;;) {
    int from = 0, to = 0;
    number(from);
    // A single number is a range of one entry. "0-2,7" marks 0, 1, 2 and 7.
    to = from;
    if (i < text.size() && text[i] == '-') {
      ++i;
      number(to);
    }
    if (to < from) throw bad;
    for (int k = from; k <= to; ++k) keep[static_cast<std::size_t>(k)] = true;
    if (i == text.size()) break;
    // Steps over the comma and demands another number, so "0-15," fails on the next turn.
    if (text[i++] != ',') throw bad;
  }
  return keep;
}

void run_palette(const Args& a) {
  PaletteRequest req;
  req.colours = a.colours;
  req.key = a.key;
  std::vector<std::string> inputs;
  // True when exactly one of the two options was given; neither works without the other.
  if (a.keep.empty() != a.base.empty()) {
    throw Error(a.base.empty() ? "--keep needs the palette it keeps entries of: give --base FILE"
                               : "--base needs --keep RANGE: the entries to keep from it");
  }
  if (!a.base.empty()) {
    req.base = read_palette_file(read_file(a.base), a.base);
    req.keep = parse_keep(a.keep);
    for (std::size_t i = 0; i < req.keep.size(); ++i) {
      // A base of 16 entries has indexes 0 to 15, so keeping 0-16 fails at 16.
      if (req.keep[i] && i >= req.base.size()) {
        throw Error("--keep " + a.keep + " goes past the " + std::to_string(req.base.size()) +
                    " entries of " + a.base);
      }
    }
    // The key is limited to 0 to 255 on the command line, which matches the 256 flags from
    // parse_keep.
    if (req.keep[static_cast<std::size_t>(a.key)]) {
      throw Error("--key " + std::to_string(a.key) + " is inside the kept entries " + a.keep +
                  "; transparent pixels need an entry of their own");
    }
    inputs.push_back(a.base);
  }
  // Checked before the pictures are read, so a wrong extension does not cost the whole run.
  if (!is_palette_name(a.out)) {
    throw Error(a.out + ": a palette is written as .bmp, .as, .pal or .gpl; choose one of these");
  }
  const std::vector<std::string> files = expand_folders(a.files);
  inputs.insert(inputs.end(), files.begin(), files.end());
  ColourCounts counts;
  {
    // Lives in its own block so that the progress line is wiped before the result is printed.
    Progress progress("pictures read", files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Pixels with alpha below the limit are counted as transparent rather than as colours.
      counts.add(read_picture(read_file(files[i]), files[i]), a.alpha);
      progress.step(i + 1);
    }
  }
  const PaletteResult r = make_palette(counts, req);
  // The extension of the output name selects the palette format.
  write_file_atomic(a.out, write_palette_file(a.out, r.palette), inputs);
  std::cout << a.out << ": " << r.palette.size() << " palette entries for "
            << counts.colours().size() << " colours of " << files.size()
            << (files.size() == 1 ? " picture" : " pictures") << "; " << r.chosen
            << (r.exact ? " entries hold them exactly" : " entries chosen") << ", key " << a.key
            << "\n";
}

void run_decode(const Args& a) {
  const Bytes file = read_file(a.in);
  Bytes block;
  std::string label = a.in;
  if (is_qvx(file)) {
    const std::int64_t index = a.entry.value_or(0);
    block = qvx_entry(file, index, a.in);
    label = a.in + " entry " + std::to_string(index);
  } else {
    // An error rather than silence, since the option would have no effect on a plain QV image.
    if (a.entry) throw Error(a.in + ": --entry is for QVX containers; this file is not one");
    block = file;
  }
  // Pixels that skip runs leave out get the index `key` in the result.
  const IndexImage img = decode_qv(block, static_cast<std::uint8_t>(a.key), label);
  // Stays empty without --palette, and the image is then written with greys.
  std::vector<Rgb> palette;
  std::vector<std::string> inputs{a.in};
  if (!a.palette.empty()) {
    palette = read_palette_file(read_file(a.palette), a.palette);
    inputs.push_back(a.palette);
  }
  const Bytes out = ends_with_bmp(a.out) ? write_bmp(img, palette) : write_png(img, palette);
  write_file_atomic(a.out, out, inputs);
  std::cout << a.out << ": " << img.width << " x " << img.height << " pixels from " << label
            << "\n";
}

void run_qvx(const Args& a) {
  std::vector<Bytes> entries;
  for (const std::string& f : a.files) {
    entries.push_back(read_file(f));
    // Checked file by file, so the error names the bad one, and before the container is written.
    // The order of the arguments gives the entry numbers.
    check_qv_block(entries.back(), f);
  }
  const Bytes out = make_qvx(entries);
  write_file_atomic(a.out, out, a.files);
  std::cout << a.out << ": QVX container of " << entries.size()
            << (entries.size() == 1 ? " image, " : " images, ") << out.size() << " bytes\n";
}

void run_archive(const Args& a, bool dpm2) {
  std::vector<ArchiveEntry> entries;
  std::vector<std::string> inputs;
  for (const std::string& f : a.files) {
    entries.push_back(archive_entry(f, dpm2));
    // The path without its "name=" part, so that `inputs` lists real files.
    inputs.push_back(archive_path(f));
  }
  Bytes front;
  if (!a.before.empty()) {
    front = read_file(a.before);
    inputs.push_back(a.before);
  }
  // Without --start the archive follows the --before bytes directly: a 5000-byte file puts it at
  // byte 5000, and with neither option it starts at 0.
  const std::uint64_t start = a.start ? *a.start : front.size();
  // Has to come before the casts to 32 bits below, which would cut a larger position.
  if (start > kMaxFileBytes) throw Error("the start position is past 2147483647");
  const Bytes out = dpm2 ? make_dpm2(entries, front, static_cast<std::uint32_t>(start))
                         : make_dpmx(entries, front, static_cast<std::uint32_t>(start));
  write_file_atomic(a.out, out, inputs);
  // The quoted "path,start" is the form in which the plugin is told where the archive lies.
  std::cout << a.out << (dpm2 ? ": DPM2" : ": DPMX") << " archive at byte " << start << " with "
            << entries.size() << (entries.size() == 1 ? " entry" : " entries")
            << "; archive text \"" << a.out << "," << start << "\"\n";
}

void run_mask(const Args& a, bool mask) {
  const Bytes in = read_file(a.in);
  const Bytes out = mask ? mask_wave(in, a.in) : unmask_wave(in, a.in);
  write_file_atomic(a.out, out, {a.in});
  std::cout << a.out << ": " << (mask ? "masked wave, " : "RIFF WAVE, ") << out.size()
            << " bytes\n";
}

void run_bank(const Args& a) {
  std::vector<Bytes> sounds;
  for (const std::string& f : a.files) {
    Bytes s = read_file(f);
    check_sound(s, f);
    // Waves that are already masked are stored as they came, so none is masked twice. Without the
    // flag, plain and masked sounds may stand side by side.
    if (a.mask && !is_masked(s)) s = mask_wave(s, f);
    sounds.push_back(std::move(s));
  }
  const Bytes out = make_bank(sounds);
  write_file_atomic(a.out, out, a.files);
  std::cout << a.out << ": sound bank of " << sounds.size()
            << (sounds.size() == 1 ? " sound, " : " sounds, ") << out.size() << " bytes\n";
}

// Every file is reported; a bad one is named on stderr and makes the run fail.
bool run_info(const Args& a, bool list) {
  bool ok = true;
  for (const std::string& f : a.files) {
    try {
      const Bytes b = read_file(f);
      // The report is complete before it is printed, so a file that throws leaves no half report
      // on stdout.
      std::cout << (list ? list_text(f, b, a.start) : info_text(f, b, a.start));
    } catch (const Error& e) {
      std::cout.flush();
      std::cerr << "qvtool: " << e.what() << "\n";
      ok = false;
    }
  }
  return ok;
}

int run(int argc, char** argv) {
#if !defined(_WIN32)
  // No ANSI code page here: read archives as a script on a Japanese system names them.
  vsk::platform::native::set_ansi_code_page(kDpmxCodePage);
#endif
  CLI::App app{
      "Makes and inspects the files the Veskaro plugin reads: QV images, QVX "
      "containers, DPMX and DPM2 archives, masked waves and sound banks; makes palettes "
      "for true-colour art and maps the art onto them.",
      "qvtool"};
  app.set_version_flag("--version", kVersion);
  // Exactly one command is required, which is why the tests at the end of this function need no
  // else.
  app.require_subcommand(1);
  // The options below store their values straight into this object, so it must live until parsing
  // and the chosen command are done.
  Args a;

  CLI::App* encode = app.add_subcommand(
      "encode", "a picture to a QV image: a palette image as it is, any picture with --palette");
  encode
      ->add_option("FILES", a.files,
                   "IN OUT (a picture and the QV image to write), or with -o the pictures")
      ->required();
  encode->add_option("-o,--out-dir", a.outDir,
                     "folder for the QV images, one per picture, named after it");
  encode->add_option("--palette", a.palette,
                     "map the pictures by colour onto this palette (.bmp, .as, .pal, .gpl or a "
                     "palette image)");
  encode->add_option("--dither", a.dither, "with --palette: none, or fs (Floyd-Steinberg)")
      ->check(CLI::IsMember({"none", "fs"}))
      ->capture_default_str();
  encode->add_option("--alpha", a.alpha, "with --palette: pixels with less alpha get the key")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  encode->add_option("--order", a.order, "pixel order; auto takes the smaller")
      ->check(CLI::IsMember({"rows", "columns", "auto"}))
      ->capture_default_str();
  encode
      ->add_option("--runs", a.runs,
                   "run kind: fill (opaque), skip (the key colour becomes transparent) or "
                   "auto (the smaller of the two)")
      ->check(CLI::IsMember({"fill", "skip", "auto"}))
      ->capture_default_str();
  encode
      ->add_option("--key", a.key,
                   "palette index that skip runs leave transparent (and, with --palette, the "
                   "index of transparent pixels)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();

  CLI::App* palette = app.add_subcommand(
      "palette", "one palette for a set of pictures, as .bmp, .as, .pal or .gpl");
  palette->add_option("OUT", a.out, "palette to write: .bmp, .as, .pal or .gpl")->required();
  palette->add_option("IMAGES", a.files, "pictures, or folders of pictures")->required();
  palette->add_option("--colours", a.colours, "entries in use, the key and kept ones included")
      ->check(CLI::Range(2, 256))
      ->capture_default_str();
  palette->add_option("--key", a.key, "entry for transparent pixels, never given to a colour")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  palette->add_option("--base", a.base, "palette whose --keep entries stay as they are");
  palette->add_option("--keep", a.keep, "entries of --base to keep, such as 0-15");
  palette->add_option("--alpha", a.alpha, "pixels with less alpha are transparent")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();

  CLI::App* decode = app.add_subcommand("decode", "a QV image (or a QVX entry) to PNG or BMP");
  decode->add_option("IN", a.in, "QV image or QVX container")->required();
  decode->add_option("OUT", a.out, "image to write: BMP when it ends in .bmp, else PNG")
      ->required();
  decode->add_option("--palette", a.palette,
                     "palette to use: .bmp, .as, .pal, .gpl or a palette image (default: greys)");
  decode->add_option("--entry", a.entry, "entry of a QVX container, from 0 (default 0)")
      ->check(CLI::NonNegativeNumber);
  decode->add_option("--key", a.key, "index shown where skip runs leave pixels untouched")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();

  CLI::App* qvx = app.add_subcommand("qvx", "QV images into a QVX container");
  qvx->add_option("OUT", a.out, "container to write")->required();
  qvx->add_option("FILES", a.files, "QV images, entry 0 first")->required();

  SheetArgs sheetArgs;
  CLI::App* sheet = add_sheet_command(app, sheetArgs);

  // Both archive commands have the same options and differ only in their texts. The lambda binds
  // them to the same Args.
  auto archive_command = [&](const char* name, const char* what, const char* names) {
    CLI::App* c = app.add_subcommand(name, what);
    c->add_option("OUT", a.out, "archive file to write")->required();
    c->add_option("FILES", a.files, names)->required();
    c->add_option("--start", a.start, "byte position of the archive inside OUT")
        ->check(CLI::Range(std::uint32_t{0}, std::uint32_t{0x7FFFFFFF}));
    c->add_option("--before", a.before,
                  "file whose bytes come before the archive (padded with zeros to --start)");
    return c;
  };
  CLI::App* dpmx = archive_command(
      "dpmx", "files into a DPMX archive",
      "files to store; the entry name is the file name in lower case, or give name=path");
  CLI::App* dpm2 = archive_command(
      "dpm2", "files into a DPM2 archive (the packed-data format of HSP 3.7)",
      "files to store; the entry name is the file name in lower case, or give name=path "
      "(folder/name puts the entry in a folder)");

  CLI::App* mask = app.add_subcommand("mask", "a RIFF WAVE file to a masked wave");
  mask->add_option("IN", a.in, "RIFF WAVE file")->required();
  mask->add_option("OUT", a.out, "masked wave to write")->required();
  CLI::App* unmask = app.add_subcommand("unmask", "a masked wave back to a RIFF WAVE file");
  unmask->add_option("IN", a.in, "masked wave")->required();
  unmask->add_option("OUT", a.out, "RIFF WAVE file to write")->required();

  CLI::App* bank = app.add_subcommand("bank", "sounds into a sound bank");
  bank->add_option("OUT", a.out, "bank to write")->required();
  bank->add_option("FILES", a.files, "RIFF WAVE files or masked waves, sound 0 first")->required();
  bank->add_flag("--mask", a.mask, "store plain waves masked");

  CLI::App* info = app.add_subcommand("info", "describe files and what the plugin does with them");
  info->add_option("FILES", a.files, "files to describe")->required();
  info->add_option("--start", a.start, "byte position of a DPMX or DPM2 archive inside the file")
      ->check(CLI::Range(std::uint32_t{0}, std::uint32_t{0x7FFFFFFF}));
  CLI::App* list = app.add_subcommand("list", "list the entries of a container, archive or bank");
  // Uses the same list of files as info, but expected(1) limits it to one.
  list->add_option("FILE", a.files, "container, archive or bank")->required()->expected(1);
  list->add_option("--start", a.start, "byte position of a DPMX or DPM2 archive inside the file")
      ->check(CLI::Range(std::uint32_t{0}, std::uint32_t{0x7FFFFFFF}));

  // Done before the real parsing, so a mistyped command is answered with the list of commands. A
  // first argument with a dash, such as --help, is left to the parser.
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    std::string names;
    // The filter that accepts all of them is needed here: without a filter, get_subcommands
    // returns only the commands found while parsing, as used for the hint below.
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
      known = known || sub->get_name() == argv[1];
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (!known) {
      std::cerr << "qvtool: unknown command \"" << argv[1] << "\"; the commands are " << names
                << "\n";
      // Exit code 2 stands for a wrong command line and 1 for a command that failed.
      return 2;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions with exit code 0, and app.exit prints their
    // text.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::string where = "qvtool";
    // Adds the command that was recognised, so the hint reads, for example, "qvtool encode
    // --help".
    for (const CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
    std::cerr << "qvtool: " << e.what() << " (see " << where << " --help)\n";
    return 2;
  }

  try {
    // An App converts to true when its command was given. encode, info and list can fail for some
    // files and still finish, so they return a result; the others report failure by throwing.
    if (*encode) return run_encode(a) ? 0 : 1;
    if (*palette) run_palette(a);
    if (*decode) run_decode(a);
    if (*qvx) run_qvx(a);
    if (*sheet) run_sheet(sheetArgs);
    if (*dpmx) run_archive(a, false);
    if (*dpm2) run_archive(a, true);
    if (*mask) run_mask(a, true);
    if (*unmask) run_mask(a, false);
    if (*bank) run_bank(a);
    if (*info) return run_info(a, false) ? 0 : 1;
    if (*list) return run_info(a, true) ? 0 : 1;
  } catch (const Error& e) {
    std::cerr << "qvtool: " << e.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "qvtool: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    // Catches what the standard library throws, such as filesystem errors, so the run ends with a
    // message and exit code 1.
    std::cerr << "qvtool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace qvtool

int main(int argc, char** argv) { return qvtool::run(argc, argv); }
