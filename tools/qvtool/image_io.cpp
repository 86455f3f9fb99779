/*
 * Reads palette PNG and BMP files as raw indexes plus their colours, and writes such images back.
 * Both readers collect the file's palette, then build a patched copy whose colour table is a ramp
 * with the index in red, and have stb_image decode that copy; the red channel is then the index,
 * even where two palette entries share a colour. The writers first extend the palette to 256
 * entries. PNG output comes from stb_image_write as grey and has its chunks rewritten, while BMP
 * output is laid out field by field. Failures are thrown as Error.
 */
#include "image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <memory>

#include "picture.h"

namespace qvtool {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG numbers are big-endian, unlike the BMP fields read with get_le. Widening before the shift
// keeps a first byte of 128 or more from overflowing a signed int.
std::uint32_t get_be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
void put_be(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Bitwise CRC-32 as PNG defines it. The term 0u - (c & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The CRC covers type and data but not the length, so start is taken after the length is written.
// The data must not point into out, which may reallocate as it grows.
void put_chunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t n) {
  put_be(out, static_cast<std::uint32_t>(n));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  put_be(out, crc32(out.data() + start, n + 4));
}

struct StbPixels {
  std::unique_ptr<stbi_uc, void (*)(void*)> rgb{nullptr, stbi_image_free};
  int w = 0, h = 0;
};

// The file's pixels as RGB; after the palette has been swapped for the identity ramp, red is
// the index. The library does all the decoding (filters, interlace, bit depths, padding).
IndexImage indexes_via_stb(const Bytes& file, const std::string& name) {
  check_picture_size(file, name);
  StbPixels px;
  int comp = 0;
  Bytes copy;
  const Bytes& f = for_image_library(file, copy);
  // The final 3 asks for three channels whatever the file holds, so pixel i starts at byte 3 * i.
  // The pointer is owned at once, and the pixels are freed even if a later step throws.
  px.rgb.reset(stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &px.w, &px.h, &comp, 3));
  if (!px.rgb) {
    const char* why = stbi_failure_reason();
    throw Error(name + ": cannot read the image: " + (why ? why : "corrupt"));
  }
  IndexImage img;
  img.width = px.w;
  img.height = px.h;
  const std::size_t n = static_cast<std::size_t>(px.w) * static_cast<std::size_t>(px.h);
  img.index.resize(n);
  for (std::size_t i = 0; i < n; ++i) img.index[i] = px.rgb.get()[3 * i];
  return img;
}

// Only words the error message in read_png, which handles type 3 (palette) itself, so that type is
// absent here.
const char* png_colour_type(int t) {
  switch (t) {
    case 0:
      return "greyscale";
    case 2:
      return "RGB";
    case 4:
      return "greyscale with alpha";
    case 6:
      return "RGBA";
    default:
      return "unknown";
  }
}

// Needs at least the 8 signature bytes, which read_palette_image has checked.
PaletteImage read_png(const Bytes& f, const std::string& name) {
  // Walk the chunk framing only: the PLTE is swapped for an identity ramp and tRNS dropped,
  // everything else passes through to the decoder unchanged.
  Bytes patched(f.begin(), f.begin() + 8);
  std::vector<Rgb> palette;
  int colourType = -1;
  std::size_t pos = 8;
  bool ended = false;
  while (!ended) {
    // Twelve bytes is an empty chunk: length, type and CRC. The checks keep pos within the file,
    // so the subtraction cannot wrap.
    if (f.size() - pos < 12) throw Error(name + ": the PNG file is cut short");
    const std::uint32_t len = get_be(&f[pos]);
    // Compared by subtraction so a huge length cannot overflow a sum. Example: in a 100-byte file
    // with pos 33, at most 55 data bytes fit.
    if (len > f.size() - pos - 12) throw Error(name + ": the PNG file is cut short");
    const char* type = reinterpret_cast<const char*>(&f[pos + 4]);
    const std::uint8_t* data = &f[pos + 8];
    // Byte 9 of the header data, after width, height and bit depth, is the colour type.
    if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) colourType = data[9];
    if (std::memcmp(type, "PLTE", 4) == 0) {
      // A trailing partial triple is ignored: a length of 10 gives three colours.
      for (std::uint32_t i = 0; i + 3 <= len && palette.size() < 256; i += 3) {
        palette.push_back({data[i], data[i + 1], data[i + 2]});
      }
      std::uint8_t ramp[256 * 3] = {};
      // The ramp has 256 entries whatever the file's count, so an index beyond the file's own
      // palette still decodes to itself.
      for (int i = 0; i < 256; ++i) ramp[3 * i] = static_cast<std::uint8_t>(i);
      put_chunk(patched, "PLTE", ramp, sizeof ramp);
    } else if (std::memcmp(type, "tRNS", 4) != 0) {
      patched.insert(patched.end(), f.begin() + pos, f.begin() + pos + 12 + len);
    }
    ended = std::memcmp(type, "IEND", 4) == 0;
    pos += 12 + len;
  }
  // Tested after the walk, so a truncated file is reported as cut short first. Still -1 means no
  // usable IHDR was met.
  if (colourType != 3) {
    if (colourType < 0) throw Error(name + ": corrupt PNG (no image header)");
    throw Error(name + ": not a palette image (a " + png_colour_type(colourType) +
                " PNG); save it with an 8-bit palette, or map it by colour with --palette");
  }
  return {indexes_via_stb(patched, name), palette};
}

