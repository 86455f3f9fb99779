// Sprite sheets: a picture of frames in a grid, cut row by row into one QVX container.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "colour.h"
#include "encode.h"
#include "palette_map.h"
#include "picture.h"

namespace CLI {
class App;
}

namespace qvtool {

struct Grid {
  std::int32_t cellWidth = 0;
  std::int32_t cellHeight = 0;
  std::int32_t margin = 0;   // pixels around the sheet's edge, on every side
  std::int32_t spacing = 0;  // pixels between neighbouring cells
};

// "32x32" (also "32X32"); Error for anything else, or a size of 0.
Grid parse_grid(const std::string& text);

enum class Partial { kRefuse, kKeep, kDrop };

struct Cell {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Layout {
  std::vector<Cell> cells;  // row by row
  std::int32_t columns = 0, rows = 0;
  std::string leftOver;  // what a partial last column or row held, for the warning; "" if none
};

// Where the cells lie on a sheet of `width` x `height`. A last column or row that is only part
// of a cell is refused, kept at the size the sheet has of it, or left out (Layout::leftOver
// says so). Error for cells larger than the sheet.
Layout lay_out(const Grid& grid, std::int32_t width, std::int32_t height, Partial partial);

// How the sheet's pixels become palette indexes.
struct Mapping {
  std::string palette;  // --palette FILE; empty: the sheet's own indexes
  MapOptions map;       // key, alpha and dither, as `encode --palette` takes them
};

// The sheet as read: its own indexes, or with a palette its colours and that palette.
struct Sheet {
  std::int32_t width = 0, height = 0;
  IndexImage indexes;        // without a palette
  Picture colours;           // with a palette
  std::vector<Rgb> palette;  // the --palette entries; empty: the sheet's own indexes
};

// The sheet's file as the cells are cut from it. Without a palette, Error for a picture
// without one, as `encode` refuses it; with one, any picture `encode --palette` reads.
Sheet read_sheet(const Bytes& file, const std::string& name, const Mapping& mapping);

// The one step from a cell of the sheet to the indexes of its frame: the cell's own indexes,
// or the cell cut out and mapped on its own, so a frame never depends on its neighbours.
IndexImage cell_indexes(const Sheet& sheet, const Cell& cell, const Mapping& mapping);

// Every pixel is the key.
bool is_empty(const IndexImage& frame, std::uint8_t key);

// `qvtool sheet`: registers the command; run_sheet does the work when it was given.
struct SheetArgs {
  std::string in, out, grid, palette, runs = "fill", dither = "none";
  int key = 0, alpha = 128;
  std::optional<std::int32_t> count;
  std::int32_t margin = 0, spacing = 0;
  bool skipEmpty = false, partial = false, dropPartial = false;
};
CLI::App* add_sheet_command(CLI::App& app, SheetArgs& args);
void run_sheet(const SheetArgs& args);

}  // namespace qvtool
