// qvtool sheet: the cells of a sprite sheet become the entries of one QVX container, each
// decoding back through the plugin's own decoder to exactly the pixels of its cell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "decode.h"
#include "files.h"
#include "formats/qv.h"
#include "image_io.h"
#include "palette_file.h"
#include "picture.h"
#include "sheet.h"
#include "stb_image_write.h"
#include "support/screens.h"
#include "support/tempdir.h"
#include "support/tool_run.h"
#include "writers.h"

namespace {

using qvtool::Bytes;
using qvtool::Cell;
using qvtool::IndexImage;
using qvtool::Partial;
using vsk::test::files_here;
using vsk::test::qvtool_run;
using vsk::test::read_text;
using vsk::test::ToolRun;

// Pixels are stored row by row, so (x, y) is at y * w + x. The generator is a plain function
// pointer, so only functions and lambdas without captures can be passed; the size is computed in
// size_t so that w * h does not overflow int.
IndexImage picture(int w, int h, std::uint8_t (*f)(int, int)) {
  IndexImage img{w, h, Bytes(static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.index[static_cast<std::size_t>(y) * w + x] = f(x, y);
  return img;
}

// Cell (x, y) of any grid is told apart from its neighbours; colour 0 is the key.
std::uint8_t art(int x, int y) {
  // (0, 0) and (1, 5) give 0, since 7 + 15 = 22 is a multiple of 11; (1, 0) leaves 7 and falls
  // through to 1 + 13 = 14.
  if ((x * 7 + y * 3) % 11 == 0) return 0;
  // The result stays in 1..250, so a 0 in the picture can come only from the line above.
  return static_cast<std::uint8_t>(1 + (x * 13 + y * 31) % 250);
}

// Copies the cell out row by row as a picture of its own, so its index can be compared directly
// with what entry() returns. There is no bounds check: the cell must lie wholly inside `from`.
IndexImage cut(const IndexImage& from, const Cell& c) {
  IndexImage out{c.width, c.height, {}};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      out.index.push_back(from.index[static_cast<std::size_t>(c.y + y) * from.width + c.x + x]);
  return out;
}

// Entry `i` drawn by the plugin's decoder on a screen of its size filled with `bg`.
IndexImage entry(const Bytes& qvx, std::int64_t i, std::uint8_t bg) {
  // An entry is taken out as a complete block with its own header; the width is read from the 4
  // bytes at offset 8 and the height from the 4 bytes at offset 12.
  const Bytes block = qvtool::qvx_entry(qvx, i, "out");
  const std::int32_t w = static_cast<std::int32_t>(qvtool::get_le(&block[8], 4));
  const std::int32_t h = static_cast<std::int32_t>(qvtool::get_le(&block[12], 4));
  vsk::test::TestScreen s(w, h);
  // The fill has to come before the decode: pixels that a skip run passes over keep this colour,
  // which is how the tests tell a skipped pixel from a written one.
  s.fill(bg);
  vsk::qv_decode(s.record(), block.data(), static_cast<std::int64_t>(block.size()));
  IndexImage out{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.index.push_back(s.px(x, y));
  return out;
}

std::int64_t entries(const Bytes& qvx) { return qvtool::read_qvx_table(qvx, "out").count; }

Bytes rgba_png(int w, int h, const std::vector<qvtool::Rgba>& px) {
  Bytes out;
  // The writer hands its output to this callback, which appends rather than assigns so that output
  // arriving in several pieces would still be joined in order. It captures nothing, because it
  // must convert to a C function pointer; the target vector travels through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* p = static_cast<std::uint8_t*>(data);
    static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), p, p + size);
  };
  // The row stride is w * 4 bytes, so px must hold w * h pixels of four packed bytes each. EXPECT
  // is used because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(stbi_write_png_to_func(sink, &out, w, h, 4, px.data(), w * 4));
  return out;
}

// Each entry of `qvx` is the block `encode --palette` writes for its cell of `sheet` cut out
// on its own, as an RGBA PNG.
void expect_cells_encoded_alone(const std::string& sheet, const Bytes& qvx,
                                const qvtool::Layout& layout, const std::string& encodeArgs) {
  // The expected pixels come from the sheet as read_picture gives it, not from the values a test
  // drew, so the same helper serves generated sheets and installed ones.
  const qvtool::Picture pic = qvtool::read_picture(qvtool::read_file(sheet), sheet);
  // The count is checked first, so that the loop never asks for an entry the container lacks. A
  // failed ASSERT here leaves only this helper; the calling test carries on after it.
  ASSERT_EQ(entries(qvx), static_cast<std::int64_t>(layout.cells.size()));
  for (std::size_t i = 0; i < layout.cells.size(); ++i) {
    const Cell& c = layout.cells[i];
    std::vector<qvtool::Rgba> px;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        px.push_back(pic.px[static_cast<std::size_t>(c.y + y) * pic.width + c.x + x]);
    qvtool::write_file_atomic("cell.png", rgba_png(c.width, c.height, px), {});
    // encodeArgs must be the same colour options the sheet command was given, otherwise the two
    // blocks differ for reasons that have nothing to do with the cutting.
    const ToolRun r = qvtool_run("encode cell.png cell.qv " + encodeArgs);
    ASSERT_EQ(r.status, 0) << r.err;
    // The comparison is of whole blocks, byte for byte, so it covers the header and the choice of
    // runs as well as the pixels.
    ASSERT_EQ(qvtool::qvx_entry(qvx, static_cast<std::int64_t>(i), "out"),
              qvtool::read_file("cell.qv"))
        << "cell " << i;
  }
  std::remove("cell.png");
  std::remove("cell.qv");
}

// Cells step by cell size plus spacing, starting at the margin. In the 21 x 13 case the width is 2
// + 3 * 5 + 2 * 1 + 2 = 21 and the height 2 + 2 * 4 + 1 + 2 = 13, so columns start at 2, 8 and 14
// and rows at 2 and 7. In the 13-wide case with spacing 1, cells start at 0, 6 and 12, and the
// last has one pixel left.
TEST(QvtoolSheetLayout, CellsRowByRowWithMarginsSpacingAndPartCells) {
  const struct {
    const char* grid;
    int margin, spacing, w, h;
    Partial partial;
    std::vector<Cell> cells;  // empty: refused
  } cases[] = {
      {"32x32", 0, 0, 96, 32, Partial::kRefuse, {{0, 0, 32, 32}, {32, 0, 32, 32}, {64, 0, 32, 32}}},
      {"2x3",
       0,
       0,
       4,
       6,
       Partial::kRefuse,
       {{0, 0, 2, 3}, {2, 0, 2, 3}, {0, 3, 2, 3}, {2, 3, 2, 3}}},
      {"4x4", 0, 0, 4, 4, Partial::kRefuse, {{0, 0, 4, 4}}},
      // margin 2 and spacing 1 round 3 x 2 cells of 5 x 4
      {"5X4",
       2,
       1,
       21,
       13,
       Partial::kRefuse,
       {{2, 2, 5, 4}, {8, 2, 5, 4}, {14, 2, 5, 4}, {2, 7, 5, 4}, {8, 7, 5, 4}, {14, 7, 5, 4}}},
      // a spacing left after the last cell is no part cell
      {"5x4", 0, 2, 12, 4, Partial::kRefuse, {{0, 0, 5, 4}, {7, 0, 5, 4}}},
      {"5x4", 0, 0, 12, 4, Partial::kRefuse, {}},
      {"5x4",
       0,
       0,
       12,
       6,
       Partial::kKeep,
       {{0, 0, 5, 4}, {5, 0, 5, 4}, {10, 0, 2, 4}, {0, 4, 5, 2}, {5, 4, 5, 2}, {10, 4, 2, 2}}},
      {"5x4", 0, 0, 12, 6, Partial::kDrop, {{0, 0, 5, 4}, {5, 0, 5, 4}}},
      {"5x4", 0, 1, 13, 4, Partial::kKeep, {{0, 0, 5, 4}, {6, 0, 5, 4}, {12, 0, 1, 4}}},
      {"5x5", 0, 0, 4, 8, Partial::kKeep, {}},  // larger than the sheet
      {"4x4", 1, 0, 5, 5, Partial::kKeep, {}},  // larger inside the margin
      {"1x1", 3, 0, 7, 7, Partial::kRefuse, {{3, 3, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " on " + std::to_string(c.w) + "x" + std::to_string(c.h));
    // Parsing stands outside the try block, so an Error from it fails the test instead of passing
    // for an expected refusal by lay_out. The "5X4" case also shows that a capital X is accepted.
    qvtool::Grid g = qvtool::parse_grid(c.grid);
    g.margin = c.margin;
    g.spacing = c.spacing;
    try {
      const qvtool::Layout l = qvtool::lay_out(g, c.w, c.h, c.partial);
      // This must be an ASSERT: the loop below indexes both lists by the expected count.
      ASSERT_EQ(l.cells.size(), c.cells.size());
      for (std::size_t i = 0; i < c.cells.size(); ++i) {
        EXPECT_EQ(l.cells[i].x, c.cells[i].x) << i;
        EXPECT_EQ(l.cells[i].y, c.cells[i].y) << i;
        EXPECT_EQ(l.cells[i].width, c.cells[i].width) << i;
        EXPECT_EQ(l.cells[i].height, c.cells[i].height) << i;
      }
      // leftOver describes what was dropped, so it is filled only under kDrop; the one such case
      // here does have part cells to drop.
      EXPECT_EQ(l.leftOver.empty(), c.partial != Partial::kDrop);
    } catch (const qvtool::Error& e) {
      // A throw is right only for the cases listed without cells; for the others the message is
      // shown with the failure.
      EXPECT_TRUE(c.cells.empty()) << e.what();
    }
  }
  for (const char* bad :
       {"0x4", "4x0", "4", "x4", "4x", "-4x4", "4x4x4", "4 x 4", "1234567890x1"}) {
    // Zero sides, a missing side, a sign, a third number and blanks are all refused. 1234567890
    // would still fit a 32-bit int, so its refusal does not depend on overflow.
    EXPECT_THROW(qvtool::parse_grid(bad), qvtool::Error) << bad;
  }
}

// Gives each test a new directory holding the same indexed picture as a PNG and as a BMP, while
// `sheet` keeps the pixels in memory as the reference to compare with.
class QvtoolSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // directory.
    ASSERT_TRUE(dir.ok());
    put("sheet.png", qvtool::write_png(sheet, {{1, 2, 3}}));
    put("sheet.bmp", qvtool::write_bmp(sheet, {}));
  }
  void put(const std::string& path, const Bytes& b) { qvtool::write_file_atomic(path, b, {}); }
  // 4 x 3 cells of 10 x 8 with margin 1 and spacing 2: 48 x 30.
  const IndexImage sheet = picture(48, 30, [](int x, int y) -> std::uint8_t {
    // The pitch is 10 + 2 across and 8 + 2 down, and 1 + 4 * 10 + 3 * 2 + 1 = 48. Spacing counts
    // with the cell before it, and at x = 0 the division -1 / 12 truncates to 0, so the left
    // margin counts with column 0.
    const int c = (x - 1) / 12, r = (y - 1) / 10;
    // Row 2 with columns 2 and 3 gives cells 2 * 4 + 2 = 10 and 11, numbered from 0.
    if (r == 2 && c >= 2) return 5;  // the last two cells are empty (colour 5)
    return art(x, y);
  });
  vsk::test::TempDir dir;
};

TEST_F(QvtoolSheet, EntriesDecodeBackToTheCells) {
  qvtool::Grid g{10, 8, 1, 2};
  const qvtool::Layout layout = qvtool::lay_out(g, 48, 30, Partial::kRefuse);
  ASSERT_EQ(layout.cells.size(), 12u);
  // The three run modes may pack the key differently, but on a background of the key colour they
  // must look the same.
  for (const char* runs : {"fill", "skip", "auto"}) {
    SCOPED_TRACE(runs);
    const ToolRun r = qvtool_run(std::string("sheet sheet.png -o f.qvx --grid 10x8 --margin 1 "
                                             "--spacing 2 --key 0 --runs ") +
                                 runs);
    ASSERT_EQ(r.status, 0) << r.err;
    // A grid that fits exactly must produce no warning on stderr.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("QVX container of 12 frames"), std::string::npos) << r.out;
    const Bytes qvx = qvtool::read_file("f.qvx");
    ASSERT_EQ(entries(qvx), 12);
    for (std::size_t i = 0; i < 12; ++i) {
      const IndexImage want = cut(sheet, layout.cells[i]);
      // On a screen of the key colour every variant shows the cell exactly.
      EXPECT_EQ(entry(qvx, static_cast<std::int64_t>(i), 0).index, want.index) << i;
      if (std::string(runs) != "skip") continue;
      IndexImage through = want;  // skip runs leave the screen showing through the key
      // Only key pixels change. Background 0xEE must appear exactly where the cell holds 0, which
      // shows that those pixels were never written.
      std::replace(through.index.begin(), through.index.end(), std::uint8_t{0}, std::uint8_t{0xEE});
      EXPECT_EQ(entry(qvx, static_cast<std::int64_t>(i), 0xEE).index, through.index) << i;
    }
  }
  // The BMP sheet gives the same container; list shows the frames' sizes.
  ASSERT_EQ(qvtool_run("sheet sheet.bmp -o b.qvx --grid 10x8 --margin 1 --spacing 2").status, 0);
  // f.qvx is written again here because the loop left it with its last --key and --runs options;
  // both containers must come from the same options to be comparable.
  ASSERT_EQ(qvtool_run("sheet sheet.png -o f.qvx --grid 10x8 --margin 1 --spacing 2").status, 0);
  EXPECT_EQ(qvtool::read_file("b.qvx"), qvtool::read_file("f.qvx"));
  const ToolRun help = qvtool_run("sheet --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--grid"), std::string::npos) << help.out;
  // Entries are numbered from 0, so entry 11 is the last of the twelve.
  const ToolRun list = qvtool_run("list f.qvx");
  EXPECT_NE(list.out.find("entry 11: byte"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" 10 x 8, "), std::string::npos) << list.out;
}

