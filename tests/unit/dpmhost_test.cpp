// tazu_dpmhost: every loader reads through the host's own file reader, handed over in a block
// laid out as the host's plugin-information block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "chibi/slots.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "platform/native/controls.h"
#include "platform/native/dsound_controls.h"
#include "sound/exports.h"
#include "sound/sound.h"
#include "support/archive_model.h"
#include "support/dpm_read.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/sound_fixtures.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::bytes_of;
using fixture::px;
namespace ds = vsk::dsound;
namespace native = vsk::platform::native;

namespace {

// What the host's reader serves: files held in memory, and how it misbehaves.
struct FakeHost {
  std::map<std::string, Bytes> files;
  std::vector<std::string> asked;      // every name read() was called with
  std::vector<model::HostCall> reads;  // every read() as asked
  int shortBy = 0;                     // reads of more than 8 bytes return this many fewer
  int extra = 0;                       // read() claims this many bytes more
  bool failReads = false;
  int failPast = 0;  // reads that reach past this byte answer -2 (0: none do)
};
FakeHost g_host;

// A read asking for a byte the file does not hold is refused, as the model's host refuses it.
int host_read(char* name, void* buf, int count, int position) {
  g_host.asked.push_back(name);
  g_host.reads.push_back({'r', name, position, count});
  auto it = g_host.files.find(name);
  if (it == g_host.files.end() || g_host.failReads || position < 0 || count < 1) return -1;
  if (g_host.failPast > 0 && position + count > g_host.failPast) return -2;
  const Bytes& f = it->second;
  if (std::int64_t{position} + count > static_cast<std::int64_t>(f.size())) return -1;
  const int n = std::max(0, count - (count > 8 ? g_host.shortBy : 0));
  if (n > 0) std::memcpy(buf, f.data() + position, static_cast<std::size_t>(n));
  return n + g_host.extra;
}
int host_size(char* name) {
  auto it = g_host.files.find(name);
  return it == g_host.files.end() ? -1 : static_cast<int>(it->second.size());
}

// Pointer-sized slots; the reader in slot 16, the size in slot 17.
struct Block {
  // Sixteen pointers of padding put read at byte 128 with 8-byte pointers, or 64 with 4-byte ones.
  // Adding or reordering members moves the slots that tazu_dpmhost looks at.
  const void* before[16] = {};
  HostReadFn read = host_read;
  HostSizeFn size = host_size;
};

// Four by two: the top row is 1 2 3 4, and the fill record paints the second row with 7. The pixel
// checks below rest on these values.
const Bytes kImage = fixture::qv("QV00", 4, 2, {px({1, 2, 3, 4}), fixture::fill(7, 4)});
const Bytes kOther = fixture::qv("QV00", 2, 1, {px({8, 9})});
const int kData[4] = {1, 2, 3, 4};  // not code

class DpmHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    reset();
  }
  // The exports release what a test loaded first; the sound state behind those buffers is cleared
  // last.
  void TearDown() override {
    chibi_AllFree(0, 0, 0, 0);
    tazu_dsexit(0, 0, 0, 0);
    reset();
    ds::reset();
  }
  // These globals outlive each fixture, so a reader or archive left from one test would serve the
  // next. It empties g_host too, which is why tests fill its files in their own bodies.
  static void reset() {
    g_dpm = {};
    g_dpmHost = {};
    g_host = {};
    native::reset_controls();
  }
  std::int32_t turn_on(const Block& b) { return tazu_dpmhost(A(&b), 0, 0, 0); }
  std::string read(const char* name, std::int32_t wanted, std::int32_t start = 0) {
    return dpm_read_text(name, wanted, start);
  }

  TempDir dir;
  Block block;
};

