/*
 * Cuts a sprite sheet into grid cells and packs them as the entries of one QVX container.
 * add_sheet_command binds the options to a SheetArgs, which run_sheet then reads: it parses the
 * grid, loads the sheet, lays out the cells and turns each into an indexed frame, encodes it, and
 * writes the container once every cell has succeeded. A sheet is held either as palette indexes
 * or, with --palette, as colours that are mapped cell by cell. Cell order is row by row and
 * decides the entry order.
 */
#include "sheet.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "files.h"
#include "image_io.h"
#include "palette_file.h"
#include "writers.h"

namespace qvtool {
namespace {

// A QVX entry costs its table word and at least a 20-byte block.
constexpr std::int64_t kMaxCells = 0x7FFFFFFF / 24;

std::string size_text(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// How one direction of the sheet divides; lay_out makes one for the width and one for the height.
struct Axis {
  std::int32_t whole = 0;  // cells that fit whole
  std::int32_t part = 0;   // pixels of a last, partial cell; 0 when the cells fit exactly
};

// Cells of `cell` pixels with `spacing` between them in `avail` pixels; the pixels after the
// last whole cell that are only spacing do not count as a partial cell.
Axis fit(std::int64_t avail, std::int64_t cell, std::int64_t spacing) {
  // n cells need only n - 1 gaps, so one gap is added to the space before dividing. With cells of
  // 32 and spacing 2, 104 pixels give 106 / 34 = 3 whole cells and a rest of 104 - 96 - 4 = 4; the
  // gap takes 2 of these, leaving a part cell of 2 pixels.
  const std::int64_t whole = (avail + spacing) / (cell + spacing);
  const std::int64_t rest = avail - whole * cell - (whole - 1) * spacing;
  return {static_cast<std::int32_t>(whole),
          static_cast<std::int32_t>(std::max<std::int64_t>(0, rest - spacing))};
}

// Empty when both directions fit exactly. The same words serve the refusal in lay_out and the
// warning in run_sheet.
std::string parts_text(const Axis& across, const Axis& down) {
  std::string s;
  if (across.part > 0) s = "a last column " + std::to_string(across.part) + " pixels wide";
  if (down.part > 0) {
    s += (s.empty() ? "" : " and ") + std::string("a last row ") + std::to_string(down.part) +
         " pixels high";
  }
  return s;
}

}  // namespace

// Splits at the first x, so in 32x32x32 the second number would be "32x32" and is refused. Margin
// and spacing are not part of the text; run_sheet sets them afterwards.
Grid parse_grid(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  auto number = [&](const std::string& s, std::int32_t& out) {
    // Digits only, which rules out signs and spaces, and at most nine of them: 999999999 still
    // fits 32 bits, so strtol's result needs no range check.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    out = static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
    return true;
  };
  Grid g;
  if (x == std::string::npos || !number(text.substr(0, x), g.cellWidth) ||
      !number(text.substr(x + 1), g.cellHeight)) {
    throw Error("--grid " + text + ": give the cell size as WIDTHxHEIGHT, e.g. 32x32");
  }
  // lay_out relies on this: a zero cell without spacing would make fit divide by zero.
  if (g.cellWidth == 0 || g.cellHeight == 0) {
    throw Error("--grid " + text + ": a cell must be at least 1 x 1 pixel");
  }
  return g;
}

Layout lay_out(const Grid& g, std::int32_t width, std::int32_t height, Partial partial) {
  // In 64 bits, because twice a large margin would overflow 32. The result may be negative, which
  // the next test refuses.
  const std::int64_t availW = std::int64_t{width} - 2 * std::int64_t{g.margin};
  const std::int64_t availH = std::int64_t{height} - 2 * std::int64_t{g.margin};
  // Past this test each direction holds at least one whole cell, so the grid is never empty.
  if (availW < g.cellWidth || availH < g.cellHeight) {
    throw Error("the " + size_text(g.cellWidth, g.cellHeight) + " cells are larger than the " +
                size_text(width, height) + " sheet" +
                (g.margin > 0 ? " inside its margin of " + std::to_string(g.margin) : ""));
  }
  const Axis across = fit(availW, g.cellWidth, g.spacing);
  const Axis down = fit(availH, g.cellHeight, g.spacing);
  Layout out;
  out.columns = across.whole;
  out.rows = down.whole;
  // A 100 x 64 sheet with 32 x 32 cells has three whole columns and 4 pixels over. kKeep makes a
  // fourth column 4 pixels wide, kDrop notes the loss in leftOver, and kRefuse throws.
  if (across.part > 0 || down.part > 0) {
    const std::string parts = parts_text(across, down);
    if (partial == Partial::kRefuse) {
      throw Error("the " + size_text(width, height) + " sheet does not divide into " +
                  size_text(g.cellWidth, g.cellHeight) + " cells: " + parts +
                  " would be left; give --partial to keep those part cells or --drop-partial "
                  "to leave them out");
    }
    if (partial == Partial::kKeep) {
      out.columns += across.part > 0 ? 1 : 0;
      out.rows += down.part > 0 ? 1 : 0;
    } else {
      out.leftOver = parts;
    }
  }
  // Multiplied in 64 bits and tested before the loop below, so an oversized grid fails without
  // filling the cell list.
  if (std::int64_t{out.columns} * out.rows > kMaxCells) {
    throw Error("the sheet has " + std::to_string(std::int64_t{out.columns} * out.rows) +
                " cells, more than a QVX container can hold");
  }
  // Row by row, so cell i is row i / columns, column i % columns. --count and the cell numbers in
  // messages depend on this order.
  for (std::int32_t r = 0; r < out.rows; ++r) {
    for (std::int32_t c = 0; c < out.columns; ++c) {
      Cell cell;
      // Within the sheet, so the 64-bit positions fit back into 32 bits.
      cell.x = static_cast<std::int32_t>(g.margin + c * (std::int64_t{g.cellWidth} + g.spacing));
      cell.y = static_cast<std::int32_t>(g.margin + r * (std::int64_t{g.cellHeight} + g.spacing));
      // Only a kept part column or row has an index equal to whole; cells in it are narrower or
      // lower than the grid's, and a corner cell can be both.
      cell.width = c < across.whole ? g.cellWidth : across.part;
      cell.height = r < down.whole ? g.cellHeight : down.part;
      out.cells.push_back(cell);
    }
  }
  return out;
}

// Fills one of two forms: indexes straight from a palette image, or colours plus the palette to
// map them to. cell_indexes tells them apart by whether sheet.palette is empty. Width and height
// are set either way, so lay_out need not know which form it is.
Sheet read_sheet(const Bytes& file, const std::string& name, const Mapping& mapping) {
  Sheet s;
  if (mapping.palette.empty()) {
    s.indexes = read_palette_image(file, name).pixels;
    s.width = s.indexes.width;
    s.height = s.indexes.height;
  } else {
    s.palette = read_palette_file(read_file(mapping.palette), mapping.palette);
    s.colours = read_picture(file, name);
    s.width = s.colours.width;
    s.height = s.colours.height;
  }
  return s;
}

namespace {

// Copies a cell's rows out of a sheet stored row after row, for indexes and RGBA pixels alike.
// Nothing is clipped: the cell must lie inside the sheet, as those from lay_out do. With a stride
// of 100 and a cell at (34, 34), its row 1 starts at 35 * 100 + 34 = 3534.
template <typename T>
std::vector<T> cut_rows(const std::vector<T>& from, std::int32_t stride, const Cell& cell) {
  std::vector<T> out(static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(cell.height));
  for (std::int32_t y = 0; y < cell.height; ++y) {
    const auto row =
        from.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(cell.y + y) *
                                                       static_cast<std::size_t>(stride) +
                                                   static_cast<std::size_t>(cell.x));
    std::copy(row, row + cell.width, out.begin() + static_cast<std::ptrdiff_t>(y) * cell.width);
  }
  return out;
}

}  // namespace

// The cell is cut out before it is mapped, so dithering cannot carry error across a cell edge and
// a frame does not depend on its neighbours.
IndexImage cell_indexes(const Sheet& sheet, const Cell& cell, const Mapping& mapping) {
  if (sheet.palette.empty()) {
    return {cell.width, cell.height, cut_rows(sheet.indexes.index, sheet.width, cell)};
  }
  Picture part;
  part.width = cell.width;
  part.height = cell.height;
  part.px = cut_rows(sheet.colours.px, sheet.width, cell);
  return map_picture(part, sheet.palette, mapping.map);
}

// Looks at the final indexes, so with a palette it runs after mapping, when transparent pixels
// have become the key and opaque ones cannot have.
bool is_empty(const IndexImage& frame, std::uint8_t key) {
  return std::all_of(frame.index.begin(), frame.index.end(),
                     [key](std::uint8_t v) { return v == key; });
}

// CLI11 keeps references to the fields of a and fills them while parsing, so a must outlive the
// parse. The defaults shown in the help are the values the fields hold at this moment.
CLI::App* add_sheet_command(CLI::App& app, SheetArgs& a) {
  CLI::App* c = app.add_subcommand(
      "sheet", "a sprite sheet (frames in a grid) to a QVX container, one entry per frame");
  c->add_option("SHEET", a.in,
                "the sheet: an 8-bit palette image (PNG or BMP), or with --palette any picture")
      ->required();
  c->add_option("-o,--output", a.out, "QVX container to write; entry i is frame i")->required();
  c->add_option("--grid", a.grid,
                "cell size WIDTHxHEIGHT; cells are taken row by row from the top left")
      ->required();
  c->add_option("--count", a.count, "take only the first N cells")
      ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()));
  c->add_flag("--skip-empty", a.skipEmpty,
              "leave out cells whose every pixel is the key colour (the frames close up)");
  c->add_option("--margin", a.margin, "pixels around the sheet's edge, on every side")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  c->add_option("--spacing", a.spacing, "pixels between neighbouring cells")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  // Held so that --drop-partial can exclude it: the two ask for opposite things, and giving
  // neither means refusal.
  CLI::Option* keep = c->add_flag(
      "--partial", a.partial, "keep a last column or row that is only part of a cell, as it is");
  c->add_flag("--drop-partial", a.dropPartial,
              "leave out a last column or row that is only part of a cell, with a warning")
      ->excludes(keep);
  c->add_option("--palette", a.palette,
                "map every cell by colour onto this palette (.bmp, .as, .pal, .gpl or a "
                "palette image), each cell as encode --palette maps it on its own");
  c->add_option("--dither", a.dither, "with --palette: none, or fs (Floyd-Steinberg)")
      ->check(CLI::IsMember({"none", "fs"}))
      ->capture_default_str();
  // A limit of 0 makes no pixel transparent, since no alpha is below it.
  c->add_option("--alpha", a.alpha, "with --palette: pixels with less alpha get the key")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  c->add_option("--runs", a.runs,
                "run kind of every frame: fill (opaque), skip (the key colour becomes "
                "transparent) or auto (the smaller of the two per frame)")
      ->check(CLI::IsMember({"fill", "skip", "auto"}))
      ->capture_default_str();
  c->add_option("--key", a.key,
                "palette index that skip runs leave transparent and that "
                "--skip-empty looks for (and, with --palette, the index of transparent pixels)")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  return c;
}

