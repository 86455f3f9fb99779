#include "picture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace qvtool {
namespace {

std::uint32_t get_be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

bool is_png(const Bytes& f) {
  return f.size() >= 8 && std::memcmp(f.data(), "\x89PNG\r\n\x1A\n", 8) == 0;
}

std::string png_kind(const Bytes& f) {
  if (f.size() < 29 || std::memcmp(&f[12], "IHDR", 4) != 0) return "PNG";
  const int depth = f[24], type = f[25];
  const char* what = type == 0   ? "greyscale"
                     : type == 2 ? "RGB"
                     : type == 3 ? "palette"
                     : type == 4 ? "greyscale with alpha"
                     : type == 6 ? "RGBA"
                                 : "unknown";
  return std::string(what) + " PNG, " + std::to_string(depth) + (depth == 1 ? " bit" : " bits") +
         (type == 3 ? " per pixel" : " per channel");
}

// Where a JPEG's first marker ends, 0 for none: the decoder takes any number of 0xFF fill
// bytes before the start-of-image marker.
std::size_t jpeg_start(const Bytes& f) {
  std::size_t i = 0;
  while (i < f.size() && f[i] == 0xFF) ++i;
  return i > 0 && i < f.size() && f[i] == 0xD8 ? i + 1 : 0;
}

// What the decoder of this library version would do wrong with a JPEG, nullptr for nothing:
// it writes past its tables when a Huffman table claims more than 256 codes, and it decodes
// with a table no segment defined (its memory as it was left) when a scan names one. The
// marker walk follows every segment, also those between the scans of a progressive file.
const char* jpeg_fault(const Bytes& f) {
  auto at = [&](std::size_t i) -> std::size_t { return i < f.size() ? f[i] : 0; };  // as it reads
  bool defined[2][4] = {};  // DC and AC tables 0 to 3
  bool progressive = false;
  std::size_t pos = jpeg_start(f);
  while (pos + 4 <= f.size()) {
    if (f[pos] != 0xFF) {
      ++pos;  // entropy-coded data (or junk the decoder will refuse)
      continue;
    }
    const std::uint8_t m = f[pos + 1];
    if (m == 0xFF) {
      ++pos;  // fill byte
      continue;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
      pos += 2;  // stuffed byte, or a marker without a length
      continue;
    }
    if (m == 0xD9) break;
    const std::size_t len = (std::size_t{f[pos + 2]} << 8) | f[pos + 3];
    if (len < 2) return nullptr;  // the decoder refuses it
    if (m == 0xC0 || m == 0xC1 || m == 0xC2) progressive = m == 0xC2;
    if (m == 0xC4) {
      // As the decoder reads it: tables while the length lasts, each one's counts taken
      // from the stream wherever they lie.
      std::ptrdiff_t left = static_cast<std::ptrdiff_t>(len) - 2;
      for (std::size_t t = pos + 4; left > 0;) {
        const std::size_t cls = at(t) >> 4, id = at(t) & 15;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += at(t + i);
        if (codes > 256) return "a Huffman table of more than 256 codes";
        if (cls <= 1 && id <= 3) defined[cls][id] = true;
        t += 17 + codes;
        left -= static_cast<std::ptrdiff_t>(17 + codes);
      }
    }
    if (m == 0xDA) {
      // The tables a scan decodes with: both in a sequential file; in a progressive one the
      // DC table in a first DC scan only, the AC table in an AC scan only.
      const std::size_t n = at(pos + 4), spectral = pos + 5 + 2 * n;
      const bool dc = !progressive || (at(spectral) == 0 && (at(spectral + 2) >> 4) == 0);
      const bool ac = !progressive || at(spectral) != 0;
      for (std::size_t c = 0; c < n; ++c) {
        const std::size_t q = at(pos + 6 + 2 * c), hd = q >> 4, ha = q & 15;
        if (hd > 3 || ha > 3) continue;  // the decoder refuses it
        if ((dc && !defined[0][hd]) || (ac && !defined[1][ha])) {
          return "a scan decoded with a Huffman table never defined";
        }
      }
    }
    pos += 2 + len;
  }
  return nullptr;
}

}  // namespace

std::string picture_kind(const Bytes& f) {
  if (is_png(f)) return png_kind(f);
  if (f.size() >= 30 && f[0] == 'B' && f[1] == 'M') {
    const std::uint32_t bpp = get_le(&f[28], 2);
    return "BMP, " + std::to_string(bpp) + " bits per pixel";
  }
  if (jpeg_start(f) != 0) return "JPEG";
  if (f.size() >= 6 &&
      (std::memcmp(f.data(), "GIF87a", 6) == 0 || std::memcmp(f.data(), "GIF89a", 6) == 0)) {
    return "GIF";
  }
  return "";  // TGA has no magic: only the decoder can tell
}

