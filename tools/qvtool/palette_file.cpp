/*
 * Reads a palette from bytes in one of several formats, and writes one in the form that a path's
 * extension names. Reading goes by content: read_palette_file compares leading bytes, hands text
 * to a parser that splits it with lines_of and numbers, and passes images to read_palette_image.
 * The text parsers store colours through add_entry, which enforces the 256-entry limit. Writing
 * goes by name: extension picks the form, and the text forms share one output stream. Malformed
 * text ends in an Error that starts with the file's name.
 */
#include "palette_file.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "image_io.h"
#include "writers.h"

namespace qvtool {
namespace {

std::string extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t cut = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
  // separator at 3, so the result is empty.
  if (dot == std::string::npos || (cut != std::string::npos && dot < cut)) return "";
  return lower_ascii(path.substr(dot));
}

std::string stem(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string s = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::size_t dot = s.find_last_of('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

bool starts_with(const Bytes& f, const char* text) {
  const std::size_t n = std::strlen(text);
  return f.size() >= n && std::memcmp(f.data(), text, n) == 0;
}

// Blank lines are kept, so element i is line i + 1 of the file and the parsers can report line
// numbers. Dropping '\r' makes CRLF and LF files read alike.
std::vector<std::string> lines_of(const Bytes& f) {
  std::vector<std::string> out;
  std::string line;
  for (std::uint8_t c : f) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  // Keeps a last line that has no newline after it.
  if (!line.empty()) out.push_back(line);
  return out;
}

// Whole numbers 0-`max` separated by spaces, tabs or commas; false when a field is anything
// else.
bool numbers(const std::string& text, std::size_t count, std::vector<int>& out, std::string* rest,
             int max = 255) {
  out.clear();
  std::size_t i = 0;
  while (out.size() < count) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    int v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = v * 10 + (text[i++] - '0');
      // Checking after each digit also stops a long run of digits from overflowing v, which never
      // gets past max * 10 + 9.
      if (v > max) return false;
    }
    out.push_back(v);
  }
  // Hands back what follows the last number, so each caller decides whether trailing text is
  // allowed.
  if (rest != nullptr) *rest = text.substr(i);
  return true;
}

void add_entry(std::vector<Rgb>& pal, const std::vector<int>& v, std::size_t at,
               const std::string& where) {
  // Checked before the resize, so a large index from a file can't grow the vector.
  if (at >= kMaxPaletteEntries) throw Error(where + ": more than 256 palette entries");
  // Entries may arrive out of order: index 5 on an empty palette makes six entries, and 0 to 4
  // keep their default value until a later line sets them.
  if (pal.size() <= at) pal.resize(at + 1);
  pal[at] = {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
             static_cast<std::uint8_t>(v[2])};
}

std::vector<Rgb> read_jasc(const Bytes& f, const std::string& name) {
  const std::vector<std::string> l = lines_of(f);
  std::vector<int> v;
  // The limit of 99999 lets a count such as 300 parse, so it gets the clearer "more than 256"
  // error below instead of "malformed".
  if (l.size() < 3 || l[1] != "0100" || !numbers(l[2], 1, v, nullptr, 99999)) {
    throw Error(name + ": malformed JASC-PAL palette (no version or entry count)");
  }
  const auto count = static_cast<std::size_t>(v[0]);
  if (count > kMaxPaletteEntries) throw Error(name + ": more than 256 palette entries");
  std::vector<Rgb> pal;
  for (std::size_t i = 0; i < count; ++i) {
    std::string rest;
    if (3 + i >= l.size() || !numbers(l[3 + i], 3, v, &rest) ||
        rest.find_first_not_of(" \t") != std::string::npos) {
      throw Error(name + ": malformed JASC-PAL palette at line " + std::to_string(4 + i) +
                  " (want red green blue, 0-255)");
    }
    add_entry(pal, v, i, name);
  }
  return pal;
}

std::vector<Rgb> read_gimp(const Bytes& f, const std::string& name) {
  const std::vector<std::string> l = lines_of(f);
  std::vector<Rgb> pal;
  std::vector<int> v;
  for (std::size_t i = 1; i < l.size(); ++i) {
    const std::string& t = l[i];
    const std::size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos || t[first] == '#') continue;
    if (t.rfind("Name:", 0) == 0 || t.rfind("Columns:", 0) == 0) continue;
    std::string rest;
    // A colour name may follow the numbers, but only after a space or tab: "10 20 30 Sky" passes
    // and "10 20 30x" fails.
    if (!numbers(t, 3, v, &rest) || (!rest.empty() && rest[0] != ' ' && rest[0] != '\t')) {
      throw Error(name + ": malformed GIMP palette at line " + std::to_string(i + 1) +
                  " (want red green blue, 0-255)");
    }
    add_entry(pal, v, pal.size(), name);
  }
  return pal;
}

