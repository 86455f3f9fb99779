// The loaders on files of any content, plain or inside an archive: QV images and QVX entries
// onto a screen (tazu_PCP2Load, tazu_PCP2BLoad, tazu_GetQVXFormat) and into sprite slots over
// a background slot (chibi_LoadQV, chibi_LoadQVX). No byte outside a block or a buffer is
// touched, a failed load leaves no slot behind, and nothing leaks.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "common/input.h"
#include "common/scratch_file.h"
#include "common/screens.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "formats/qv.h"
#include "support/archive_model.h"
#include "support/fixtures.h"

using namespace fuzz;

namespace {

fuzz::ScratchFile& scratch() {
  static fuzz::ScratchFile file("loader_fuzz");
  return file;
}
const std::string& file_name() { return scratch().path(); }

// Every block a loader reads starts with a magic that passes the loaders' range test somewhere
// in the file. Images whose header asks for a huge slot or block get what they ask for, which
// costs the sanitizers dearly; the unit tests cover those paths, the fuzzer leaves them out.
// A header cut short by the end of the file counts too: tazu_PCP2Load allocates the block's
// size as soon as it has read it. Blocks just above the loaders' own 1 MiB buffer stay in, so
// that the path through a heap block is fuzzed.
bool asks_for_much(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i + 8 <= n; ++i) {
    if (!vsk::qv_magic_in_range(vsk::load32(p + i))) continue;
    const std::uint32_t size = vsk::load32(p + i + 4);
    if (size > (1u << 14) && (size <= (1u << 20) || size > (1u << 20) + (1u << 14))) return true;
    if (i + 16 > n) continue;
    const auto w = static_cast<std::int32_t>(vsk::load32(p + i + 8));
    const auto h = static_cast<std::int32_t>(vsk::load32(p + i + 12));
    if (w > 0 && h > 0 && std::int64_t{w} * h > (1 << 16)) return true;
  }
  return false;
}

}  // namespace