bool picture_size(const Bytes& f, std::int64_t& w, std::int64_t& h) {
  int iw = 0, ih = 0, comp = 0;
  if (picture_kind(f) == "JPEG" && jpeg_fault(f) != nullptr) return false;  // its header walk too
  if (is_png(f) && f.size() >= 24) {
    // The header as stored: the library caps what it reports.
    w = get_be(&f[16]);
    h = get_be(&f[20]);
    return true;
  }
  if (f.size() <= static_cast<std::size_t>(INT32_MAX) &&
      stbi_info_from_memory(f.data(), static_cast<int>(f.size()), &iw, &ih, &comp) != 0) {
    w = iw;
    h = ih;
    return true;
  }
  return false;
}

void check_picture_size(const Bytes& f, const std::string& name) {
  std::int64_t w = 0, h = 0;
  if (!picture_size(f, w, h)) return;  // the decoder says what is wrong
  // Each side may be up to 2^32 - 1: divided, not multiplied.
  if (w > 0 && h > kMaxPicturePixels / w) {
    throw Error(name + ": " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than qvtool handles (" + std::to_string(kMaxPicturePixels) +
                " pixels)");
  }
}

const Bytes& for_image_library(const Bytes& f, Bytes& copy) {
  if (!is_png(f)) return f;
  // An empty IDAT counts from its length and type: the library copies before it reads the CRC,
  // which a cut file may not hold.
  auto empty_data = [&](std::size_t at) {
    return f.size() - at >= 8 && get_be(&f[at]) == 0 && std::memcmp(&f[at + 4], "IDAT", 4) == 0;
  };
  auto walk = [&](auto&& chunk) {
    std::size_t at = 8;
    while (f.size() - at >= 8) {
      const std::size_t n = get_be(&f[at]);
      const bool empty = empty_data(at);
      if (!empty && (f.size() - at < 12 || n > f.size() - at - 12)) break;
      const std::size_t next = empty ? std::min(f.size(), at + 12) : at + 12 + n;
      chunk(at, next, empty);
      at = next;
    }
    return at;
  };
  bool any = false;
  walk([&](std::size_t, std::size_t, bool empty) { any = any || empty; });
  if (!any) return f;
  copy.assign(f.begin(), f.begin() + 8);
  const std::size_t rest = walk([&](std::size_t at, std::size_t next, bool empty) {
    if (!empty) copy.insert(copy.end(), f.begin() + at, f.begin() + next);
  });
  copy.insert(copy.end(), f.begin() + rest, f.end());  // whatever does not make a whole chunk
  return copy;
}

namespace {

// Whether the image library would meet, before the end chunk, a data chunk whose length runs
// past the end of the file: it grows its buffer to that length (up to 2 GiB) before it finds
// the bytes missing, and the picture fails anyway.
bool png_data_cut(const Bytes& f) {
  if (!is_png(f)) return false;
  std::size_t at = 8;
  while (f.size() - at >= 8) {
    const std::size_t n = get_be(&f[at]);
    const char* type = reinterpret_cast<const char*>(&f[at + 4]);
    if (std::memcmp(type, "IEND", 4) == 0) return false;
    if (f.size() - at < 12 || n > f.size() - at - 12)
      return std::memcmp(type, "IDAT", 4) == 0 && n > f.size() - at - 8;
    at += 12 + n;
  }
  return false;
}

}  // namespace

Picture read_picture(const Bytes& file, const std::string& name) {
  Bytes copy;
  const Bytes& f = for_image_library(file, copy);
  Picture p;
  p.kind = picture_kind(f);
  const bool known = !p.kind.empty();
  if (!known) p.kind = "TGA";
  p.palette = p.kind.rfind("palette PNG", 0) == 0 ||
              (p.kind.rfind("BMP", 0) == 0 && f.size() >= 30 && get_le(&f[28], 2) <= 8);
  if (p.kind == "JPEG") {
    if (const char* fault = jpeg_fault(f)) throw Error(name + ": corrupt JPEG (" + fault + ")");
  }
  check_picture_size(f, name);
  if (png_data_cut(f))
    throw Error(name + ": corrupt PNG (a data chunk runs past the end of the file)");
  const int len = static_cast<int>(f.size());
  int w = 0, h = 0, comp = 0;
  const bool wide = stbi_is_16_bit_from_memory(f.data(), len) != 0;
  std::unique_ptr<void, void (*)(void*)> data(
      wide ? static_cast<void*>(stbi_load_16_from_memory(f.data(), len, &w, &h, &comp, 4))
           : static_cast<void*>(stbi_load_from_memory(f.data(), len, &w, &h, &comp, 4)),
      stbi_image_free);
  if (!data) {
    if (!known) throw Error(name + ": not a picture qvtool reads (PNG, BMP, TGA, JPEG, GIF)");
    const char* why = stbi_failure_reason();
    throw Error(name + ": cannot read the picture: " + (why ? why : "corrupt"));
  }
  p.width = w;
  p.height = h;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (n == 0) throw Error(name + ": the picture has no pixels");
  p.px.resize(n);
  if (wide) {
    const auto* s = static_cast<const std::uint16_t*>(data.get());
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 4; ++c) {
        p.px[i][c] = static_cast<std::uint8_t>((std::uint32_t{s[4 * i + c]} * 255 + 32767) / 65535);
      }
    }
  } else {
    std::memcpy(p.px.data(), data.get(), n * 4);
  }
  return p;
}

}  // namespace qvtool