// Covers the options that change how many cells become entries: --count, --skip-empty, --partial
// and --drop-partial.
TEST_F(QvtoolSheet, CountSkipEmptyAndPartCells) {
  const qvtool::Layout layout = qvtool::lay_out({10, 8, 1, 2}, 48, 30, Partial::kRefuse);
  // The first 11 cells, the empty one among them left out: entries 0-9 are cells 0-9.
  ToolRun r = qvtool_run(
      "sheet sheet.png -o f.qvx --grid 10x8 --margin 1 --spacing 2 --count 11 "
      "--skip-empty --key 5");
  // The count is taken over cells before empty ones are left out: cells 0-10 are considered, cell
  // 10 is all colour 5 and goes, and 10 frames remain. Cell 11 is just as empty but lies beyond
  // the count, so the message names only cell 10.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("10 frames"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 empty cell left out (10)"), std::string::npos) << r.out;
  Bytes qvx = qvtool::read_file("f.qvx");
  ASSERT_EQ(entries(qvx), 10);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(entry(qvx, static_cast<std::int64_t>(i), 0).index, cut(sheet, layout.cells[i]).index)
        << i;

  // 48 x 30 in 10 x 8 cells, no margin: 4 whole columns and 3 rows, 8 and 6 pixels over.
  r = qvtool_run("sheet sheet.png -o p.qvx --grid 10x8 --partial");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // With part cells kept there are 5 columns and 4 rows, 20 cells in all. The last starts at (40,
  // 24) and is 48 - 40 = 8 wide and 30 - 24 = 6 high.
  const qvtool::Layout kept = qvtool::lay_out({10, 8, 0, 0}, 48, 30, Partial::kKeep);
  qvx = qvtool::read_file("p.qvx");
  ASSERT_EQ(entries(qvx), 20);
  ASSERT_EQ(kept.cells.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_EQ(entry(qvx, static_cast<std::int64_t>(i), 0).index, cut(sheet, kept.cells[i]).index)
        << i;
  EXPECT_EQ(entry(qvx, 19, 0).width, 8);
  EXPECT_EQ(entry(qvx, 19, 0).height, 6);

  r = qvtool_run("sheet sheet.png -o d.qvx --grid 10x8 --drop-partial");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "qvtool: warning: sheet.png: a last column 8 pixels wide and a last row 6 pixels high "
            "left out (part cells)\n");
  qvx = qvtool::read_file("d.qvx");
  ASSERT_EQ(entries(qvx), 12);
  // Dropping the part cells renumbers the rest. Entry 11 is column 3 of row 2, which in the kept
  // layout with its 5 columns is cell 2 * 5 + 3 = 13.
  EXPECT_EQ(entry(qvx, 11, 0).index, cut(sheet, kept.cells[13]).index);
}

