// qvtool: makes and inspects the files the Veskaro plugin reads.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "encode.h"
#include "files.h"
#include "image_io.h"
#include "inspect.h"
#include "sheet.h"
#include "writers.h"
#if !defined(_WIN32)
#include "platform/native/controls.h"
#endif

namespace qvtool {
namespace {

constexpr const char* kVersion = "qvtool 1.0.0";

bool ends_with_bmp(const std::string& path) {
  if (path.size() < 4) return false;
  return lower_ascii(path.substr(path.size() - 4)) == ".bmp";
}

std::string archive_path(const std::string& arg) {
  const std::size_t eq = arg.find('=');
  return eq == std::string::npos ? arg : arg.substr(eq + 1);
}

std::string base_name(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "name=path" names the entry (the name may hold '/'); a plain path gives its file name,
// lower-cased. Names are given in UTF-8; DPMX stores them in Shift-JIS.
ArchiveEntry archive_entry(const std::string& arg, bool dpm2) {
  const std::size_t eq = arg.find('=');
  ArchiveEntry e;
  if (eq != std::string::npos) {
    e.name = arg.substr(0, eq);
  } else {
    e.name = lower_ascii(base_name(arg));
  }
  if (dpm2) {
    check_dpm2_name(e.name);
  } else {
    e.name = dpmx_name(e.name);
    check_entry_name(e.name);
  }
  e.data = read_file(archive_path(arg));
  return e;
}

struct Args {
  std::string in, out, palette, before;
  std::vector<std::string> files;
  std::string order = "auto", runs = "fill";
  int key = 0;
  std::optional<std::int64_t> entry;
  std::optional<std::uint32_t> start;
  bool mask = false;
};

void run_encode(const Args& a) {
  const PaletteImage img = read_palette_image(read_file(a.in), a.in);
  std::optional<Order> order;
  if (a.order == "rows") order = Order::kRows;
  if (a.order == "columns") order = Order::kColumns;
  std::optional<Runs> runs;
  if (a.runs == "fill") runs = Runs::kFill;
  if (a.runs == "skip") runs = Runs::kSkip;
  const Encoded e = encode_best(img.pixels, order, runs, static_cast<std::uint8_t>(a.key));
  write_file_atomic(a.out, e.block, {a.in});
  std::cout << a.out << ": " << magic_of(e.variant) << " (" << describe(e.variant) << "), "
            << img.pixels.width << " x " << img.pixels.height << " pixels, " << e.block.size()
            << " bytes, " << e.records << (e.records == 1 ? " run record\n" : " run records\n");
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
    if (a.entry) throw Error(a.in + ": --entry is for QVX containers; this file is not one");
    block = file;
  }
  const IndexImage img = decode_qv(block, static_cast<std::uint8_t>(a.key), label);
  std::vector<Rgb> palette;
  std::vector<std::string> inputs{a.in};
  if (!a.palette.empty()) {
    palette = read_palette_image(read_file(a.palette), a.palette).palette;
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
    inputs.push_back(archive_path(f));
  }
  Bytes front;
  if (!a.before.empty()) {
    front = read_file(a.before);
    inputs.push_back(a.before);
  }
  const std::uint64_t start = a.start ? *a.start : front.size();
  if (start > kMaxFileBytes) throw Error("the start position is past 2147483647");
  const Bytes out = dpm2 ? make_dpm2(entries, front, static_cast<std::uint32_t>(start))
                         : make_dpmx(entries, front, static_cast<std::uint32_t>(start));
  write_file_atomic(a.out, out, inputs);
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
      "containers, DPMX and DPM2 archives, masked waves and sound banks.",
      "qvtool"};
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  Args a;

  CLI::App* encode = app.add_subcommand("encode", "a palette image (PNG or BMP) to a QV image");
  encode->add_option("IN", a.in, "8-bit palette image, PNG or BMP")->required();
  encode->add_option("OUT", a.out, "QV image to write")->required();
  encode->add_option("--order", a.order, "pixel order; auto takes the smaller")
      ->check(CLI::IsMember({"rows", "columns", "auto"}))
      ->capture_default_str();
  encode
      ->add_option("--runs", a.runs,
                   "run kind: fill (opaque), skip (the key colour becomes transparent) or "
                   "auto (the smaller of the two)")
      ->check(CLI::IsMember({"fill", "skip", "auto"}))
      ->capture_default_str();
  encode->add_option("--key", a.key, "palette index that skip runs leave transparent")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();

  CLI::App* decode = app.add_subcommand("decode", "a QV image (or a QVX entry) to PNG or BMP");
  decode->add_option("IN", a.in, "QV image or QVX container")->required();
  decode->add_option("OUT", a.out, "image to write: BMP when it ends in .bmp, else PNG")
      ->required();
  decode->add_option("--palette", a.palette, "PNG or BMP whose palette to use (default: greys)");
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
  list->add_option("FILE", a.files, "container, archive or bank")->required()->expected(1);
  list->add_option("--start", a.start, "byte position of a DPMX or DPM2 archive inside the file")
      ->check(CLI::Range(std::uint32_t{0}, std::uint32_t{0x7FFFFFFF}));

  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
      known = known || sub->get_name() == argv[1];
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (!known) {
      std::cerr << "qvtool: unknown command \"" << argv[1] << "\"; the commands are " << names
                << "\n";
      return 2;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::string where = "qvtool";
    for (const CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
    std::cerr << "qvtool: " << e.what() << " (see " << where << " --help)\n";
    return 2;
  }

  try {
    if (*encode) run_encode(a);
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
    std::cerr << "qvtool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace qvtool

int main(int argc, char** argv) { return qvtool::run(argc, argv); }
