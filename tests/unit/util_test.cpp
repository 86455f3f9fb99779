#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/native/controls.h"
#include "platform/platform.h"
#include "support/screens.h"
#include "util/exports.h"
#include "util/state.h"

using namespace vsk;
using namespace vsk::test;
namespace native = vsk::platform::native;

namespace {

// ---- buffer XOR ----

class Xor : public ::testing::Test {
 protected:
  void SetUp() override { g_xor = {}; }
};

TEST_F(Xor, BeforeAnyTargetTouchesNothing) {
  std::vector<std::uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(tazu_KWSupportXOR(A(src.data()), I(8), 0, 0), 0);
  EXPECT_EQ(src, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Each whole word counts its first byte only; the tail counts every byte; a negative
// remainder leaves the tail alone.
TEST_F(Xor, ChecksumCountsFirstByteOfWordsAndTheTail) {
  struct Case {
    int length;
    std::vector<int> counted;
  } cases[] = {
      {6, {0, 4, 5}}, {3, {0, 1, 2}}, {4, {0}}, {7, {0, 4, 5, 6}}, {8, {0, 4}},
      {1, {0}},       {0, {}},        {-5, {}}, {-3, {}},
  };
  for (const Case& c : cases) {
    const std::size_t n = c.length > 0 ? static_cast<std::size_t>(c.length) : 0;
    // Exact-size buffers (one byte when empty) so that the sanitizer sees any overrun.
    std::vector<std::uint8_t> t(n ? n : 1), s(n ? n : 1);
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = static_cast<std::uint8_t>(0x30 + 17 * i);
      s[i] = static_cast<std::uint8_t>(0xC5 ^ (29 * i));
    }
    const std::vector<std::uint8_t> before = t;
    tazu_KWSupportSet(A(t.data()), 0, 0, 0);
    const std::int32_t r = tazu_KWSupportXOR(A(s.data()), I(c.length), 0, 0);
    std::uint32_t sum = 0;
    for (int i : c.counted) sum += before[i] ^ s[i];
    EXPECT_EQ(r, -static_cast<std::int32_t>(sum)) << "length " << c.length;
    for (std::size_t i = 0; i < t.size(); ++i)
      EXPECT_EQ(t[i], i < n ? before[i] ^ s[i] : before[i]) << "length " << c.length << " @" << i;
  }
}

TEST_F(Xor, TwiceRestoresAtAnyAlignment) {
  std::vector<std::uint8_t> t(40), s(40);
  for (int i = 0; i < 40; ++i)
    t[i] = static_cast<std::uint8_t>(i * 7 + 3), s[i] = static_cast<std::uint8_t>(i * 13 + 1);
  const std::vector<std::uint8_t> before = t;
  tazu_KWSupportSet(A(t.data() + 1), 0, 0, 0);
  const std::int32_t first = tazu_KWSupportXOR(A(s.data() + 3), I(31), 0, 0);
  EXPECT_NE(t, before);
  EXPECT_EQ(t[0], before[0]);
  EXPECT_EQ(t[32], before[32]);
  tazu_KWSupportXOR(A(s.data() + 3), I(31), 0, 0);
  EXPECT_EQ(t, before);
  EXPECT_LT(first, 0);
}

// Only the low 28 bits of the sum remain after every addition.
TEST_F(Xor, ChecksumWrapsAt28Bits) {
  const std::size_t words = 1'100'000;
  std::vector<std::uint8_t> t(words * 4, 0), s(words * 4, 0);
  for (std::size_t w = 0; w < words; ++w) s[4 * w] = 0xFF, s[4 * w + 1] = 0x77;
  tazu_KWSupportSet(A(t.data()), 0, 0, 0);
  const std::int32_t r = tazu_KWSupportXOR(A(s.data()), I(words * 4), 0, 0);
  EXPECT_EQ(r, -static_cast<std::int32_t>((255ull * words) % (1u << 28)));
}

// A word is read whole before it is written: a source just behind the target sees the
// target's old bytes.
TEST_F(Xor, OverlappingSourceReadsWordsWhole) {
  std::uint8_t buf[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  tazu_KWSupportSet(A(buf + 2), 0, 0, 0);
  EXPECT_EQ(tazu_KWSupportXOR(A(buf), I(4), 0, 0), -(0x04 ^ 0x01));
  const std::uint8_t want[6] = {0x01, 0x02, 0x04 ^ 0x01, 0x08 ^ 0x02, 0x10 ^ 0x04, 0x20 ^ 0x08};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buf[i], want[i]) << i;
}

// ---- timers ----

// Runs before any test touches the stopwatch: the stamp is the tick count of the load, so the
// first reading is the time since then, not since the system started.
TEST(TimersAtLoad, StopwatchStartsWhenTheLibraryLoads) {
  const std::uint32_t now = platform::tick_count();
  EXPECT_NE(g_timer.stamp, 0u);
  EXPECT_LE(now - g_timer.stamp, 600000u);
  EXPECT_LE(-tazu_countlook(0, 0, 0, 0), 600000);
}

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_timer = {};
    native::reset_controls();
  }
  void TearDown() override { native::reset_controls(); }
};

