// tazu_dpmhost through the real DLL: a block laid out as the host's plugin-information block,
// whose file functions serve files held in memory, feeds every loader. The reader stays set
// for the rest of the process, so refused blocks come first.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#include "host.h"
#include "message_window.h"
#include "support/fixtures.h"
#include "support/sound_fixtures.h"

using host::addr;
using host::call;
using host::call_decorated;
using host::Screen;
using namespace fixture;

namespace {

struct Served {
  std::map<std::string, Bytes> files;
  int shortBy = 0;   // reads of more than 8 bytes come back this many bytes short
  int failPast = 0;  // reads that reach past this byte answer -2 (0: none do)
  int asked = 0;
};
Served g_served;

// Plain C calling convention, as the host's own functions.
int __cdecl serve_read(char* name, void* buf, int count, int position) {
  ++g_served.asked;
  auto it = g_served.files.find(name);
  if (it == g_served.files.end() || position < 0 || count < 0) return -1;
  if (g_served.failPast > 0 && position + count > g_served.failPast) return -2;
  const int left = std::max(0, static_cast<int>(it->second.size()) - position);
  const int n = std::max(0, std::min(count, left) - (count > 8 ? g_served.shortBy : 0));
  if (n > 0) std::memcpy(buf, it->second.data() + position, static_cast<std::size_t>(n));
  return n;
}
int __cdecl serve_size(char* name) {
  auto it = g_served.files.find(name);
  return it == g_served.files.end() ? -1 : static_cast<int>(it->second.size());
}

// The host's block: pointer-sized slots, the file read function in slot 16, the size
// function in slot 17 (bytes 64 and 68 on the 32-bit host, 128 and 136 on the 64-bit one).
using ReadFn = int(__cdecl*)(char*, void*, int, int);
using SizeFn = int(__cdecl*)(char*);
struct Block {
  const void* before[16] = {};
  ReadFn read = nullptr;
  SizeFn size = nullptr;
};
#if defined(_WIN64)
static_assert(offsetof(Block, read) == 128 && offsetof(Block, size) == 136);
#else
static_assert(offsetof(Block, read) == 64 && offsetof(Block, size) == 68);
#endif

const Bytes kImage = qv("QV00", 4, 2, {px({1, 2, 3, 4}), fill(7, 4)});
const Bytes kOther = qv("QV00", 2, 1, {px({8, 9})});
const std::uint32_t kNotCode[4] = {1, 2, 3, 4};

}  // namespace

WTEST(dpmhost, every_loader_reads_through_the_host) {
  g_served.files = {{"wt_host.qv", kImage},
                    {"wt_host.qvx", qvx({kOther, kImage})},
                    {"wt_host.wav", simple_wave(pattern(300), 1, 11025, 8)},
                    {"wt_host.qvw", sound_bank({simple_wave(pattern(50), 1, 22050, 8),
                                                simple_wave(pattern(60), 1, 8000, 8)})}};
  char none[] = "";
  Screen s(6, 3);
  s.fill(0xEE);

  // Refused: no block, empty slots, one function twice, a function slot that points at data.
  Block empty;
  Block twice;
  twice.read = serve_read;
  twice.size = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(serve_read));
  Block data;
  data.read = reinterpret_cast<ReadFn>(const_cast<std::uint32_t*>(kNotCode));
  data.size = serve_size;
  CHECK_EQ(call("tazu_dpmhost", 0), -1);
  for (const Block* b : {&empty, &twice, &data}) CHECK_EQ(call("tazu_dpmhost", addr(b)), -1);
  // Still plain files only: the block's files are nowhere.
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_host.qv"), 0, addr(none)), 0);
  CHECK_EQ(s.px(0, 0), 0xEE);
  CHECK_EQ(g_served.asked, 0);

  Block block;
  block.read = serve_read;
  block.size = serve_size;
  CHECK_EQ(call("tazu_dpmhost", addr(&block)), 0);
  CHECK_EQ(call_decorated("tazu_dpmhost", addr(&data)), -1);  // changes nothing

  s.at(1, 0);
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_host.qv"), 0, addr(none)), 0);
  CHECK_EQ(s.px(1, 0), 1);
  CHECK_EQ(s.px(4, 0), 4);
  CHECK_EQ(s.px(1, 1), 7);
  s.at(0, 2);
  CHECK_EQ(call("tazu_PCP2BLoad", s.arg(), addr("wt_host.qvx"), 0, addr(none)), 0);
  CHECK_EQ(s.px(0, 2), 8);
  CHECK_EQ(s.px(1, 2), 9);
  CHECK(s.guards_intact());

  // A sprite from a QVX entry, drawn back.
  CHECK_EQ(call("chibi_LoadQVX", 7, addr("wt_host.qvx"), 1, 0xFFFFFFFF), 0);
  CHECK_EQ(call("chibi_GetInfo", 7, 1), -4);
  CHECK_EQ(call("chibi_LoadQV", 8, addr("wt_host.qv"), 0xFFFFFFFF, addr(none)), 0);
  Screen t(4, 2);
  t.at(0, 0);
  CHECK_EQ(call("chibi_Put", t.arg(), 8, 0), 0);
  CHECK_EQ(t.px(0, 0), 1);
  CHECK_EQ(t.px(3, 1), 7);
  call("chibi_AllFree");

  // A wave and a bank record: the rate tells which sound arrived.
  Screen w(4, 4);
  w.set_hwnd(message_window());
  const std::int32_t opened = call("tazu_dsinit", w.arg(), 22050, 1, 8);
  CHECK_EQ(opened, 0);
  if (opened == 0) {
    CHECK_EQ(call("tazu_dsload", addr("wt_host.wav"), 1000, 2, addr(none)), 0);
    CHECK_EQ(call("tazu_dsgetfreq", 2), -11025);
    CHECK_EQ(call("tazu_dsloadB", addr("wt_host.qvw"), 1, 3, addr(none)), 0);
    CHECK_EQ(call("tazu_dsgetfreq", 3), -8000);
    CHECK_EQ(call("tazu_dsload", addr("wt_nowhere.wav"), 1000, 4, addr(none)), -1);
    call("tazu_dsexit");
  }

  // A short read: the image block arrives without its fill record.
  g_served.shortBy = 7;
  Screen u(4, 2);
  u.fill(0xEE);
  CHECK_EQ(call("tazu_PCP2Load", u.arg(), addr("wt_host.qv"), 0, addr(none)), 0);
  CHECK_EQ(u.px(0, 0), 1);
  CHECK_EQ(u.px(3, 0), 4);
  CHECK_EQ(u.px(0, 1), 0xEE);
  g_served.shortBy = 0;
}