PaletteImage read_bmp(const Bytes& f, const std::string& name) {
  // The last fixed field read below, bits per pixel, ends at byte 30.
  if (f.size() < 30) throw Error(name + ": the BMP file is cut short");
  const std::uint32_t offset = get_le(&f[10], 4);
  const std::uint32_t hsz = get_le(&f[14], 4);
  if (hsz == 12) throw Error(name + ": OS/2 bitmaps are not supported; save it as a Windows BMP");
  // The upper bound keeps the end of the header inside the file, which the copy into patched
  // relies on.
  if (hsz < 40 || hsz > f.size() - 14) throw Error(name + ": corrupt BMP (bad header size)");
  const std::uint32_t bpp = get_le(&f[28], 2);
  if (bpp > 8) {
    throw Error(
        name + ": not a palette image (a BMP of " + std::to_string(bpp) +
        " bits per pixel); save it with an 8-bit palette, or map it by colour with --palette");
  }
  const std::size_t table = 14 + hsz;
  if (offset < table || offset > f.size()) throw Error(name + ": corrupt BMP (bad pixel offset)");
  std::vector<Rgb> palette;
  // The colour table is whatever lies between header and pixels, stored blue, green, red, unused.
  // Example: offset 118 with a 40-byte header leaves 64 bytes, 16 colours.
  for (std::size_t p = table; p + 4 <= offset && palette.size() < 256; p += 4) {
    palette.push_back({f[p + 2], f[p + 1], f[p]});
  }
  // A 256-entry identity palette in place of the file's: every index maps to itself even
  // where the file's table is shorter than the indexes used.
  Bytes patched(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(table));
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t entry[4] = {0, 0, static_cast<std::uint8_t>(i), 0};
    patched.insert(patched.end(), entry, entry + 4);
  }
  // The pixels now follow the 1024-byte table, so the stored offset must move with them: 1078 for
  // a 40-byte header.
  set_le(patched, 10, table + 1024, 4);
  patched.insert(patched.end(), f.begin() + offset, f.end());
  return {indexes_via_stb(patched, name), palette};
}

}  // namespace

PaletteImage read_palette_image(const Bytes& file, const std::string& name) {
  if (file.size() >= 8 && std::memcmp(file.data(), kPngSignature, 8) == 0) {
    return read_png(file, name);
  }
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return read_bmp(file, name);
  throw Error(name + ": not a PNG or BMP image");
}

// Always returns 256 entries, which both writers count on. Missing ones become the grey of their
// own index, so with 16 colours index 20 is (20, 20, 20); extra ones are dropped.
std::vector<Rgb> full_palette(const std::vector<Rgb>& palette) {
  std::vector<Rgb> out(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    out[i] = static_cast<std::size_t>(i) < palette.size() ? palette[i] : Rgb{v, v, v};
  }
  return out;
}

Bytes write_png(const IndexImage& img, const std::vector<Rgb>& palette) {
  // The library writes the indexes as an 8-bit grey PNG (same filtering as an 8-bit palette
  // image); the header then becomes colour type 3 and a PLTE goes in after it.
  Bytes grey;
  // Captures nothing, because the library takes a plain function pointer; the buffer comes in
  // through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* out = static_cast<Bytes*>(ctx);
    auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &grey, img.width, img.height, 1, img.index.data(), img.width)) {
    throw Error("cannot encode the PNG image");
  }
  const std::vector<Rgb> pal = full_palette(palette);
  Bytes out(grey.begin(), grey.begin() + 8);
  std::size_t pos = 8;
  while (pos + 12 <= grey.size()) {
    const std::uint32_t len = get_be(&grey[pos]);
    const char* type = reinterpret_cast<const char*>(&grey[pos + 4]);
    Bytes data(grey.begin() + pos + 8, grey.begin() + pos + 8 + len);
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // Only the colour type changes, the depth stays 8. put_chunk computes a new CRC for the
      // altered header, and writing PLTE here puts it before the image data, as PNG requires.
      data[9] = 3;
      put_chunk(out, "IHDR", data.data(), data.size());
      Bytes plte;
      for (const Rgb& c : pal) plte.insert(plte.end(), c.begin(), c.end());
      put_chunk(out, "PLTE", plte.data(), plte.size());
    } else {
      put_chunk(out, type, data.data(), data.size());
    }
    pos += 12 + len;
  }
  return out;
}

Bytes write_bmp(const IndexImage& img, const std::vector<Rgb>& palette) {
  const std::size_t w = static_cast<std::size_t>(img.width);
  const std::size_t h = static_cast<std::size_t>(img.height);
  // BMP rows are padded to a multiple of 4 bytes: width 5 takes 8, width 8 stays 8.
  const std::size_t stride = (w + 3) & ~std::size_t{3};
  const std::size_t offset = 14 + 40 + 1024;
  Bytes b;
  b.reserve(offset + stride * h);
  put_text(b, "BM");
  put_le(b, offset + stride * h, 4);
  put_le(b, 0, 4);
  put_le(b, offset, 4);
  put_le(b, 40, 4);
  put_le(b, w, 4);
  // A positive height marks the rows as bottom-up, so it must agree with the row loop at the end.
  put_le(b, h, 4);
  put_le(b, 1, 2);
  put_le(b, 8, 2);
  put_le(b, 0, 4);  // no compression
  put_le(b, stride * h, 4);
  put_le(b, 2835, 4);  // 72 dpi
  put_le(b, 2835, 4);
  put_le(b, 256, 4);
  put_le(b, 0, 4);
  for (const Rgb& c : full_palette(palette)) {
    b.push_back(c[2]);
    b.push_back(c[1]);
    b.push_back(c[0]);
    b.push_back(0);
  }
  // The test comes before the decrement, so the unsigned r runs from h - 1 down to 0 without
  // wrapping.
  for (std::size_t r = h; r-- > 0;) {  // bottom-up
    b.insert(b.end(), img.index.begin() + r * w, img.index.begin() + r * w + w);
    b.insert(b.end(), stride - w, 0);
  }
  return b;
}

}  // namespace qvtool