TEST_F(Timers, ElapsedIsTheUnsignedDifference) {
  struct Case {
    std::uint32_t stamp, now;
    std::int32_t result;
  } cases[] = {
      {1000, 1300, -300},
      {0xFFFFFF00u, 0x100, -512},    // the tick count wrapped since the stamp
      {0, 0x80000001u, 0x7FFFFFFF},  // 2^31 ms and more come out positive
      {5, 4, 1},                     // elapsed 2^32 - 1
      {77, 77, 0},
  };
  for (const Case& c : cases) {
    native::set_tick_count(c.stamp);
    EXPECT_EQ(tazu_countset(0, 0, 0, 0), 0);
    native::set_tick_count(c.now);
    EXPECT_EQ(tazu_countlook(0, 0, 0, 0), c.result) << c.stamp << "->" << c.now;
    EXPECT_EQ(tazu_count(0, 0, 0, 0), c.result) << c.stamp << "->" << c.now;
    EXPECT_EQ(g_timer.stamp, c.now);  // count restamps
  }
}

TEST_F(Timers, CountRestampsCountlookDoesNot) {
  // Loaded after 30 days up: before any stamp the readings count from the load.
  native::set_tick_count(30u * 86400000u);
  timers_at_load();
  native::set_tick_count(30u * 86400000u + 5000);
  EXPECT_EQ(tazu_countlook(0, 0, 0, 0), -5000);
  native::set_tick_count(5000);
  tazu_countset(0, 0, 0, 0);
  native::set_tick_count(5300);
  EXPECT_EQ(tazu_countlook(0, 0, 0, 0), -300);
  native::set_tick_count(5500);
  EXPECT_EQ(tazu_countlook(0, 0, 0, 0), -500);
  EXPECT_EQ(tazu_count(0, 0, 0, 0), -500);
  native::set_tick_count(5600);
  EXPECT_EQ(tazu_countlook(0, 0, 0, 0), -100);
  EXPECT_EQ(tazu_count(0, 0, 0, 0), -100);
  EXPECT_EQ(tazu_count(0, 0, 0, 0), 0);
}

TEST_F(Timers, CounterFoldsInto31Bits) {
  struct Case {
    std::uint32_t now;
    std::int32_t result;
  } cases[] = {
      {0x80000005u, -5},
      {0x7FFFFFFFu, -0x7FFFFFFF},
      {0x80000000u, 0},
      {0xFFFFFFFFu, -0x7FFFFFFF},
      {0, 0},
      {1234, -1234},
  };
  for (const Case& c : cases) {
    native::set_tick_count(c.now);
    EXPECT_EQ(tazu_counter(0, 0, 0, 0), c.result) << c.now;
  }
  EXPECT_EQ(g_timer.stamp, 0u);
}

// ---- joystick ----

class Joy : public ::testing::Test {
 protected:
  void SetUp() override {
    g_joy = {};
    native::reset_controls();
  }
  void TearDown() override { native::reset_controls(); }
  static constexpr std::uint32_t kCentre = 0x8000;
  static platform::JoyReading at(std::uint32_t x, std::uint32_t y, std::uint32_t buttons = 0) {
    return {x, y, buttons};
  }
  // Result variable starts with a value the call must overwrite.
  std::int32_t get(std::int64_t mask, std::int64_t id) {
    std::int32_t v = 0x5A5A5A5A;
    EXPECT_EQ(tazu_JoyGet(A(&v), I(mask), I(id), 0), 0);
    return v;
  }
};