WTEST(dpmhost, script_archive_first_then_the_host) {
  Block block;
  block.read = serve_read;
  block.size = serve_size;
  CHECK_EQ(call("tazu_dpmhost", addr(&block)), 0);
  Dpmx d;
  d.entries = {{"wt_both.qv", kOther}};
  TempFiles files;
  CHECK(files.write("wt_script.dpm", dpmx(d)));
  g_served.files = {{"wt_both.qv", kImage}};
  g_served.asked = 0;
  char text[] = "wt_script.dpm,0";
  Screen s(4, 2);
  s.fill(0xEE);
  CHECK_EQ(call("tazu_PCP2Load", s.arg(), addr("wt_both.qv"), 0, addr(text)), 0);
  CHECK_EQ(s.px(0, 0), 8);  // the script's archive
  CHECK_EQ(s.px(2, 0), 0xEE);
  CHECK_EQ(g_served.asked, 0);
}

WTEST(dpmhost, sprite_loads_fail_when_the_block_read_fails) {
  Block block;
  block.read = serve_read;
  block.size = serve_size;
  CHECK_EQ(call("tazu_dpmhost", addr(&block)), 0);
  g_served.files = {{"wt_fail.qv", kImage}, {"wt_fail.qvx", qvx({kOther, kImage})}};
  const int entry = 16 + static_cast<int>(kOther.size());  // of image 1 in the container
  char none[] = "";
  Screen bg(4, 2);
  bg.fill(5);
  CHECK_EQ(call("chibi_Get", bg.arg(), 9, 4, 2), 0);  // a background that would show
  for (const bool container : {false, true}) {
    auto load = [&] {
      return container ? call("chibi_LoadQVX", 3, addr("wt_fail.qvx"), 1, 9)
                       : call("chibi_LoadQV", 3, addr("wt_fail.qv"), 9, addr(none));
    };
    CHECK_EQ(load(), 0);
    // The header's words come, the block's read answers -2: nothing is left in the slot.
    g_served.failPast = (container ? entry : 0) + 16;
    CHECK_EQ(load(), -1);
    CHECK_EQ(call("chibi_GetInfo", 3, 1), 0);
    g_served.failPast = 0;
    // A short read still gives what came: the top row, over the background.
    g_served.shortBy = 7;
    CHECK_EQ(load(), 0);
    g_served.shortBy = 0;
    CHECK_EQ(call("chibi_GetInfo", 3, 1), -4);
    Screen t(4, 2);
    t.fill(0xEE);
    CHECK_EQ(call("chibi_Put", t.arg(), 3, 0), 0);
    const int top[4] = {1, 2, 3, 4};
    for (int x = 0; x < 4; ++x) {
      CHECK_EQ(t.px(x, 0), top[x]);
      CHECK_EQ(t.px(x, 1), 5);
    }
    CHECK(t.guards_intact());
  }
  call("chibi_AllFree");
}
