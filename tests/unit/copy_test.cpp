// The fast copy kernels against their plain loops, over lengths around the vector sizes and
// the string-copy threshold, and over every kind of overlap inside one buffer: target before,
// on, just after and far after the source.
#include "frame/copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/clip.h"

using namespace vsk;

namespace {

struct Rng {
  std::uint32_t s;
  std::uint32_t next() { return s = s * 1103515245u + 12345u, s >> 8; }
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % n); }
};

// Source and target offsets in one buffer: same place, target a little or far after the
// source (inside it or not), target a little before, apart, and near multiples of 4096.
std::vector<std::int64_t> gaps(std::int64_t n) {
  std::vector<std::int64_t> g = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
  const std::int64_t page = 4096;
  for (std::int64_t d :
       {n - 63, n - 33, n - 17, n - 1, n, n + 1, n + 8, page - 8, page, page + 8, 2 * page + 1})
    if (d > 0) g.push_back(d);
  std::vector<std::int64_t> both;
  for (std::int64_t d : g) {
    both.push_back(d);
    if (d != 0) both.push_back(-d);
  }
  return both;
}

const std::int64_t kLengths[] = {1,   2,   3,    4,    7,    8,    9,    15,  16,  17,
                                 31,  32,  33,   63,   64,   65,   100,  127, 128, 129,
                                 255, 640, 1000, 2047, 2048, 2049, 4095, 5000};

const CopyPaths kPaths[] = {CopyPaths::kAll, CopyPaths::kUpToAvx2, CopyPaths::kSse2};

