/*
 * Times the QV decoder and the PCPDecode export on a 640 x 480 screen. block builds a synthetic QV
 * image from a chosen mix of literal pixels and fill records, and decode draws it repeatedly at a
 * given cursor position, with the building left out of the timing.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/exports.h"
#include "formats/qv.h"

namespace {

struct Screen {
  Screen(int w, int h) : mem(static_cast<size_t>(w) * h, 1) {
    rec.width = w;
    rec.height = h;
    rec.pixels = mem.data();
  }
  vsk::HostArg arg() { return reinterpret_cast<vsk::HostArg>(&rec); }
  vsk::HostScreen rec{};
  std::vector<std::uint8_t> mem;
};

// Appends the low bytes of v, lowest first: 0x010203 in 3 bytes becomes 03 02 01.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A QV block of w x h: `literals` literal pixels then fill records of `run` pixels, repeated.
std::vector<std::uint8_t> block(const char* magic, int w, int h, int literals, int run) {
  std::vector<std::uint8_t> b(magic, magic + 4);
  put(b, 0, 4);
  put(b, static_cast<std::uint32_t>(w), 4);
  put(b, static_cast<std::uint32_t>(h), 4);
  // Offset of the first fill record: the header is 4 + 4 + 4 + 4 + 3 = 19 bytes, so with 4
  // literals it is 23. Zero means no records.
  put(b, run > 0 ? 19 + literals : 0, 3);
  // literals and run must not both be zero, or k never advances and the loop does not end.
  for (std::int64_t k = 0; k < std::int64_t{w} * h;) {
    for (int i = 0; i < literals; ++i) b.push_back(static_cast<std::uint8_t>(k++ * 7));
    if (run > 0) {
      // A record takes 7 bytes and the next literals follow it, so the record at 23 names 34.
      const std::size_t next = b.size() + 7 + literals;
      b.push_back(9);
      put(b, static_cast<std::uint32_t>(run), 3);
      put(b, static_cast<std::uint32_t>(next), 3);
      k += run;
    }
  }
  const auto size = static_cast<std::uint32_t>(b.size());
  // Fills in the size left as 0 above, now that the length is known.
  std::memcpy(b.data() + 4, &size, 4);
  return b;
}

void decode(benchmark::State& st, const char* magic, int literals, int run, int x, int y) {
  Screen s(640, 480);
  s.rec.curX = x;
  s.rec.curY = y;
  const auto b = block(magic, 640, 480, literals, run);
  for (auto _ : st) vsk::qv_decode(&s.rec, b.data(), static_cast<std::int64_t>(b.size()));
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}

void BM_qv_literals_rows(benchmark::State& st) { decode(st, "QV00", 640, 0, 0, 0); }
void BM_qv_literals_columns(benchmark::State& st) { decode(st, "QV01", 640, 0, 0, 0); }
void BM_qv_runs_rows(benchmark::State& st) { decode(st, "QV00", 4, 60, 0, 0); }
void BM_qv_runs_columns(benchmark::State& st) { decode(st, "QV01", 4, 60, 0, 0); }
// From 320,240 only a 320 x 240 quarter of the block overlaps the screen, yet the rate still
// counts all 307200 pixels.
void BM_qv_half_off_screen(benchmark::State& st) { decode(st, "QV00", 16, 48, 320, 240); }
BENCHMARK(BM_qv_literals_rows);
BENCHMARK(BM_qv_literals_columns);
BENCHMARK(BM_qv_runs_rows);
BENCHMARK(BM_qv_runs_columns);
BENCHMARK(BM_qv_half_off_screen);

void BM_row_xor_640x480(benchmark::State& st) {
  Screen s(640, 480);
  for (auto _ : st) tazu_PCPDecode(s.arg(), 640, 480, 0);
  st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_row_xor_640x480);

}  // namespace