TEST_F(Joy, AxisThresholdsAreExclusive) {
  struct Case {
    std::uint32_t x, y;
    std::int32_t bits;
  } cases[] = {
      {0, kCentre, 1},       {8191, kCentre, 1},    {8192, kCentre, 0}, {57344, kCentre, 0},
      {57345, kCentre, 4},   {65535, kCentre, 4},   {kCentre, 0, 2},    {kCentre, 8192, 0},
      {kCentre, 57344, 0},   {kCentre, 57345, 8},   {0, 0, 3},          {65535, 65535, 12},
      {kCentre, kCentre, 0}, {0x10000, kCentre, 4},
  };
  for (const Case& c : cases) {
    native::set_joystick(0, at(c.x, c.y));
    EXPECT_EQ(get(0, 0), c.bits) << c.x << "," << c.y;
  }
}

TEST_F(Joy, ButtonsShiftedByFour) {
  native::set_joystick(1, at(0, 65535, 0xF));
  EXPECT_EQ(get(0, 1), 0xF0 | 1 | 8);
  native::set_joystick(1, at(kCentre, kCentre, 0x2));
  EXPECT_EQ(get(0, 1), 0x20);
}

// A masked bit shows only on the read where it turns on; an unmasked bit shows its state.
TEST_F(Joy, EdgeMaskReportsPressesOnce) {
  native::set_joystick(0, at(kCentre, kCentre, 1));
  EXPECT_EQ(get(-1, 0), 16);
  EXPECT_EQ(get(-1, 0), 0);
  EXPECT_EQ(get(0, 0), 16);
  EXPECT_EQ(get(0, 0), 16);

  // Mask only the button: the held direction keeps showing.
  g_joy = {};
  native::set_joystick(0, at(0, kCentre, 1));
  EXPECT_EQ(get(0x10, 0), 0x11);
  EXPECT_EQ(get(0x10, 0), 0x01);
  // Released, then pressed again: a new edge. An unmasked read still updates the edge state.
  native::set_joystick(0, at(0, kCentre, 0));
  EXPECT_EQ(get(0x10, 0), 0x01);
  native::set_joystick(0, at(0, kCentre, 1));
  EXPECT_EQ(get(0, 0), 0x11);
  EXPECT_EQ(get(0x10, 0), 0x01);
}

TEST_F(Joy, OutOfRangeNumbersUseJoystickZeroAndItsWord) {
  native::set_joystick(0, at(kCentre, kCentre, 1));
  native::set_joystick(1, at(kCentre, kCentre, 1));
  EXPECT_EQ(get(-1, 7), 16);
  EXPECT_EQ(get(-1, 0), 0);  // joystick 0's word was taken by the read of "7"
  EXPECT_EQ(get(-1, -1), 0);
  EXPECT_EQ(get(-1, 0x100000000LL), 0);  // only the low 32 bits: number 0
  EXPECT_EQ(get(-1, 1), 16);             // joystick 1 untouched by all that
  EXPECT_EQ(g_joy.previous[1], 16u);
}

TEST_F(Joy, JoysticksKeepSeparateEdges) {
  native::set_joystick(0, at(kCentre, kCentre, 2));
  native::set_joystick(1, at(kCentre, kCentre, 2));
  EXPECT_EQ(get(-1, 0), 32);
  EXPECT_EQ(get(-1, 0), 0);
  EXPECT_EQ(get(-1, 1), 32);  // a masked press on 1 is not spoilt by reads of 0
  EXPECT_EQ(get(-1, 1), 0);
}

TEST_F(Joy, UnreadableJoystickGivesMinusOneAndKeepsItsEdge) {
  EXPECT_EQ(get(-1, 0), -1);  // nothing attached at start
  native::set_joystick(1, at(kCentre, kCentre, 1));
  EXPECT_EQ(get(-1, 1), 16);
  native::unplug_joystick(1);
  EXPECT_EQ(get(-1, 1), -1);
  EXPECT_EQ(g_joy.previous[1], 16u);
  native::set_joystick(1, at(kCentre, kCentre, 1));
  EXPECT_EQ(get(-1, 1), 0);  // still held since the last good read
}

// ---- system colours ----

TEST(SysColor, PassesThePlatformValueThrough) {
  for (std::int32_t index : {0, 5, 15, 30, 31, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(tazu_GetSysColor(I(index), 0, 0, 0),
              -static_cast<std::int32_t>(platform::sys_color(index)))
        << index;
  }
  EXPECT_NE(platform::sys_color(5), 0u);  // the table is not empty
  EXPECT_EQ(tazu_GetSysColor(I(999), 0, 0, 0), 0);
}

// ---- files ----

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vsk_util_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Read-only files are made writable again before they go.
    std::string cmd = "chmod -R u+w '" + dir_ + "' && rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  static void write(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(Files, RenameMovesTheFile) {
  const std::string a = path("a.txt"), b = path("b.txt");
  write(a, "alpha");
  EXPECT_EQ(tazu_frename(A(a.c_str()), A(b.c_str()), 0, 0), 0);
  EXPECT_EQ(read(a), "<missing>");
  EXPECT_EQ(read(b), "alpha");
}