template <class Fast, class Ref>
void differential(const char* what, Fast fast, Ref ref) {
  Rng rng{99};
  for (CopyPaths paths : kPaths) {
    copy_kernels_limit(paths);
    for (std::int64_t n : kLengths)
      for (std::int64_t gap : gaps(n)) {
        const std::int64_t room = n + (gap < 0 ? -gap : gap) + 64;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(room));
        for (auto& b : a) b = static_cast<std::uint8_t>(rng.below(4) == 0 ? 0 : rng.next());
        std::vector<std::uint8_t> b = a;
        const std::int64_t s = (gap < 0 ? -gap : 0) + rng.below(16);
        const std::int64_t t = s + gap;
        fast(a.data() + t, a.data() + s, n);
        ref(b.data() + t, b.data() + s, n);
        ASSERT_EQ(a, b) << what << " n=" << n << " gap=" << gap << " paths "
                        << static_cast<int>(paths);
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

TEST(CopyKernels, ForwardBytesMatchLoop) {
  differential("bytes", copy_bytes_forward, copy_bytes_forward_ref);
}

TEST(CopyKernels, ForwardWordsMatchLoop) {
  auto fast = [](std::uint8_t* d, const std::uint8_t* s, std::int64_t n) {
    copy_words_forward(d, s, n / 4);
  };
  auto ref = [](std::uint8_t* d, const std::uint8_t* s, std::int64_t n) {
    copy_words_forward_ref(d, s, n / 4);
  };
  differential("words", fast, ref);
}

TEST(CopyKernels, KeyedMatchesLoop) {
  for (std::int32_t key : {0, 200, -1, 256}) {
    auto fast = [key](std::uint8_t* d, const std::uint8_t* s, std::int64_t n) {
      copy_bytes_keyed(d, s, n, key);
    };
    auto ref = [key](std::uint8_t* d, const std::uint8_t* s, std::int64_t n) {
      copy_bytes_keyed_ref(d, s, n, key);
    };
    differential("keyed", fast, ref);
  }
}

// move_bytes is a memmove: a snapshot of the source lands on the target, in both directions.
TEST(CopyKernels, MoveIsThroughABuffer) {
  Rng rng{5};
  for (CopyPaths paths : kPaths) {
    copy_kernels_limit(paths);
    for (std::int64_t n : kLengths)
      for (std::int64_t gap : gaps(n)) {
        const std::int64_t off = gap < 0 ? -gap : 0;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(n + (gap < 0 ? -gap : gap) + 8));
        for (auto& b : a) b = static_cast<std::uint8_t>(rng.next());
        std::vector<std::uint8_t> want = a;
        const std::vector<std::uint8_t> snap(a.begin() + off, a.begin() + off + n);
        for (std::int64_t i = 0; i < n; ++i)
          want[static_cast<std::size_t>(off + gap + i)] = snap[i];
        move_bytes(a.data() + off + gap, a.data() + off, n);
        ASSERT_EQ(a, want) << "n=" << n << " gap=" << gap << " paths " << static_cast<int>(paths);
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

TEST(CopyKernels, FillMatchesLoop) {
  for (CopyPaths paths : kPaths) {
    copy_kernels_limit(paths);
    for (std::int64_t n : kLengths)
      for (std::int64_t at = 0; at < 16; at += 5) {
        std::vector<std::uint8_t> a(static_cast<std::size_t>(n + 32), 9), b = a;
        fill_bytes(a.data() + at, 200, n);
        fill_bytes_ref(b.data() + at, 200, n);
        ASSERT_EQ(a, b) << "n=" << n << " at " << at;
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// Rectangles in one buffer with row steps of either sign, rows that touch, overlap each other
// or lie apart, and source and target blocks that overlap or not.
TEST(CopyKernels, RectanglesMatchRowLoops) {
  Rng rng{2024};
  for (int round = 0; round < 3000; ++round) {
    copy_kernels_limit(kPaths[round % 3]);
    const std::int64_t n = 1 + rng.below(round % 3 == 0 ? 300 : 40);
    const std::int64_t rows = 1 + rng.below(12);
    auto step = [&] {
      const std::int64_t mag = rng.below(4) == 0 ? n : n + rng.below(2 * n + 2) - n / 2;
      return rng.below(2) ? mag : -mag;
    };
    const std::int64_t ds = rng.below(3) == 0 ? 0 : step();
    const std::int64_t ss = rng.below(3) == 0 ? ds : step();
    const std::int64_t span = (rows + 1) * (4 * n + 8) + 8192;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(2 * span));
    for (auto& b : a) b = static_cast<std::uint8_t>(rng.below(3) == 0 ? 7 : rng.next());
    const std::int64_t s = span / 2 + rng.below(64);
    const std::int64_t t = rng.below(2) ? s + rng.below(3 * n) - n : s + rng.below(span / 2);
    std::vector<std::uint8_t> b = a;
    const int kind = round % 3;
    const std::int32_t key = rng.below(2) ? 7 : -1;
    if (kind == 0) {
      copy_rect_bytes(a.data() + t, ds, a.data() + s, ss, n, rows);
      copy_rect_bytes_ref(b.data() + t, ds, b.data() + s, ss, n, rows);
    } else if (kind == 1) {
      copy_rect_words(a.data() + t, ds, a.data() + s, ss, n / 4, rows);
      copy_rect_words_ref(b.data() + t, ds, b.data() + s, ss, n / 4, rows);
    } else {
      copy_rect_keyed(a.data() + t, ds, a.data() + s, ss, n, rows, key);
      copy_rect_keyed_ref(b.data() + t, ds, b.data() + s, ss, n, rows, key);
    }
    ASSERT_EQ(a, b) << "round " << round << " n=" << n << " rows=" << rows << " steps " << ds << ","
                    << ss << " gap " << t - s;
  }
}

// Rectangles of short rows (sprite rows) under every path set: opaque and keyed, rows
// apart and rows whose steps make them interleave, every length up to past one 64-byte block.
TEST(CopyKernels, ShortRowRectanglesMatchRowLoops) {
  Rng rng{77};
  for (CopyPaths paths : kPaths) {
    copy_kernels_limit(paths);
    for (std::int64_t n = 1; n <= 80; ++n)
      for (int round = 0; round < 6; ++round) {
        const std::int64_t rows = 1 + rng.below(6);
        const std::int64_t ds = (round % 2 ? -1 : 1) * (n + rng.below(3 * n + 8));
        const std::int64_t ss = round < 4 ? n : -(n + rng.below(40));
        const std::int64_t span = rows * (8 * n + 64) + 256;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(2 * span));
        for (auto& b : a) b = static_cast<std::uint8_t>(rng.below(3) == 0 ? 9 : rng.next());
        std::vector<std::uint8_t> b = a;
        const std::int64_t s = span / 2 + rng.below(16), t = s + span / 2 - rng.below(span / 4);
        const std::int32_t key = round % 3 == 0 ? -1 : 9;
        const std::vector<std::uint8_t> before = a;
        if (key < 0) {
          copy_rect_bytes(a.data() + t, ds, a.data() + s, ss, n, rows);
          copy_rect_bytes_ref(b.data() + t, ds, b.data() + s, ss, n, rows);
        } else {
          copy_rect_keyed(a.data() + t, ds, a.data() + s, ss, n, rows, key);
          copy_rect_keyed_ref(b.data() + t, ds, b.data() + s, ss, n, rows, key);
        }
        ASSERT_EQ(a, b) << "n=" << n << " rows=" << rows << " steps " << ds << "," << ss << " key "
                        << key << " paths " << static_cast<int>(paths);
        // Where the blocks are apart and the target rows distinct, the entry for sprites too.
        auto lo = [&](std::int64_t at, std::int64_t step) {
          return at + std::min<std::int64_t>(0, (rows - 1) * step);
        };
        auto hi = [&](std::int64_t at, std::int64_t step) {
          return at + std::max<std::int64_t>(0, (rows - 1) * step) + n;
        };
        if ((hi(t, ds) <= lo(s, ss) || hi(s, ss) <= lo(t, ds)) && (ds >= n || -ds >= n)) {
          std::vector<std::uint8_t> c = before;
          copy_rows_apart(c.data() + t, ds, c.data() + s, ss, n, rows, key);
          ASSERT_EQ(c, b) << "rows apart: n=" << n << " rows=" << rows << " steps " << ds << ","
                          << ss << " key " << key << " paths " << static_cast<int>(paths);
        }
      }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// Contiguous blocks go as one run only when source and target blocks are apart.
TEST(CopyKernels, WholeBlockOverlapKeepsRowOrder) {
  const std::int64_t n = 64, rows = 8;
  std::vector<std::uint8_t> a(static_cast<std::size_t>(n * (rows + 2)));
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 5 + 1);
  std::vector<std::uint8_t> b = a;
  // Target one row above the source, rows going down: each row reads what the row before wrote.
  std::uint8_t* top = a.data() + n * rows;
  copy_rect_bytes(top + n, -n, top, -n, n, rows);
  std::uint8_t* topb = b.data() + n * rows;
  copy_rect_bytes_ref(topb + n, -n, topb, -n, n, rows);
  EXPECT_EQ(a, b);
}

// Blocks that share one byte, the target's last with the source's first or the other way
// round, rows back to back (one run) or apart (any row order): the plain loops' bytes.
TEST(CopyKernels, BlocksSharingOneByteKeepTheLoopOrder) {
  for (CopyPaths paths : kPaths) {
    copy_kernels_limit(paths);
    for (std::int64_t n : {4, 16, 17, 40, 64, 65, 100})
      for (std::int64_t rows : {2, 3})
        for (std::int64_t step : {n, -n, n + 8, -(n + 8)})
          for (int end : {0, 1}) {
            const std::int64_t block = (rows - 1) * (step < 0 ? -step : step) + n;
            std::vector<std::uint8_t> a(static_cast<std::size_t>(3 * block + 64));
            for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + 1);
            // Lowest byte of each block; the first row is the lowest unless the step is negative.
            const std::int64_t s = block + 32, t = end == 0 ? s - block + 1 : s + block - 1;
            const std::int64_t first = step < 0 ? (rows - 1) * -step : 0;
            for (int kind = 0; kind < 3; ++kind) {
              std::vector<std::uint8_t> x = a, y = a;
              std::uint8_t *xt = x.data() + t + first, *yt = y.data() + t + first;
              const std::uint8_t *xs = x.data() + s + first, *ys = y.data() + s + first;
              if (kind == 0) {
                copy_rect_bytes(xt, step, xs, step, n, rows);
                copy_rect_bytes_ref(yt, step, ys, step, n, rows);
              } else if (kind == 1) {
                copy_rect_words(xt, step, xs, step, n / 4, rows);
                copy_rect_words_ref(yt, step, ys, step, n / 4, rows);
              } else {
                copy_rect_keyed(xt, step, xs, step, n, rows, 14);
                copy_rect_keyed_ref(yt, step, ys, step, n, rows, 14);
              }
              ASSERT_EQ(x, y) << "kind " << kind << " n=" << n << " rows=" << rows << " step "
                              << step << " end " << end << " paths " << static_cast<int>(paths);
            }
          }
  }
  copy_kernels_limit(CopyPaths::kAll);
}

// walk_bands hands over the same cells, in the same order, as one clipping per row.
TEST(CopyKernels, BandsMatchPerRowClipping) {
  Rng rng{77};
  for (int round = 0; round < 4000; ++round) {
    auto plane = [&]() {
      switch (rng.below(4)) {
        case 0:
          return x_axis(rng.below(40) - 20, rng.below(30));
        case 1:
          return y_axis(rng.below(40) - 20, rng.below(30));
        default: {
          const std::int64_t stride = 1 + rng.below(20), h = 1 + rng.below(10);
          const std::int64_t col = 1 + rng.below(3);
          return Plane{rng.below(stride * h * 2) - stride * h / 2, -stride, col, col + rng.below(2),
                       stride * h};
        }
      }
    };
    const Plane p = plane(), q = plane(), r = plane();
    const std::int64_t cols = rng.below(30), rows = rng.below(30);
    std::vector<std::int64_t> got, want;
    walk_bands(cols, rows, {p, q, r},
               [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
                 ASSERT_LT(r0, r1);
                 for (std::int64_t y = r0; y < r1; ++y)
                   for (std::int64_t c = c0; c < c1; ++c) got.push_back(y * 1000 + c);
               });
    for (std::int64_t y = 0; y < rows; ++y) {
      Range cr{0, cols};
      for (const Plane& x : {p, q, r}) cr = intersect(cr, plane_cols(x, y, cols));
      for (std::int64_t c = cr.lo; c < cr.hi; ++c) want.push_back(y * 1000 + c);
    }
    ASSERT_EQ(got, want) << "round " << round;
  }
}

}  // namespace
