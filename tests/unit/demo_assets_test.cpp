// The demo's files: the generator makes the same bytes every time, and the archive holds what
// samples/demo/demo.hsp loads from it, as the plugin reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "art.h"
#include "chibi/exports.h"
#include "formats/exports.h"
#include "support/screens.h"
#include "support/tempdir.h"
#include "support/tool_run.h"

namespace {

using vsk::test::A;
using vsk::test::I;

const std::string kAssets = VSK_DEMO_ASSETS;

TEST(DemoAssets, TheGeneratorMakesTheSameFilesEveryTime) {
  vsk::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string cmd = std::string(VSK_DEMO_GENERATOR) + " \"$PWD\" " + QVTOOL_EXE;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"demo.dpm", "demo.pal", "runner.qvx", "tiles.qvx", "sounds.bank"}) {
    SCOPED_TRACE(name);
    const std::string again = vsk::test::read_text(name);
    EXPECT_GT(again.size(), 0u);
    EXPECT_EQ(again, vsk::test::read_text(kAssets + "/" + name));
  }
}

TEST(DemoAssets, TheArchiveHoldsWhatTheDemoLoads) {
  std::string text = kAssets + "/demo.dpm,0";
  tazu_dpminit(I(0), I(0), I(0), A(text.data()));
  // demo.hsp: runner frames 0-7 into slots 10-17, tiles 0-13 into slots 100-113
  const struct {
    const char* name;
    int frames, w, h;
  } sheets[] = {{"runner.qvx", 8, 32, 32}, {"tiles.qvx", 14, 16, 16}};
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.name);
    for (int i = 0; i < s.frames; ++i) {
      ASSERT_EQ(chibi_LoadQVX(I(10), A(s.name), I(i), I(-1)), 0);
      EXPECT_EQ(chibi_GetInfo(I(10), I(1), I(0), I(0)), -s.w);
      EXPECT_EQ(chibi_GetInfo(I(10), I(2), I(0), I(0)), -s.h);
    }
    EXPECT_EQ(chibi_LoadQVX(I(10), A(s.name), I(s.frames), I(-1)), -1);
  }
  // Each picture in the colours it was painted in, through the archive and the palette
  // qvtool made for the art (demo.pal); the key colour stays the key, no painted pixel takes
  // it. The far layers' last four columns repeat their first four for the tiled copy.
  const std::string pal = vsk::test::read_text(kAssets + "/demo.pal");
  ASSERT_EQ(pal.size(), 768u);
  const demo::Bytes painted = demo::palette_rgb();
  auto same_colour = [&](int got, int want) {
    for (int k = 0; k < 3; ++k)
      if (static_cast<std::uint8_t>(pal[3 * got + k]) != painted[3 * want + k]) return false;
    return true;
  };
  const struct {
    const char* name;
    demo::Picture (*paint)();
  } pictures[] = {{"far1.qv", demo::far_day},
                  {"far2.qv", demo::far_night},
                  {"hills.qv", demo::hills},
                  {"gem.qv", demo::gem},
                  {"endcard.qv", demo::end_card}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    const demo::Picture want = p.paint();
    vsk::test::TestScreen s(want.width, want.height);
    s.fill(0xEE);
    std::string none;
    ASSERT_EQ(tazu_PCP2Load(s.arg(), A(p.name), I(0), A(none.data())), 0);
    bool same = true;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        const int v = want.index[y * want.width + x], got = s.px(x, y);
        same = same &&
               (v == demo::kKey ? got == demo::kKey : got != demo::kKey && same_colour(got, v));
      }
    EXPECT_TRUE(same);
    if (want.width != 644) continue;
    for (int y = 0; y < want.height; y += 37) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(s.px(640 + x, y), s.px(x, y));
    }
  }
  const std::string bank = vsk::test::read_text(kAssets + "/sounds.bank");
  ASSERT_GE(bank.size(), 8u);
  EXPECT_EQ(bank.substr(0, 4), "QVWV");
  EXPECT_EQ(bank[4], 4);  // tune, jump, chime, whoosh
  // The entries demo.hsp draws its text and the shadow with (INK, SHADOW) are the painted ones.
  for (const int kept : {15, 1}) EXPECT_TRUE(same_colour(kept, kept)) << kept;
  chibi_AllFree(I(0), I(0), I(0), I(0));
}

}  // namespace