TEST_F(Files, RenameNeverReplaces) {
  const std::string a = path("a.txt"), b = path("b.txt"), missing = path("none.txt");
  write(a, "alpha");
  write(b, "beta");
  EXPECT_EQ(tazu_frename(A(a.c_str()), A(b.c_str()), 0, 0), -1);
  EXPECT_EQ(read(a), "alpha");
  EXPECT_EQ(read(b), "beta");
  EXPECT_EQ(tazu_frename(A(missing.c_str()), A(path("c.txt").c_str()), 0, 0), -1);
  EXPECT_EQ(read(path("c.txt")), "<missing>");
}

TEST_F(Files, ReadOnlySetAndCleared) {
  const std::string f = path("f.dat");
  write(f, "x");
  std::int32_t bits = 0;
  EXPECT_EQ(tazu_fgetattr(A(&bits), A(f.c_str()), 0, 0), 0);
  EXPECT_EQ(bits & 0x11, 0);

  EXPECT_EQ(tazu_fattrib(I(12345), A(f.c_str()), I(0x01), 0), 0);
  EXPECT_EQ(tazu_fgetattr(A(&bits), A(f.c_str()), 0, 0), 0);
  EXPECT_EQ(bits & 0x01, 0x01);
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  EXPECT_EQ(tazu_fattrib(0, A(f.c_str()), I(0x20), 0), 0);
  EXPECT_EQ(tazu_fgetattr(A(&bits), A(f.c_str()), 0, 0), 0);
  EXPECT_EQ(bits & 0x01, 0);
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_F(Files, DirectoryBitAndFailures) {
  const std::string d = path("sub"), missing = path("none.dat");
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  std::int32_t bits = 0;
  EXPECT_EQ(tazu_fgetattr(A(&bits), A(d.c_str()), 0, 0), 0);
  EXPECT_EQ(bits & 0x10, 0x10);

  std::int32_t keep = 0x13572468;
  EXPECT_EQ(tazu_fgetattr(A(&keep), A(missing.c_str()), 0, 0), -1);
  EXPECT_EQ(keep, 0x13572468);
  EXPECT_EQ(tazu_fattrib(0, A(missing.c_str()), I(0x01), 0), -1);
  EXPECT_EQ(read(missing), "<missing>");
}

// ---- tile map ----

class Tiles : public ::testing::Test {
 protected:
  static constexpr int kW = 4, kH = 3;
  void SetUp() override {
    g_tilemap = {};
    map_.assign(kW * kH, 0);  // exact size: any stray byte is a sanitizer report
  }
  void init() { tazu_InitBGMAP(A(map_.data()), I(kW), I(kH), 0); }
  std::uint8_t& tile(int x, int y) { return map_[y * kW + x]; }
  std::int32_t check(const std::vector<std::int32_t>& pts, std::int64_t threshold) {
    return tazu_ChkBGMAP(A(pts.data()), I(pts.size() / 2), I(threshold), 0);
  }
  std::vector<std::uint8_t> map_;
};

TEST_F(Tiles, EmptyBeforeInit) {
  std::int32_t pts[] = {0, 0};
  EXPECT_EQ(tazu_SetBGMAP(0, 0, I(9), 0), 0);
  EXPECT_EQ(tazu_GetBGMAP(0, 0, 0, 0), 0);
  EXPECT_EQ(tazu_ChkBGMAP(A(pts), I(1), I(0), 0), 0);
}

TEST_F(Tiles, SetAndGetTopRowFirst) {
  init();
  EXPECT_EQ(tazu_SetBGMAP(I(1), I(2), I(200), 0), 0);
  EXPECT_EQ(tile(1, 2), 200);
  EXPECT_EQ(tazu_GetBGMAP(I(1), I(2), 0, 0), -200);
  tazu_SetBGMAP(I(3), I(0), I(300), 0);
  EXPECT_EQ(tile(3, 0), 44);
  tazu_SetBGMAP(I(0), I(1), I(-1), 0);
  EXPECT_EQ(tazu_GetBGMAP(I(0), I(1), 0, 0), -255);
}

TEST_F(Tiles, OutsideTilesReadZeroAndAreNotWritten) {
  init();
  for (auto& b : map_) b = 0x77;
  const int outside[][2] = {{-1, 0}, {kW, 0}, {0, -1}, {0, kH}, {INT32_MIN, 0}, {0, INT32_MAX}};
  for (const auto& p : outside) {
    EXPECT_EQ(tazu_GetBGMAP(I(p[0]), I(p[1]), 0, 0), 0) << p[0] << "," << p[1];
    EXPECT_EQ(tazu_SetBGMAP(I(p[0]), I(p[1]), I(1), 0), 0);
  }
  for (auto b : map_) EXPECT_EQ(b, 0x77);
}

TEST_F(Tiles, CheckPointsAgainstThresholds) {
  init();
  tile(0, 2) = 7;
  tile(1, 0) = 255;
  struct Case {
    std::vector<std::int32_t> pts;
    std::int64_t threshold;
    std::int32_t result;
  } cases[] = {
      {{-8, 40}, 7, -1},  // -8 / 16 truncates to 0: tile (0, 2)
      {{-8, 40}, 8, 0},
      {{-16, 40}, 0, 0},                   // tile (-1, 2): outside
      {{16, 15}, 255, -1},                 // tile (1, 0)
      {{15, 16}, 1, 0},                    // tile (0, 1) holds 0
      {{15, 16}, 0, -1},                   // threshold 0 hits any tile inside
      {{15, 16}, 256, -1},                 // only the low 8 bits: 0
      {{32, 32}, 0x1FF, 0},                // 255 hits only 255
      {{200, 0, 0, -17, 63, 47}, 0, -1},   // outside points passed over until (3, 2)
      {{64, 0, 0, 48, -100, -100}, 0, 0},  // all outside
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.pts, c.threshold), c.result)
        << (c.pts.empty() ? 0 : c.pts[0]) << "," << (c.pts.size() > 1 ? c.pts[1] : 0) << " T"
        << c.threshold;
  }
}