TEST_F(DpmHostTest, RefusesImplausibleBlocks) {
  // Each copy breaks one thing: both slots null, the reader alone null, both slots holding one
  // function, and a reader that points at an int array.
  Block none = block, noRead = block, same = block, data = block;
  none.read = nullptr;
  none.size = nullptr;
  noRead.read = nullptr;
  same.size = reinterpret_cast<HostSizeFn>(reinterpret_cast<void*>(host_read));
  data.read = reinterpret_cast<HostReadFn>(const_cast<int*>(kData));
  const Block* refused[] = {nullptr, &none, &noRead, &same, &data};
  g_host.files["a.bin"] = bytes_of("host");
  // The same name exists on disk with other content, so the text that comes back tells which route
  // served the read.
  fixture::write_file("a.bin", bytes_of("file"));
  for (const Block* b : refused) {
    EXPECT_EQ(tazu_dpmhost(A(b), 0, 0, 0), -1);
    EXPECT_EQ(g_dpmHost.read, nullptr);
    EXPECT_EQ(read("a.bin", 4), "file");
  }
  EXPECT_EQ(turn_on(block), 0);
  EXPECT_EQ(read("a.bin", 4), "host");
  // A refused block later changes nothing.
  EXPECT_EQ(tazu_dpmhost(A(&data), 0, 0, 0), -1);
  EXPECT_EQ(g_dpmHost.read, &host_read);
  EXPECT_EQ(read("a.bin", 4), "host");
}