void run_sheet(const SheetArgs& a) {
  Grid grid = parse_grid(a.grid);
  grid.margin = a.margin;
  grid.spacing = a.spacing;
  // Judged by value, so "none" and 128 must stay equal to the defaults of these options; otherwise
  // a plain run without --palette would be refused.
  if (a.palette.empty() && (a.dither != "none" || a.alpha != 128)) {
    throw Error("--dither and --alpha map a picture by colour; give the palette with --palette");
  }
  Mapping mapping;
  mapping.palette = a.palette;
  mapping.map.key = static_cast<std::uint8_t>(a.key);
  mapping.map.alpha = a.alpha;
  mapping.map.dither = a.dither == "fs" ? Dither::kFloydSteinberg : Dither::kNone;
  const Sheet sheet = read_sheet(read_file(a.in), a.in, mapping);
  const Partial partial = a.partial       ? Partial::kKeep
                          : a.dropPartial ? Partial::kDrop
                                          : Partial::kRefuse;
  Layout layout;
  // lay_out knows only sizes, so the file name is added here; the cell loop below does the same
  // with the cell number.
  try {
    layout = lay_out(grid, sheet.width, sheet.height, partial);
  } catch (const Error& e) {
    throw Error(a.in + ": " + e.what());
  }
  std::size_t cells = layout.cells.size();
  // More cells than the sheet has is an error rather than a shorter result. --count limits the
  // cells looked at, before --skip-empty drops any of them.
  if (a.count) {
    if (static_cast<std::size_t>(*a.count) > cells) {
      throw Error("--count " + std::to_string(*a.count) + ": " + a.in + " has only " +
                  std::to_string(cells) + (cells == 1 ? " cell" : " cells"));
    }
    cells = static_cast<std::size_t>(*a.count);
  }
  // "auto" leaves this unset, which hands the choice to encode_best for each frame separately.
  std::optional<Runs> runs;
  if (a.runs == "fill") runs = Runs::kFill;
  if (a.runs == "skip") runs = Runs::kSkip;

  std::vector<Bytes> blocks;
  std::vector<std::size_t> skipped;
  for (std::size_t i = 0; i < cells; ++i) {
    try {
      const IndexImage frame = cell_indexes(sheet, layout.cells[i], mapping);
      if (a.skipEmpty && is_empty(frame, mapping.map.key)) {
        // The number kept is the cell's, not the entry's: if cell 1 of four is empty, cells 0, 2
        // and 3 become entries 0, 1 and 2.
        skipped.push_back(i);
        continue;
      }
      blocks.push_back(encode_best(frame, std::nullopt, runs, mapping.map.key).block);
    } catch (const Error& e) {
      throw Error(a.in + ": cell " + std::to_string(i) + ": " + e.what());
    }
  }
  // Reached only with --skip-empty, as there is always at least one cell and each one not skipped
  // adds a block.
  if (blocks.empty()) {
    throw Error(a.in + ": every cell is empty (all colour " + std::to_string(a.key) +
                "); nothing to write");
  }
  const Bytes out = make_qvx(blocks);
  std::vector<std::string> inputs{a.in};
  if (!a.palette.empty()) inputs.push_back(a.palette);
  write_file_atomic(a.out, out, inputs);
  // Set only when part cells were dropped. The warning goes to stderr, apart from the summary on
  // stdout, and only after the file has been written.
  if (!layout.leftOver.empty()) {
    std::cerr << "qvtool: warning: " << a.in << ": " << layout.leftOver
              << " left out (part cells)\n";
  }
  // Columns and rows describe the whole grid, also when --count took fewer cells.
  std::cout << a.out << ": QVX container of " << blocks.size()
            << (blocks.size() == 1 ? " frame" : " frames") << " cut from " << a.in << " ("
            << size_text(grid.cellWidth, grid.cellHeight) << " cells, " << layout.columns
            << (layout.columns == 1 ? " column" : " columns") << " by " << layout.rows
            << (layout.rows == 1 ? " row" : " rows") << ")";
  if (!skipped.empty()) {
    std::cout << ", " << skipped.size() << " empty " << (skipped.size() == 1 ? "cell" : "cells")
              << " left out (";
    // Lists at most eight cell numbers; with ten skipped, the eight are followed by an ellipsis.
    for (std::size_t i = 0; i < skipped.size() && i < 8; ++i) {
      std::cout << (i ? ", " : "") << skipped[i];
    }
    std::cout << (skipped.size() > 8 ? ", ...)" : ")");
  }
  std::cout << ", " << out.size() << " bytes\n";
}

}  // namespace qvtool