// The first hit ends the walk; n <= 0 reads nothing.
TEST_F(Tiles, CheckStopsAtFirstHitAndReadsNothingForNoPoints) {
  init();
  tile(2, 1) = 9;
  std::vector<std::int32_t> one = {40, 20};  // exact size: a read past it is reported
  EXPECT_EQ(tazu_ChkBGMAP(A(one.data()), I(1000), I(9), 0), -1);
  EXPECT_EQ(tazu_ChkBGMAP(0, I(0), I(0), 0), 0);
  EXPECT_EQ(tazu_ChkBGMAP(0, I(-5), I(0), 0), 0);
}

// Sizes no variable can hold make an empty map: nothing is read or written through them.
TEST_F(Tiles, ImpossibleSizesGiveAnEmptyMap) {
  const std::int32_t sizes[][2] = {
      {0x10000, 0x10000}, {70000, 70000}, {INT32_MAX, 2}, {-4, -3}, {-4, 3}, {0, 3}, {4, 0}};
  std::int32_t pts[] = {16, 16};
  for (const auto& s : sizes) {
    for (auto& b : map_) b = 0x55;
    tazu_InitBGMAP(A(map_.data()), I(s[0]), I(s[1]), 0);
    EXPECT_EQ(g_tilemap.width, s[0]);  // stored as given
    EXPECT_EQ(tazu_SetBGMAP(I(1), I(1), I(3), 0), 0);
    EXPECT_EQ(tazu_GetBGMAP(I(1), I(1), 0, 0), 0) << s[0] << "x" << s[1];
    EXPECT_EQ(tazu_ChkBGMAP(A(pts), I(1), I(0), 0), 0) << s[0] << "x" << s[1];
    for (auto b : map_) EXPECT_EQ(b, 0x55);
  }
  // An empty map reads no points at all, whatever n claims.
  EXPECT_EQ(tazu_ChkBGMAP(0, I(INT32_MAX), I(0), 0), 0);
}

TEST_F(Tiles, ReinitReplacesTheMap) {
  init();
  std::vector<std::uint8_t> other(2 * 2, 0);
  tazu_InitBGMAP(A(other.data()), I(2), I(2), 0);
  tazu_SetBGMAP(I(1), I(1), I(5), 0);
  EXPECT_EQ(other[3], 5);
  EXPECT_EQ(tile(1, 1), 0);
  EXPECT_EQ(tazu_GetBGMAP(I(2), I(0), 0, 0), 0);  // inside the old map, outside the new
}

}  // namespace