TEST_F(DpmHostTest, ReadsAreBoundedByWhatWasAsked) {
  g_host.files["f.bin"] = bytes_of("0123456789");
  ASSERT_EQ(turn_on(block), 0);
  EXPECT_EQ(read("f.bin", 4, 3), "3456");
  EXPECT_EQ(read("f.bin", 40, 6), "6789");  // the host is asked for what is left only
  EXPECT_EQ(read("f.bin", 4, -3), "0123");  // a start of 0 or less reads from the start
  EXPECT_EQ(read("f.bin", 4, 10), "");      // nothing is left: the host is not asked
  EXPECT_EQ(read("f.bin", 0, 0), "");
  EXPECT_EQ(read("missing.bin", 4), "<-1>");
  const std::vector<model::HostCall> asked = {
      {'r', "f.bin", 3, 4}, {'r', "f.bin", 6, 4}, {'r', "f.bin", 0, 4}};
  EXPECT_TRUE(g_host.reads == asked);
  g_host.shortBy = 2;
  EXPECT_EQ(read("f.bin", 10, 0), "01234567");
  g_host.shortBy = 0;
  g_host.extra = 100;  // a host that claims more than it was asked for
  EXPECT_EQ(read("f.bin", 4, 0), "0123");
  g_host.extra = 0;
  g_host.failReads = true;
  char keep[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(dpm_read("f.bin", keep, 4, 0), -1);
  EXPECT_EQ(std::memcmp(keep, "keep", 4), 0);
}

// None of these names is written to disk, so a load can succeed only by way of g_host.
TEST_F(DpmHostTest, EveryLoaderReadsThroughTheHost) {
  const Bytes samples = fixture::pattern(40);
  const Bytes wave = fixture::simple_wave(samples);
  const Bytes banked = fixture::pattern(24, 9);
  g_host.files = {{"pic.qv", kImage},
                  {"box.qvx", fixture::qvx({kOther, kImage})},
                  {"snd.wav", wave},
                  {"masked.wav", fixture::masked(fixture::simple_wave(fixture::pattern(130, 3)))},
                  {"bank.qvw", fixture::sound_bank({wave, fixture::simple_wave(banked)})}};
  ASSERT_EQ(turn_on(block), 0);
  char none[] = "";

  TestScreen s(6, 3);
  // Drawn from x = 1, the four columns land on 1 to 4, so pixel 4 of the image is at (4, 0) and
  // the fill row lies below it.
  s.at(1, 0);
  EXPECT_EQ(tazu_PCP2Load(s.arg(), A("pic.qv"), 0, A(none)), 0);
  EXPECT_EQ(s.px(1, 0), 1);
  EXPECT_EQ(s.px(4, 0), 4);
  EXPECT_EQ(s.px(4, 1), 7);
  s.at(0, 2);
  EXPECT_EQ(tazu_PCP2BLoad(s.arg(), A("box.qvx"), 0, A(none)), 0);
  EXPECT_EQ(s.px(0, 2), 8);
  EXPECT_EQ(s.px(1, 2), 9);
  EXPECT_EQ(tazu_GetQVXFormat(0, A("box.qvx"), I(1), A(none)), -48);

  EXPECT_EQ(chibi_LoadQV(I(3), A("pic.qv"), I(-1), A(none)), 0);
  // The result is the width negated: -4 for the 4-wide picture, and -2 further down for the 2-wide
  // one.
  EXPECT_EQ(chibi_GetInfo(I(3), I(1), 0, 0), -4);
  EXPECT_EQ(g_chibi[3].data[4], 1);  // bottom-up: the top row is the second
  EXPECT_EQ(chibi_LoadQVX(I(4), A("box.qvx"), I(0), I(-1)), 0);
  EXPECT_EQ(chibi_GetInfo(I(4), I(1), 0, 0), -2);
  EXPECT_EQ(g_chibi[4].data[0], 8);

  TestScreen window(4, 4);
  window.rec.hwnd = reinterpret_cast<void*>(0x1234);
  ds::reset();
  ASSERT_EQ(tazu_dsinit(window.arg(), I(22050), I(1), I(8)), 0);
  EXPECT_EQ(tazu_dsload(A("snd.wav"), I(wave.size()), I(2), A(none)), 0);
  // An assert rather than an expect, because the next line dereferences the state behind this
  // buffer.
  ASSERT_NE(g_sound.soundTable[2].buffer, nullptr);
  EXPECT_EQ(*ds::state(g_sound.soundTable[2].buffer)->bytes, samples);
  // The 1000 passed here is not the sample length: the buffer must end up with exactly the 130
  // unmasked bytes.
  EXPECT_EQ(tazu_dsload(A("masked.wav"), I(1000), I(3), A(none)), 0);
  EXPECT_EQ(*ds::state(g_sound.soundTable[3].buffer)->bytes, fixture::pattern(130, 3));
  EXPECT_EQ(tazu_dsloadB(A("bank.qvw"), I(1), I(5), A(none)), 0);
  ASSERT_NE(g_sound.soundTable[5].buffer, nullptr);
  EXPECT_EQ(*ds::state(g_sound.soundTable[5].buffer)->bytes, banked);
  EXPECT_EQ(tazu_dsload(A("nowhere.wav"), I(100), I(6), A(none)), -1);
  EXPECT_EQ(ds::faults(), 0);
}

TEST_F(DpmHostTest, ShortReadDrawsWhatCame) {
  g_host.files["pic.qv"] = kImage;
  ASSERT_EQ(turn_on(block), 0);
  g_host.shortBy = 7;  // the image block arrives without its fill record
  TestScreen s(4, 2);
  s.fill_pattern();
  // Taken before the load: the lost fill record would have painted this row, so its old value has
  // to survive.
  const std::uint8_t below = s.px(0, 1);
  char none[] = "";
  EXPECT_EQ(tazu_PCP2Load(s.arg(), A("pic.qv"), 0, A(none)), 0);
  EXPECT_EQ(s.px(0, 0), 1);
  EXPECT_EQ(s.px(3, 0), 4);
  EXPECT_EQ(s.px(0, 1), below);
}

TEST_F(DpmHostTest, SpriteLoadsFailWhenTheBlockReadFails) {
  g_host.files = {{"pic.qv", kImage}, {"box.qvx", fixture::qvx({kOther, kImage})}};
  const int entry = 16 + static_cast<int>(kOther.size());  // of image 1 in the container
  ASSERT_EQ(turn_on(block), 0);
  char none[] = "";
  auto load = [&](bool container, std::int32_t n) {
    return container ? chibi_LoadQVX(I(n), A("box.qvx"), I(1), I(9))
                     : chibi_LoadQV(I(n), A("pic.qv"), I(9), A(none));
  };
  const std::uint8_t bg[8] = {5, 5, 5, 5, 6, 6, 6, 6};
  for (bool container : {false, true}) {
    SCOPED_TRACE(container ? "chibi_LoadQVX" : "chibi_LoadQV");
    const int at = container ? entry : 0;
    TestScreen s(4, 2);
    std::copy(bg, bg + 8, s.mem.begin());
    ASSERT_EQ(chibi_Get(s.arg(), I(9), I(4), I(2)), 0);  // a background that would show
    ASSERT_EQ(load(container, 3), 0);
    // The header's words come, the block's read answers -2: nothing is left in the slot.
    g_host.failPast = at + 16;
    EXPECT_EQ(load(container, 3), -1);
    EXPECT_EQ(chibi_GetInfo(I(3), I(1), 0, 0), 0);
    EXPECT_EQ(g_chibi[3].data, nullptr);
    // A short read still gives what came: the top row, over the background.
    g_host.failPast = 0;
    g_host.shortBy = 7;
    EXPECT_EQ(load(container, 3), 0);
    EXPECT_EQ(chibi_GetInfo(I(3), I(1), 0, 0), -4);
    EXPECT_EQ(fixture::Bytes(g_chibi[3].data, g_chibi[3].data + 8),
              (fixture::Bytes{5, 5, 5, 5, 1, 2, 3, 4}));
    g_host.shortBy = 0;
  }
}

TEST_F(DpmHostTest, OtherLoadersOnAFailedBlockRead) {
  const Bytes wave = fixture::simple_wave(fixture::pattern(40));
  const Bytes bank = fixture::sound_bank({wave, wave});
  std::uint32_t record = 0;
  std::memcpy(&record, bank.data() + 12, 4);
  g_host.files = {{"pic.qv", kImage},
                  {"box.qvx", fixture::qvx({kOther, kImage})},
                  {"snd.wav", wave},
                  {"masked.wav", fixture::masked(fixture::simple_wave(fixture::pattern(130)))},
                  {"bank.qvw", bank}};
  ASSERT_EQ(turn_on(block), 0);
  char none[] = "";
  const int entry = 16 + static_cast<int>(kOther.size());

  // The screen loaders keep stat 0 and draw nothing.
  TestScreen s(4, 2);
  s.fill_pattern();
  const Bytes before = s.mem;
  g_host.failPast = 16;
  EXPECT_EQ(tazu_PCP2Load(s.arg(), A("pic.qv"), 0, A(none)), 0);
  g_host.failPast = entry + 16;
  EXPECT_EQ(tazu_PCP2BLoad(s.arg(), A("box.qvx"), I(1), A(none)), 0);
  EXPECT_EQ(s.mem, before);
  // The run kind: its magic is the block it reads.
  g_host.failPast = entry;
  EXPECT_EQ(tazu_GetQVXFormat(0, A("box.qvx"), I(1), A(none)), -1);

  // The sound loaders fail and leave the slot empty.
  TestScreen window(4, 4);
  window.rec.hwnd = reinterpret_cast<void*>(0x1234);
  ds::reset();
  ASSERT_EQ(tazu_dsinit(window.arg(), I(22050), I(1), I(8)), 0);
  struct Case {
    const char* what;
    int failPast;
    std::int32_t (*load)(std::int32_t slot);
  } cases[] = {
      {"wave", 4, [](std::int32_t n) { return tazu_dsload(A("snd.wav"), I(1000), I(n), A("")); }},
      {"masked wave", 4,
       [](std::int32_t n) { return tazu_dsload(A("masked.wav"), I(1000), I(n), A("")); }},
      {"bank record", static_cast<int>(record) + 4,
       [](std::int32_t n) { return tazu_dsloadB(A("bank.qvw"), I(1), I(n), A("")); }},
  };
  for (const Case& c : cases) {
    g_host.failPast = 0;
    ASSERT_EQ(c.load(2), 0) << c.what;
    g_host.failPast = c.failPast;
    EXPECT_EQ(c.load(2), -1) << c.what;
    EXPECT_EQ(g_sound.soundTable[2].buffer, nullptr) << c.what;
  }
}

TEST_F(DpmHostTest, ScriptArchiveFirstThenTheHost) {
  fixture::Dpmx d;
  d.entries = {{"pic.qv", bytes_of("from the archive")}};
  ASSERT_TRUE(fixture::write_file("pack.bin", fixture::dpmx(d)));
  fixture::Dpm2 enc;
  enc.entries = {{"secret.bin", "", bytes_of("ciphertext"), 3, 0x1234}};
  g_host.files = {{"pic.qv", bytes_of("from the host")},
                  {"other.qv", bytes_of("host only")},
                  {"secret.bin", bytes_of("plain text")}};
  ASSERT_EQ(turn_on(block), 0);
  std::string text = "pack.bin,0";
  ASSERT_EQ(dpm_open(text.data()), 0);
  // The archive lookup folds capitals; the host's map would not find this spelling.
  EXPECT_EQ(read("PIC.QV", 16), "from the archive");
  EXPECT_EQ(read("other.qv", 9), "host only");
  // With pic.qv missing from the log, the archive's hit is shown never to have reached the host.
  EXPECT_EQ(g_host.asked, std::vector<std::string>{"other.qv"});

  // An encrypted entry of the script's own DPM2 pack is the host's to read.
  g_dpm = {};
  ASSERT_TRUE(fixture::write_file("enc.dpm", fixture::dpm2(enc)));
  std::string t2 = "enc.dpm,0";
  // This opens only because g_dpm was emptied first: while an archive with entries is open,
  // dpm_open returns 0 without looking at the text.
  ASSERT_EQ(dpm_open(t2.data()), 0);
  // Both versions are 10 bytes long, so only the content shows that the host's was read.
  EXPECT_EQ(read("secret.bin", 10), "plain text");
}

TEST_F(DpmHostTest, TheHostsOwnPackIsLeftToTheHost) {
  fixture::Dpmx d;
  d.entries = {{"pic.qv", bytes_of("parsed by the plugin")}};
  ASSERT_TRUE(fixture::write_file("game.exe", fixture::placed_at(100, fixture::dpmx(d))));
  ASSERT_TRUE(fixture::write_file("data.dpm", fixture::dpmx(d)));
  g_host.files = {{"pic.qv", bytes_of("read by the host")}};
  // The program path decides which archive counts as the host's own; data.dpm holds the same
  // entries under another name.
  native::set_program_path("game.exe");

  // Opened before the host's reader was handed over: forgotten once it is.
  std::string pack = "game.exe,100";
  ASSERT_EQ(dpm_open(pack.data()), 0);
  EXPECT_EQ(read("pic.qv", 20), "parsed by the plugin");
  ASSERT_EQ(turn_on(block), 0);
  EXPECT_EQ(g_dpm.isOpen, 0);
  EXPECT_EQ(read("pic.qv", 16), "read by the host");

  // From then on, a text naming the running program is not opened; any other file is.
  std::string again = "game.exe,100";
  EXPECT_EQ(dpm_open(again.data()), -1);
  // The text is cut at its comma even though the open is refused.
  EXPECT_STREQ(again.c_str(), "game.exe");
  EXPECT_EQ(read("pic.qv", 16), "read by the host");
  std::string own = "data.dpm,0";
  // Nothing is open at this point, so the text is tried, and the archive then takes precedence
  // over the host again.
  EXPECT_EQ(dpm_open(own.data()), 0);
  EXPECT_EQ(read("pic.qv", 20), "parsed by the plugin");
}

}  // namespace
