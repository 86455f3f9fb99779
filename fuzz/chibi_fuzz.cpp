// Sprite slots: whatever the sizes, positions and pixels, a compressed slot draws exactly what
// its plain slot draws, and no draw touches a byte outside the screen's exact-size buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "frame/host_screen.h"

namespace {

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  int byte() { return at < n ? p[at++] : 0; }
  int signed_byte() { return static_cast<std::int8_t>(byte()); }
};

vsk::HostArg A(const void* p) { return reinterpret_cast<vsk::HostArg>(p); }

void abort_unless(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vsk;
  Input in{data, size};
  const int w = in.signed_byte() % 41;
  const int h = in.signed_byte() % 21;
  const int sw = 1 + in.byte() % 32;
  const int sh = 1 + in.byte() % 24;
  const int x = in.signed_byte();
  const int y = in.signed_byte();
  const int transparent = in.byte() & 1;
  const int key = in.byte() - 8;
  const int cx = in.signed_byte(), cy = in.signed_byte(), cw = in.signed_byte(),
            ch = in.signed_byte();

  // Two equal plain slots; pixels from the rest of the input, with long runs of one byte.
  const std::int64_t pixels = chibi_pixel_bytes(w, h, 1);
  for (int n : {1, 2}) {
    ChibiSlot& s = g_chibi[n];
    chibi_release(n);
    s.width = w;
    s.height = h;
    if (!chibi_fill_buffer(s, pixels + 4)) return 0;
  }
  for (std::int64_t i = 0; i < pixels; ++i) {
    const int b = in.byte();
    g_chibi[1].data[i] = static_cast<std::uint8_t>(b < 128 ? b & 3 : b);
  }
  std::memcpy(g_chibi[2].data, g_chibi[1].data, static_cast<std::size_t>(pixels));
  const std::int32_t length = chibi_Compress(2, 0, 0, 0);
  abort_unless(-length >= 4 && -length <= pixels + 4);

  HostScreen rec{};
  rec.width = sw;
  rec.height = sh;
  rec.curX = x;
  rec.curY = y;
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(sw) * sh, 0x5A);
  std::vector<std::uint8_t> packed = plain;
  rec.pixels = plain.data();
  chibi_Put(A(&rec), 1, 0, 0);
  rec.pixels = packed.data();
  chibi_Put(A(&rec), 2, transparent, 0);
  abort_unless(plain == packed);

  // The transparent and key-colour draws stay inside too.
  rec.pixels = plain.data();
  chibi_Put(A(&rec), 1, 1, 0);
  chibi_SetCLIP(cx, cy, cw, ch);
  chibi_PutM(A(&rec), 1, key, 0);

  chibi_AllFree(0, 0, 0, 0);
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  out->push_back(std::string("\x10\x04\x18\x08\x02\x01\x00\x08\x00\x00\x10\x10", 12) +
                 std::string(64, '\x07') + std::string(64, '\x81'));
  out->push_back(std::string("\x05\x03\x06\x04\xfe\xff\x01\x09\xff\xff\x7f\x7f", 12) +
                 "abcdefghijklmnop");
  out->push_back(std::string("\x28\x02\x18\x08\x00\x05\x00\x00\x00\x00\x18\x08", 12) +
                 std::string(80, '\x00'));
}