// Compares every entry with encode run on the cell alone, then checks the key against the sheet's
// alpha, then checks that emptiness is judged after mapping.
TEST_F(QvtoolSheet, WithAPaletteEachCellIsMappedAsEncodeMapsItAlone) {
  // 3 x 2 cells of 7 x 5, margin 1, spacing 1: smooth colour ramps (so dithering has error to
  // carry over cell edges), a transparent corner in every cell, cell 5 wholly transparent.
  const int w = 1 + 3 * 7 + 2 + 1, h = 1 + 2 * 5 + 1 + 1;
  std::vector<qvtool::Rgba> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The pitch is 8 by 6, so cx 0..6 and cy 0..4 are inside a cell and cx = 7 or cy = 5 is
      // spacing. Cell 5 is column 2 of row 1.
      const int cx = (x - 1) % 8, cy = (y - 1) % 6, cell = (x - 1) / 8 + 3 * ((y - 1) / 6);
      // The corner is the three pixels (0, 0), (1, 0) and (0, 1); the single pixel at (3, 2) puts
      // a hole inside the cell as well.
      const bool clear = cell == 5 || (cx + cy < 2) || (cx == 3 && cy == 2);
      // Clear pixels get alpha 0..127 and the others 160..184, as x is at most 24. A threshold of
      // 128 separates them exactly, while 165 also turns the pixels with x below 5 transparent.
      px.push_back({static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 19),
                    static_cast<std::uint8_t>(200 - x * 5),
                    static_cast<std::uint8_t>(clear ? (x * 37) % 128 : 160 + x % 96)});
    }
  put("colour.png", rgba_png(w, h, px));
  put("game.pal", qvtool::write_palette_file("game.pal", {{255, 0, 255},
                                                          {0, 0, 0},
                                                          {255, 255, 255},
                                                          {200, 40, 40},
                                                          {40, 200, 40},
                                                          {40, 40, 200},
                                                          {128, 128, 128},
                                                          {250, 200, 0}}));
  const qvtool::Layout layout = qvtool::lay_out({7, 5, 1, 1}, w, h, Partial::kRefuse);
  const qvtool::Picture pic = qvtool::read_picture(qvtool::read_file("colour.png"), "colour.png");
  // key and alpha repeat what opts says, or the default where opts is silent, and must be changed
  // together with it. The first two cases expect a threshold of 128 without passing --alpha.
  const struct {
    const char* opts;
    int key, alpha;
  } cases[] = {{"--key 0", 0, 128},
               {"--key 3 --dither fs --runs skip", 3, 128},
               {"--key 6 --alpha 165", 6, 165}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.opts);
    const std::string o(k.opts);
    const int key = k.key, alpha = k.alpha;
    ToolRun r = qvtool_run(
        "sheet colour.png -o c.qvx --grid 7x5 --margin 1 --spacing 1 "
        "--palette game.pal " +
        o);
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes qvx = qvtool::read_file("c.qvx");
    // With --dither fs this also proves that no error crosses from one cell into the next, since a
    // cell encoded alone has no neighbours to receive it from.
    expect_cells_encoded_alone("colour.png", qvx, layout, "--palette game.pal " + o);
    // Transparent pixels, and only they, come out as the key.
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
      // The screen is filled with the key itself, so a transparent pixel reads as the key whether
      // the block writes it or skips it.
      const IndexImage got =
          entry(qvx, static_cast<std::int64_t>(i), static_cast<std::uint8_t>(key));
      const Cell& c = layout.cells[i];
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          // Transparency is worked out again from the file's alpha and this case's threshold,
          // because --alpha 165 makes more pixels clear than the drawing formula did.
          const bool clear = pic.px[static_cast<std::size_t>(c.y + y) * w + c.x + x][3] < alpha;
          // The equality works both ways: a clear pixel must give the key, and an opaque one must
          // not, even where the key's colour would be its nearest match.
          EXPECT_EQ(got.index[static_cast<std::size_t>(y) * c.width + x] == key, clear)
              << "cell " << i << " at " << x << "," << y;
        }
    }
    // The wholly transparent cell is empty once mapped.
    r = qvtool_run(
        "sheet colour.png -o e.qvx --grid 7x5 --margin 1 --spacing 1 --skip-empty "
        "--palette game.pal " +
        o);
    ASSERT_EQ(r.status, 0) << r.err;
    // Cell 5 must be the only one left out. Even at threshold 165, cells 0 and 3 keep opaque
    // pixels at x = 5 to 7.
    EXPECT_NE(r.out.find("1 empty cell left out (5)"), std::string::npos) << r.out;
  }
  // A palette sheet given with --palette is mapped by colour, cell by cell, as encode maps it.
  ASSERT_EQ(qvtool_run("sheet sheet.png -o p.qvx --grid 10x8 --margin 1 --spacing 2 "
                       "--palette game.pal --dither fs")
                .status,
            0);
  // sheet.png has palette indices of its own, but with --palette the entries must match encodings
  // made from its colours as RGBA.
  expect_cells_encoded_alone("sheet.png", qvtool::read_file("p.qvx"),
                             qvtool::lay_out({10, 8, 1, 2}, 48, 30, Partial::kRefuse),
                             "--palette game.pal --dither fs");
}