// Input: the mode (archive or plain file), an entry index, the archive's start, then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  const int index = static_cast<std::int8_t>(data[1]);
  const std::uint8_t* file = data + 3;
  const std::size_t bytes = size - 3;
  if (asks_for_much(file, bytes)) return 0;
  if (!scratch().write(file, bytes)) return 0;
  vsk::g_dpm = {};
  const bool archived = (mode & 1) != 0;
  std::string text = archived ? file_name() + "," + std::to_string(data[2]) : std::string();
  // Plain files with the start byte's top bit set are the host's to read, through a stand-in
  // that holds the reads to the protocol.
  const bool hosted = !archived && (data[2] & 0x80) != 0;
  std::string qvName = archived || hosted ? "a.qv" : file_name();
  std::string qvxName = archived || hosted ? "b.qvx" : file_name();
  model::StandInHost standin;
  if (hosted) {
    standin.files = {{qvName, model::Bytes(file, file + bytes)},
                     {qvxName, model::Bytes(file, file + bytes)}};
    model::g_standin = &standin;
    vsk::g_dpmHost = {model::standin_read, model::standin_size};
  }

  Block pixels;
  pixels.make(16 * 9);
  vsk::HostScreen screen{};
  screen.width = 16;
  screen.height = 9;
  screen.pixels = pixels.p.get();
  screen.curX = static_cast<std::int8_t>(mode) >> 4;
  screen.curY = (mode >> 1) & 7;
  std::string t = text;
  tazu_PCP2Load(A(&screen), A(qvName.c_str()), 0, A(t.data()));
  t = text;
  tazu_PCP2BLoad(A(&screen), A(qvxName.c_str()), I(index), A(t.data()));
  t = text;
  tazu_GetQVXFormat(A(&screen), A(qvxName.c_str()), I(index), A(t.data()));

  // A background slot for the sprite loaders, plain or compressed.
  Block bg;
  bg.make(12 * 5);
  paint(bg.p.get(), bg.n, mode, 4);
  vsk::HostScreen bgScreen{};
  bgScreen.width = 12;
  bgScreen.height = 5;
  bgScreen.pixels = bg.p.get();
  chibi_Get(A(&bgScreen), 5, I(4 + (mode >> 5) * 4), I(1 + (mode >> 6)));
  if (mode & 0x10) chibi_Compress(5, 0, 0, 0);
  const int background = (mode & 0x08) ? 5 : -1;
  // Plain files leave the start byte free: it makes the n-th allocation from now fail.
  if (!archived) vsk::g_chibi_fail_alloc = data[2] % 4;
  t = text;
  const std::int32_t r1 = chibi_LoadQV(1, A(qvName.c_str()), I(background), A(t.data()));
  // The archive stays open for chibi_LoadQVX, which takes no archive text.
  const std::int32_t r2 = chibi_LoadQVX(2, A(qvxName.c_str()), I(index), I(background));
  for (int n : {1, 2}) {
    const std::int32_t r = n == 1 ? r1 : r2;
    if (r != 0 && vsk::g_chibi[n].data != nullptr) {
      std::fprintf(stderr, "loader fuzz: failed load %d left slot %d filled\n", r, n);
      std::abort();
    }
  }
  vsk::g_chibi_fail_alloc = 0;
  // A compressed loaded slot draws what it drew plain.
  if (vsk::ChibiSlot* s = vsk::chibi_filled(1); s != nullptr && s->width <= 64 && s->height <= 64) {
    Block plain, packed;
    plain.make(64 * 64);
    packed.make(64 * 64);
    paint(plain.p.get(), plain.n, mode, 3);
    std::copy(plain.p.get(), plain.p.get() + plain.n, packed.p.get());
    vsk::HostScreen big{};
    big.width = 64;
    big.height = 64;
    big.curX = (mode & 7) - 2;
    big.pixels = plain.p.get();
    chibi_Put(A(&big), 1, 0, 0);
    chibi_Compress(1, 0, 0, 0);
    big.pixels = packed.p.get();
    chibi_Put(A(&big), 1, 0, 0);
    if (!std::equal(plain.p.get(), plain.p.get() + plain.n, packed.p.get())) {
      std::fprintf(stderr, "loader fuzz: a compressed slot draws otherwise\n");
      std::abort();
    }
  }
  chibi_Free(0, 8, 0, 0);
  vsk::g_dpm = {};
  vsk::g_dpmHost = {};
  model::g_standin = nullptr;
  if (hosted && !model::protocol_kept(standin)) {
    std::fprintf(stderr, "loader fuzz: a read the host was asked breaks its protocol\n");
    std::abort();
  }
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  auto add = [out](int mode, int index, int start, const Bytes& file) {
    std::string s;
    s += static_cast<char>(mode);
    s += static_cast<char>(index);
    s += static_cast<char>(start);
    s.append(file.begin(), file.end());
    out->push_back(s);
  };
  const Bytes a = qv("QV00", 4, 2, {px({1, 2, 3, 4}), fill(5, 4)});
  const Bytes b = qv("QV11", 3, 5, {skip(2), px({1, 2, 3}), skip(4), fill(9, 6), px({4})});
  const Bytes c = qv("QV10", 8, 2, {px({10, 11}), skip(3), px({12, 13, 14}), fill(2, 9)});
  const Bytes x = qvx({a, b, c});
  add(0x00, 0, 0, a);
  add(0x2A, 1, 0, x);
  add(0x58, 2, 0, x);
  add(0x12, 3, 0, qvx({a, b}, 5));
  // A header that ends the file and asks for a block just above the loaders' own buffer.
  add(0x00, 0, 0, Bytes{'Q', 'V', '0', '0', 0x01, 0x00, 0x10, 0x00});
  Dpmx d;
  d.entries = {{"a.qv", b}, {"b.qvx", x}, {"c.bin", bytes_of("nothing")}};
  add(0x01, 0, 0, dpmx(d));
  add(0x19, 2, 24, placed_at(24, dpmx(d), bytes_of("tail")));
  add(0x7F, 1, 0, dpmx(d));
  Dpm2 e;
  e.entries = {{"a.qv", "", b}, {"b.qvx", "", x}, {"c.bin", "dir/", bytes_of("nothing")}};
  add(0x01, 1, 0, dpm2(e));
  add(0x09, 2, 9, placed_at(9, dpm2(e)));
  add(0x08, 1, 0x80, x);  // through the host's reader
  add(0x2A, 2, 0x81, x);
}