// The include's `palette N, R, G, B[, update]` lines; every other line is ignored.
std::vector<Rgb> read_include(const Bytes& f, const std::string& name) {
  const std::vector<std::string> l = lines_of(f);
  std::vector<Rgb> pal;
  std::vector<int> v;
  for (std::size_t i = 0; i < l.size(); ++i) {
    // On a blank line find_first_not_of gives npos; min turns that into the line's length, so
    // substr returns an empty string instead of throwing.
    const std::string t = l[i].substr(std::min(l[i].size(), l[i].find_first_not_of(" \t")));
    if (t.rfind("palette ", 0) != 0 && t.rfind("palette\t", 0) != 0) continue;
    // One limit serves all four fields, so it is wide enough for add_entry to report an index over
    // 255 itself, and the colours are checked separately. The null rest lets the optional update
    // argument pass unread.
    if (!numbers(t.substr(8), 4, v, nullptr, 99999) || v[1] > 255 || v[2] > 255 || v[3] > 255) {
      throw Error(name + ": malformed palette line " + std::to_string(i + 1) +
                  " (want palette index, red, green, blue)");
    }
    add_entry(pal, {v[1], v[2], v[3]}, static_cast<std::size_t>(v[0]), name);
  }
  return pal;
}

std::string hsp_name(const std::string& path) {
  std::string s;
  for (char c : stem(path)) {
    const auto u = static_cast<unsigned char>(c);
    // The test against 0x80 keeps the name ASCII whatever the locale; each byte of a multi-byte
    // character becomes its own underscore.
    s.push_back(std::isalnum(u) && u < 0x80 ? static_cast<char>(std::tolower(u)) : '_');
  }
  // An identifier can't start with a digit, so "01 Sky.pal" becomes "pal_01_sky".
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) s = "pal_" + s;
  return s;
}

}  // namespace

bool is_palette_name(const std::string& path) {
  const std::string e = extension(path);
  return e == ".bmp" || e == ".as" || e == ".pal" || e == ".gpl";
}

std::vector<Rgb> read_palette_file(const Bytes& f, const std::string& name) {
  std::vector<Rgb> pal;
  if (starts_with(f, "JASC-PAL")) {
    pal = read_jasc(f, name);
  } else if (starts_with(f, "GIMP Palette")) {
    pal = read_gimp(f, name);
  } else if (starts_with(f, "\x89PNG") || starts_with(f, "BM")) {
    // The image signatures are tested before the search below, which scans the whole file because
    // "#deffunc" may stand anywhere in it.
    pal = read_palette_image(f, name).palette;
  } else if (std::string(f.begin(), f.end()).find("#deffunc") != std::string::npos) {
    pal = read_include(f, name);
  } else {
    throw Error(name +
                ": not a palette: not a PNG or BMP image, a JASC-PAL or GIMP palette, or qvtool's "
                "include");
  }
  // Catches what the parsers let through as empty, such as a JASC-PAL count of 0 or an include
  // with no palette lines.
  if (pal.empty()) throw Error(name + ": the palette has no entries");
  return pal;
}

Bytes write_palette_file(const std::string& path, const std::vector<Rgb>& palette) {
  const std::string e = extension(path);
  std::ostringstream o;
  if (e == ".bmp") {
    // Pixel i shows entry i; entries the palette lacks are black, not the writer's greys.
    std::vector<Rgb> full = palette;
    full.resize(kMaxPaletteEntries, Rgb{0, 0, 0});
    IndexImage img{16, 16, Bytes(256)};
    for (int i = 0; i < 256; ++i)
      img.index[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return write_bmp(img, full);
  }
  if (e == ".pal") {
    o << "JASC-PAL\r\n0100\r\n" << palette.size() << "\r\n";
    // int{} makes the stream print a number; an 8-bit value would come out as a character.
    for (const Rgb& c : palette) o << int{c[0]} << ' ' << int{c[1]} << ' ' << int{c[2]} << "\r\n";
  } else if (e == ".gpl") {
    o << "GIMP Palette\nName: " << stem(path) << "\nColumns: 16\n#\n";
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const Rgb& c = palette[i];
      o << int{c[0]} << ' ' << int{c[1]} << ' ' << int{c[2]} << "\tIndex " << i << "\n";
    }
  } else if (e == ".as") {
    const std::string n = hsp_name(path);
    o << "; " << stem(path) << ".as: a palette of " << palette.size()
      << " entries made by qvtool.\n"
      << "; #include this file, then " << n << "_set gives the current screen these colours.\n"
      << "#module qvpal_" << n << "\n#deffunc " << n << "_set\n";
    // These lines must stay in the shape read_include looks for, the word "palette" after optional
    // blanks, or the written include can't be read back.
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const Rgb& c = palette[i];
      o << "\tpalette " << i << ", " << int{c[0]} << ", " << int{c[1]} << ", " << int{c[2]}
        << (i + 1 == palette.size() ? ", 1\n" : "\n");  // the last one updates the screen
    }
    o << "\treturn\n#global\n";
  } else {
    throw Error(path + ": a palette is written as .bmp, .as, .pal or .gpl; choose one of these");
  }
  const std::string s = o.str();
  return Bytes(s.begin(), s.end());
}

}  // namespace qvtool