TEST_F(QvtoolSheet, BadGridsGiveOneMessageAndNoFile) {
  put("colour.png", rgba_png(4, 4, std::vector<qvtool::Rgba>(16, qvtool::Rgba{})));
  // The key takes up one palette entry, so a palette of one colour leaves nothing to map to;
  // two.pal has one to spare and serves for the case where the output is also an input.
  put("one.pal", qvtool::write_palette_file("one.pal", {{9, 9, 9}}));
  put("two.pal", qvtool::write_palette_file("two.pal", {{9, 9, 9}, {90, 90, 90}}));
  put("blank.png",
      qvtool::write_png(picture(8, 4, [](int, int) -> std::uint8_t { return 3; }), {}));
  put("keep.qvx", Bytes{1, 2, 3});
  // The snapshot has to follow the last put(), since it is the state the directory must still have
  // after each refusal.
  const std::vector<std::string> before = files_here();
  // Each case pairs a command line with a fragment its message must contain. With margin 20 only
  // 48 - 40 = 8 pixels remain for a 10-wide cell. With margin 1 and spacing 1, four columns take
  // 43 of the 46 pixels inside the margins, which leaves a part cell.
  const struct {
    const char* args;
    const char* words;
  } cases[] = {
      {"sheet sheet.png -o o.qvx --grid 0x8", "at least 1 x 1"},
      {"sheet sheet.png -o o.qvx --grid 10x0", "at least 1 x 1"},
      {"sheet sheet.png -o o.qvx --grid 10", "WIDTHxHEIGHT"},
      {"sheet sheet.png -o o.qvx --grid 49x8", "larger than the 48 x 30 sheet"},
      {"sheet sheet.png -o o.qvx --grid 10x32", "larger than the 48 x 30 sheet"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 20", "inside its margin of 20"},
      {"sheet sheet.png -o o.qvx --grid 10x8", "does not divide into 10 x 8 cells"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 1", "--partial"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --partial --drop-partial", "excludes"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --count 13", "only 12 cells"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --count 0", "--count"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin -1", "--margin"},
      {"sheet blank.png -o o.qvx --grid 4x4 --skip-empty --key 3", "every cell is empty"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --palette x.pal",
       "cannot open x.pal"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --dither fs",
       "give the palette with --palette"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --alpha 1",
       "give the palette with --palette"},
      {"sheet sheet.png -o o.qvx --grid 10x8 --margin 1 --spacing 2 --palette one.pal",
       "cell 0: the palette has no entry besides the key"},
      {"sheet sheet.png -o two.pal --grid 10x8 --margin 1 --spacing 2 --palette two.pal",
       "also an input"},
      {"sheet sheet.png -o sheet.png --grid 10x8 --margin 1 --spacing 2", "also an input"},
      {"sheet sheet.png --grid 10x8", "--output"},
      {"sheet sheet.png -o o.qvx", "--grid"},
      {"sheet missing.png -o o.qvx --grid 4x4", "cannot open missing.png"},
      {"sheet keep.qvx -o o.qvx --grid 4x4", "not a PNG or BMP"},
  };
  for (const auto& c : cases) vsk::test::expect_refused(c.args, c.words, before);
  // A true-colour sheet gets the refusal encode gives it.
  const ToolRun s = qvtool_run("sheet colour.png -o o.qvx --grid 2x2");
  const ToolRun e = qvtool_run("encode colour.png o.qv");
  EXPECT_NE(s.status, 0);
  // The whole message is compared, so the text must not depend on which of the two commands was
  // run.
  EXPECT_EQ(s.err, e.err);
  EXPECT_NE(s.err.find("not a palette image"), std::string::npos) << s.err;
  EXPECT_EQ(files_here(), before);
}

// ---- the sprite sheets of Debian's pingus-data

const char* const kPingus = "/usr/share/games/pingus/data";

// What one .sprite file says about its image. A cellW or cellH of 0 means that no size was given
// and that it has to be worked out from the array.
struct SheetUse {
  std::string image;
  int columns = 0, rows = 0, cellW = 0, cellH = 0;
  bool positioned = false;
};

// Two numbers after "(name".
bool pair(const std::string& t, const char* name, int& a, int& b) {
  // Finds the first "(name" in the text and reads on just behind it: "(array 4 2)" gives a = 4 and
  // b = 2. If only the first number can be read, a has already been changed although the result is
  // false.
  const std::size_t at = t.find(std::string("(") + name);
  return at != std::string::npos &&
         std::sscanf(t.c_str() + at + 1 + std::strlen(name), " %d %d", &a, &b) == 2;
}

// The animation a .sprite file cuts from its image: (array C R), (size W H), (position X Y).
bool parse_sprite(const std::filesystem::path& file, SheetUse& use) {
  const std::string t = read_text(file.c_str());
  // An array of a single frame has nothing to cut, and a product of 0 is turned away too, so
  // neither columns nor rows can be 0 in the divisions of grid_of.
  if (!pair(t, "array", use.columns, use.rows) || use.columns * use.rows <= 1) return false;
  // Searching from npos simply finds nothing, so the three positions can be looked up in a row and
  // checked together afterwards.
  const std::size_t open = t.find("(image");
  const std::size_t q1 = t.find('"', open), q2 = t.find('"', q1 + 1);
  if (open == std::string::npos || q1 == std::string::npos || q2 == std::string::npos) {
    return false;
  }
  const std::string img = t.substr(q1 + 1, q2 - q1 - 1);
  // A leading slash means the data directory, not the root of the file system; other names are
  // relative to the .sprite file. The path is normalised because it is the map key: two spellings
  // of one image must meet in one entry.
  use.image = img[0] == '/' ? (std::filesystem::path(kPingus) / img.substr(1)).lexically_normal()
                            : (file.parent_path() / img).lexically_normal();
  // Both are cleared on failure because pair() may have stored the first number before it failed
  // on the second.
  if (!pair(t, "size", use.cellW, use.cellH)) use.cellW = use.cellH = 0;
  int x = 0, y = 0;
  // Only the presence of a position matters here; the numbers are thrown away.
  use.positioned = pair(t, "position", x, y);
  return true;
}

TEST_F(QvtoolSheet, EverySheetOfPingusDataDecodesAsItsCellsOrAsEncodeMapsThem) {
  // Without the package the test reports itself as skipped, which keeps a run that checked nothing
  // apart from a pass.
  if (!std::filesystem::is_directory(kPingus)) {
    GTEST_SKIP() << "pingus-data is not installed (apt-get install pingus-data): its sprite "
                    "sheets are not checked";
  }
  // One grid per image: a sprite of the whole image first, else one that starts part way.
  std::map<std::string, SheetUse> sheets;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kPingus)) {
    SheetUse use;
    if (e.path().extension() != ".sprite" || !parse_sprite(e.path(), use)) continue;
    if (!std::filesystem::exists(use.image)) continue;
    // emplace keeps the entry already there, so the first sprite met wins unless it is positioned
    // and the new one is not. Directory order is unspecified, so this preference matters when
    // sprites share an image.
    auto [it, fresh] = sheets.emplace(use.image, use);
    if (!fresh && it->second.positioned && !use.positioned) it->second = use;
  }
  int strips = 0, grids = 0, frames = 0, trueColour = 0, partial = 0, other = 0;
  int n = 0;
  // The grid of a sheet of w x h: a strip's frames are as high as the picture; a grid's from
  // its size or its array. Cells that do not divide the sheet are kept as part cells.
  auto grid_of = [](const SheetUse& use, int w, int h, qvtool::Grid& g) {
    // A size given in the .sprite file wins over the array. Dividing by the array rounds down: a
    // width of 100 in 3 columns gives cells of 33 with 1 pixel over, so the result is false and
    // the caller adds --partial.
    g = {use.cellW ? use.cellW : w / use.columns, use.cellH ? use.cellH : h / use.rows, 0, 0};
    return w % g.cellWidth == 0 && h % g.cellHeight == 0;
  };
  // True-colour sheets are put aside for a second pass, because the palette they share can be made
  // only once all of them are known.
  std::vector<std::pair<std::string, SheetUse>> colourSheets;
  for (const auto& [path, use] : sheets) {
    SCOPED_TRACE(path);
    const Bytes file = qvtool::read_file(path);
    qvtool::PaletteImage img;
    try {
      img = qvtool::read_palette_image(file, path);
    } catch (const qvtool::Error& e) {
      // Both kinds of failure throw the same type, so the message text decides between a
      // true-colour sheet and a file unreadable for another reason.
      const bool colour = std::string(e.what()).find("not a palette image") != std::string::npos;
      (colour ? trueColour : other)++;
      if (colour) colourSheets.emplace_back(path, use);
      // Refused as encode refuses it, and nothing written.
      const ToolRun r = qvtool_run("sheet " + path + " -o t.qvx --grid 2x2");
      EXPECT_NE(r.status, 0);
      // The tool must print exactly the library's message with its own prefix, whatever grid it
      // was given.
      EXPECT_EQ(r.err, std::string("qvtool: ") + e.what() + "\n");
      // This depends on the order of the passes: the second one writes t.qvx, so it may start only
      // after all these refusals have been checked.
      EXPECT_FALSE(std::filesystem::exists("t.qvx"));
      continue;
    }
    const int w = img.pixels.width, h = img.pixels.height;
    qvtool::Grid g;
    const bool divides = grid_of(use, w, h, g);
    const int cw = g.cellWidth, ch = g.cellHeight;
    const std::string out = "s" + std::to_string(n++) + ".qvx";
    const ToolRun r = qvtool_run("sheet " + path + " -o " + out + " --grid " + std::to_string(cw) +
                                 "x" + std::to_string(ch) + (divides ? "" : " --partial"));
    ASSERT_EQ(r.status, 0) << r.err;
    const qvtool::Layout layout =
        qvtool::lay_out({cw, ch, 0, 0}, w, h, divides ? Partial::kRefuse : Partial::kKeep);
    const Bytes qvx = qvtool::read_file(out);
    ASSERT_EQ(entries(qvx), static_cast<std::int64_t>(layout.cells.size()));
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
      const IndexImage got = entry(qvx, static_cast<std::int64_t>(i), 0);
      // No --key is given here, and the screen is filled with 0, so the pixels must match the
      // indices stored in the image.
      ASSERT_EQ(got.index, cut(img.pixels, layout.cells[i]).index) << "cell " << i;
    }
    std::remove(out.c_str());
    (ch == h ? strips : grids)++;
    partial += divides ? 0 : 1;
    frames += static_cast<int>(layout.cells.size());
  }
  // The true-colour sheets through one palette made of them all: each entry is what
  // encode --palette makes of its cell.
  int mapped = 0;
  if (!colourSheets.empty()) {
    std::string all;
    for (const auto& s : colourSheets) all += " " + s.first;
    // Guarded by the check for an empty list, since the command would otherwise have no picture to
    // take colours from.
    const ToolRun r = qvtool_run("palette colour.bmp" + all);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  for (const auto& [path, use] : colourSheets) {
    SCOPED_TRACE(path);
    const qvtool::Picture pic = qvtool::read_picture(qvtool::read_file(path), path);
    qvtool::Grid g;
    const bool divides = grid_of(use, pic.width, pic.height, g);
    const ToolRun r = qvtool_run("sheet " + path + " -o t.qvx --palette colour.bmp --grid " +
                                 std::to_string(g.cellWidth) + "x" + std::to_string(g.cellHeight) +
                                 (divides ? "" : " --partial"));
    ASSERT_EQ(r.status, 0) << r.err;
    const qvtool::Layout layout =
        qvtool::lay_out(g, pic.width, pic.height, divides ? Partial::kRefuse : Partial::kKeep);
    // t.qvx is overwritten for each sheet, so it has to be read and compared before the next
    // round.
    expect_cells_encoded_alone(path, qvtool::read_file("t.qvx"), layout, "--palette colour.bmp");
    mapped += static_cast<int>(layout.cells.size());
  }
  std::printf(
      "pingus-data: %d palette strips and %d palette grids cut into %d frames, all "
      "exact (%d with a part cell kept); %d true-colour sheets refused as encode refuses "
      "them without --palette and cut into %d frames with one, each as encode --palette maps "
      "it; %d other files\n",
      strips, grids, frames, partial, trueColour, mapped, other);
  // Guards against a pass without evidence: if no palette sheet was found, the loops above would
  // have had nothing to compare.
  EXPECT_GT(strips + grids, 0);
}

}  // namespace
